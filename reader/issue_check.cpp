#include "reader/issue_check.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "content/cp437.h"
#include "reader/status_panel.h"

namespace {

constexpr int32_t kSections = kSectionCount;
constexpr int32_t kMaxLines = kSectionMaxLines;
constexpr int32_t kMaxColumns = kLineMaxChars;

const char* const kColourTags[] = {"<WHITE>", "<RED>",    "<GREEN>",  "<BLUE>",
                                   "<GREY>",  "<YELLOW>", "<PURPLE>", "<CYAN>"};

// Where the faults go and how files are read, for the duration of one public call.
IssueFaults* sink = nullptr;
const ReadTextFile* reader = nullptr;

struct Session {
  Session(IssueFaults& faults, const ReadTextFile& read) {
    sink = &faults;
    reader = &read;
  }
  ~Session() {
    sink = nullptr;
    reader = nullptr;
  }
};

void Report(const std::string& file, int32_t line, int32_t column, const std::string& message) {
  sink->Add({file, line, column, message});
}

size_t FaultCount() { return sink->count; }

// The first character of code page 437 that the reader's font draws.
constexpr int32_t kFirstDrawnCode = 32;

std::string CodePointName(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// A text's lines, split at '\n'; the newline that ends the last line is no line
// of its own.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// False (with a report) for a text that is too big or holds a NUL byte: no text of
// an issue is either, so the file is something else.
bool PlausibleText(const std::string& shownPath, const std::string& text) {
  if (text.size() > kIssueFileMaxBytes) {
    Report(shownPath, 0, 0,
           "the file is over " + std::to_string(kIssueFileMaxBytes / 1024) +
               " KiB; no text of an issue is that big (5,000 lines of 80 characters fit in " +
               std::to_string(kIssueFileMaxBytes / 1024) + " KiB), so it was not read");
    return false;
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    const size_t lineStart = text.rfind('\n', nul);
    const size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    const size_t column = nul - (lineStart == std::string::npos ? 0 : lineStart + 1);
    Report(shownPath, static_cast<int32_t>(line) + 1, static_cast<int32_t>(column) + 1,
           "a binary file (a NUL byte here), not UTF-8 text");
    return false;
  }
  return true;
}

// A file's lines. False (with a report) when the file cannot be read or is no text.
bool ReadLines(const std::string& path, const std::string& shownPath, std::vector<std::string>& lines) {
  std::string text;
  std::string why;
  if (!(*reader)(path, kIssueFileMaxBytes, text, why)) {
    Report(shownPath, 0, 0, "cannot read the file: " + why);
    return false;
  }
  if (!PlausibleText(shownPath, text)) return false;
  lines = SplitLines(text);
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(const std::string& file, int32_t lineNumber, const std::string& bytes,
                std::u32string& out) {
  out.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const int32_t column = static_cast<int32_t>(out.size()) + 1;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int32_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(lead));
      Report(file, lineNumber, column, std::string("invalid UTF-8 (byte ") + byte + " cannot start a character)");
      return false;
    }
    for (int32_t k = 1; k <= extra; ++k) {
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        Report(file, lineNumber, column, "invalid UTF-8 (a character is cut short)");
        return false;
      }
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      Report(file, lineNumber, column, "invalid UTF-8 (overlong form, surrogate or out of range)");
      return false;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string HintFor(char32_t c) {
  if (c == U'\r') return " (a carriage return: save the file with Unix line endings)";
  if (c == U'\t') return " (a tab: use spaces)";
  if (c == 0xFEFF) return " (a byte order mark: save the file as UTF-8 without one)";
  return "";
}

// Whether a text is drawn by the reader's font (codes 32..255) or only encoded.
enum class Glyphs { kDrawn, kAnyCode };

// The line from character `start` on in code page 437; false (with a report at
// each character that has no byte, or no glyph when the text is drawn) otherwise.
bool EncodeCp437(const std::string& file, int32_t lineNumber, const std::u32string& text, size_t start,
                 std::string& out, Glyphs glyphs = Glyphs::kDrawn) {
  out.clear();
  bool ok = true;
  for (size_t i = start; i < text.size(); ++i) {
    const int32_t code = UnicodeToCp437(text[i]);
    if (code < 0) {
      Report(file, lineNumber, static_cast<int32_t>(i) + 1,
             "character " + CodePointName(text[i]) + " has no code-page-437 byte" + HintFor(text[i]));
      ok = false;
      continue;
    }
    if (glyphs == Glyphs::kDrawn && code < kFirstDrawnCode) {
      Report(file, lineNumber, static_cast<int32_t>(i) + 1,
             "character " + CodePointName(text[i]) + " is code " + std::to_string(code) +
                 " of code page 437, which the reader's font does not draw (it has codes 32..255)");
      ok = false;
      continue;
    }
    out.push_back(static_cast<char>(code));
  }
  return ok;
}

bool IsColourTag(const std::string& line) {
  for (const char* tag : kColourTags) {
    if (line == tag) return true;
  }
  return false;
}

// Reads, checks and encodes one section file. The result holds every line,
// the <END> line last, as code-page-437 bytes.
bool CompileSection(const std::string& path, const std::string& shown, std::vector<std::string>& result) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = FaultCount();
  if (static_cast<int32_t>(raw.size()) > kMaxLines) {
    Report(shown, kMaxLines + 1, 1,
           "the file has " + std::to_string(raw.size()) + " lines; a section holds at most " +
               std::to_string(kMaxLines) + ", <END> included");
  }
  int32_t endLine = 0;
  bool textAfterEndReported = false;
  result.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const int32_t lineNumber = static_cast<int32_t>(i) + 1;
    std::u32string text;
    std::string bytes;
    if (!DecodeUtf8(shown, lineNumber, raw[i], text)) continue;
    if (!EncodeCp437(shown, lineNumber, text, 0, bytes)) continue;
    if (static_cast<int32_t>(text.size()) > kMaxColumns) {
      Report(shown, lineNumber, kMaxColumns + 1,
             "line is " + std::to_string(text.size()) + " characters; at most " + std::to_string(kMaxColumns));
    }
    if (lineNumber == 1 && !bytes.empty() && !IsColourTag(bytes)) {
      Report(shown, 1, 1,
             "line 1 must be empty or a colour tag (<WHITE> <RED> <GREEN> <BLUE> <GREY> <YELLOW> <PURPLE> "
             "<CYAN>): only its bottom pixel row is ever seen");
    }
    if (bytes == "<END>") {
      if (endLine == 0) {
        endLine = lineNumber;
      } else {
        Report(shown, lineNumber, 1, "a second <END>; the section already ends at line " + std::to_string(endLine));
      }
    } else if (endLine != 0 && !textAfterEndReported) {
      Report(shown, lineNumber, 1,
             "text after <END> (line " + std::to_string(endLine) + "); nothing may follow it, not even empty lines");
      textAfterEndReported = true;
    }
    result.push_back(bytes);
  }
  if (endLine == 0) {
    Report(shown, static_cast<int32_t>(raw.size()) + 1, 1, "no <END> line; every section ends with one");
  }
  return FaultCount() == errorsBefore;
}

// The ticker message: the file's lines joined with single spaces, plain ASCII.
bool CompileTicker(const std::string& path, const std::string& shown, std::string& message) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = FaultCount();
  message.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const int32_t lineNumber = static_cast<int32_t>(i) + 1;
    std::u32string text;
    if (!DecodeUtf8(shown, lineNumber, raw[i], text)) continue;
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] < 0x20 || text[k] > 0x7E) {
        Report(shown, lineNumber, static_cast<int32_t>(k) + 1,
               "ticker character " + CodePointName(text[k]) + " is not plain ASCII (codes 32..126)" +
                   HintFor(text[k]));
      }
    }
    if (i > 0) message += ' ';
    message += raw[i];
  }
  if (raw.empty()) Report(shown, 1, 1, "the ticker message is empty");
  return FaultCount() == errorsBefore;
}

// The intro's big font: codes 32..95, lower case shown as capitals.
bool InScrollerFont(char32_t c) {
  if (c >= U'a' && c <= U'z') c -= 32;
  return c >= 32 && c <= 95;
}

// The intro scroller's two lines: capitals, digits, space and the punctuation the
// intro font has (codes 32..95 once a..z are upper-cased).
bool CompileScroller(const std::string& path, const std::string& shown, std::vector<std::string>& lines) {
  if (!ReadLines(path, shown, lines)) return false;
  const size_t errorsBefore = FaultCount();
  if (lines.size() != 2) {
    Report(shown, static_cast<int32_t>(lines.size()) + 1, 1,
           "the scroller file has " + std::to_string(lines.size()) +
               " lines; it needs exactly 2 (the dedication, then the credits)");
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t lineNumber = static_cast<int32_t>(i) + 1;
    std::u32string text;
    if (!DecodeUtf8(shown, lineNumber, lines[i], text)) continue;
    for (size_t k = 0; k < text.size(); ++k) {
      if (!InScrollerFont(text[k])) {
        Report(shown, lineNumber, static_cast<int32_t>(k) + 1,
               "scroller character " + CodePointName(text[k]) +
                   " is outside codes 32..95 after upper-casing (the intro font has no glyph for it)" +
                   HintFor(text[k]));
      }
    }
  }
  return FaultCount() == errorsBefore;
}

// The titles file: the issue's title, the thirteen section titles and the four
// tunes' titles and composers, each as "name: text". The status panel draws them
// in its columns: a title it would clip is refused here.

// Calls `entry(lineNumber, line)` for each line of a "name: text" file that is not
// blank and not a comment ('#' first).
template <typename Entry>
void ForEachEntry(const std::vector<std::string>& raw, Entry entry) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].empty() || raw[i][0] == '#') continue;
    entry(static_cast<int32_t>(i) + 1, raw[i]);
  }
}

// Notes where `key` is given; false (with a report naming the first line) for a repeat.
bool GivenOnce(std::map<std::string, int32_t>& given, const std::string& key, const std::string& shown,
               int32_t lineNumber) {
  const auto [at, fresh] = given.emplace(key, lineNumber);
  if (!fresh) Report(shown, lineNumber, 1, key + " is given twice (first on line " + std::to_string(at->second) + ")");
  return fresh;
}

// One title's text (the line's characters from index `start` on) in code page
// 437, no longer than `limit` characters.
bool CompileTitle(const std::string& shown, int32_t lineNumber, const std::u32string& line, size_t start,
                  int32_t limit, const std::string& what, std::string& out) {
  const int32_t column = static_cast<int32_t>(start) + 1;
  const std::u32string text = line.substr(start);
  if (!EncodeCp437(shown, lineNumber, line, start, out)) return false;
  if (text.empty()) {
    Report(shown, lineNumber, column, what + " is empty");
    return false;
  }
  if (static_cast<int32_t>(text.size()) > limit) {
    Report(shown, lineNumber, column + limit,
           what + " is " + std::to_string(text.size()) + " characters; the status panel shows " +
               std::to_string(limit) + " and would clip the rest");
    return false;
  }
  return true;
}

bool CompileTitles(const std::string& path, const std::string& shown, IssueText& titles) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = FaultCount();
  // Where each title was given, so a repeat can name the first.
  std::map<std::string, int32_t> given;
  ForEachEntry(raw, [&](int32_t lineNumber, const std::string& line) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      Report(shown, lineNumber, 1, "expected \"name: text\" (issue, section N, tune N or composer N)");
      return;
    }
    const std::string name = line.substr(0, colon);
    // The name is plain ASCII (else it is unknown), so the text starts at character colon + 2.
    const size_t valueStart = colon + 2;
    std::string kind = name;
    int32_t number = 0;
    const size_t space = name.find(' ');
    if (space != std::string::npos) {
      kind = name.substr(0, space);
      const std::string digits = name.substr(space + 1);
      if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) {
        Report(shown, lineNumber, static_cast<int32_t>(space) + 2, "\"" + digits + "\" is not a number");
        return;
      }
      number = std::stoi(digits);
    }
    const bool numbered = kind == "section" || kind == "tune" || kind == "composer";
    if (kind != "issue" && !numbered) {
      Report(shown, lineNumber, 1, "unknown name \"" + name + "\" (issue, section N, tune N or composer N)");
      return;
    }
    if (kind == "issue" && space != std::string::npos) {
      Report(shown, lineNumber, 1, "the issue's title takes no number");
      return;
    }
    const int32_t last = kind == "section" ? kSectionCount : kTuneCount;
    if (numbered && (number < 1 || number > last)) {
      Report(shown, lineNumber, static_cast<int32_t>(space) + 2,
             kind + " " + std::to_string(number) + " does not exist (1.." + std::to_string(last) + ")");
      return;
    }
    const std::string key = numbered ? kind + " " + std::to_string(number) : kind;
    if (!GivenOnce(given, key, shown, lineNumber)) return;
    std::u32string text;
    if (!DecodeUtf8(shown, lineNumber, line, text)) return;
    if (kind == "issue") {
      if (!CompileTitle(shown, lineNumber, text, valueStart, kIssueTitleChars, "the issue's title", titles.issueTitle))
        return;
      // The intro's scroller opens with the title in its big font.
      for (size_t k = valueStart; k < text.size(); ++k) {
        if (!InScrollerFont(text[k])) {
          Report(shown, lineNumber, static_cast<int32_t>(k) + 1,
                 "title character " + CodePointName(text[k]) +
                     " is outside codes 32..95 after upper-casing (the intro's scroller has no glyph for it)");
        }
      }
    } else {
      std::string* table =
          kind == "section" ? titles.sectionTitle : kind == "tune" ? titles.tuneTitle : titles.tuneComposer;
      CompileTitle(shown, lineNumber, text, valueStart, kPanelLineChars, key, table[number]);
    }
  });
  const int32_t end = static_cast<int32_t>(raw.size()) + 1;
  if (given.count("issue") == 0) Report(shown, end, 1, "the issue's title is missing (issue: ...)");
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    if (given.count("section " + std::to_string(s)) == 0)
      Report(shown, end, 1, "section " + std::to_string(s) + " has no title");
  }
  for (int32_t t = 1; t <= kTuneCount; ++t) {
    if (given.count("tune " + std::to_string(t)) == 0) Report(shown, end, 1, "tune " + std::to_string(t) + " has no title");
    if (given.count("composer " + std::to_string(t)) == 0)
      Report(shown, end, 1, "tune " + std::to_string(t) + " has no composer");
  }
  return FaultCount() == errorsBefore;
}

// The reader's words: "help: text" lines in order, and every named word once.
bool CompileWords(const std::string& path, const std::string& shown, IssueText& words) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = FaultCount();
  std::map<std::string, int32_t> given;
  ForEachEntry(raw, [&](int32_t lineNumber, const std::string& line) {
    const bool emptyHelp = line == "help:";
    const size_t colon = emptyHelp ? 4 : line.find(": ");
    if (colon == std::string::npos) {
      Report(shown, lineNumber, 1, "expected \"name: text\" (help or a word's name)");
      return;
    }
    const std::string name = line.substr(0, colon);
    int32_t index = -1;
    for (int32_t w = 0; w < kReaderWordCount; ++w)
      if (name == kReaderWordNames[w]) index = w;
    if (name != "help" && index < 0) {
      Report(shown, lineNumber, 1, "unknown name \"" + name + "\" (help, or a word such as search-prompt)");
      return;
    }
    std::u32string text;
    if (!DecodeUtf8(shown, lineNumber, line, text)) return;
    const size_t start = emptyHelp ? text.size() : colon + 2;
    std::string bytes;
    if (!EncodeCp437(shown, lineNumber, text, start, bytes)) return;
    if (static_cast<int32_t>(text.size() - start) > kMaxColumns) {
      Report(shown, lineNumber, static_cast<int32_t>(start) + kMaxColumns + 1,
             name + " is " + std::to_string(text.size() - start) + " characters; at most " +
                 std::to_string(kMaxColumns));
      return;
    }
    if (name == "help") {
      words.help.push_back(bytes);
      if (static_cast<int32_t>(words.help.size()) == kHelpMaxLines + 1)
        Report(shown, lineNumber, 1, "more than " + std::to_string(kHelpMaxLines) + " help lines");
      return;
    }
    if (!GivenOnce(given, name, shown, lineNumber)) return;
    if (bytes.empty()) {
      Report(shown, lineNumber, static_cast<int32_t>(start) + 1, name + " is empty");
      return;
    }
    words.word[index] = bytes;
  });
  const int32_t end = static_cast<int32_t>(raw.size()) + 1;
  if (words.help.empty()) Report(shown, end, 1, "no help lines (help: ...)");
  for (int32_t w = 0; w < kReaderWordCount; ++w) {
    if (given.count(kReaderWordNames[w]) == 0)
      Report(shown, end, 1, std::string(kReaderWordNames[w]) + " is missing");
  }
  return FaultCount() == errorsBefore;
}


}  // namespace

std::string FaultText(const IssueFault& fault) {
  std::string where = fault.file;
  if (fault.line > 0) {
    where += ":" + std::to_string(fault.line);
    if (fault.column > 0) where += ":" + std::to_string(fault.column);
  }
  return where + ": " + fault.message;
}

void IssueFaults::Add(IssueFault fault) {
  if (listed.size() < kFaultsListed) listed.push_back(std::move(fault));
  ++count;
}

bool CompileIssueTexts(const std::string& dir, const ReadTextFile& read, IssueText& text, IssueFaults& faults) {
  const Session session(faults, read);
  const size_t before = faults.count;
  for (int32_t s = 1; s <= kSections; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "/sections/%02d.txt", s);
    CompileSection(dir + name, dir + name, text.sectionLines[s]);
  }
  CompileTicker(dir + "/ticker.txt", dir + "/ticker.txt", text.ticker);
  std::vector<std::string> scroller;
  if (CompileScroller(dir + "/scroller.txt", dir + "/scroller.txt", scroller)) {
    text.scrollerDedication = scroller[0];
    text.scrollerCredits = scroller[1];
  }
  CompileTitles(dir + "/titles.txt", dir + "/titles.txt", text);
  return faults.count == before;
}

bool CompileReaderWords(const std::string& path, const ReadTextFile& read, IssueText& text, IssueFaults& faults) {
  const Session session(faults, read);
  text.help.clear();
  return CompileWords(path, path, text);
}

bool EncodeTextFile(const std::string& path, const ReadTextFile& read, std::string& bytes, IssueFaults& faults) {
  const Session session(faults, read);
  const size_t before = faults.count;
  std::vector<std::string> raw;
  bytes.clear();
  if (ReadLines(path, path, raw)) {
    for (size_t i = 0; i < raw.size(); ++i) {
      std::u32string decoded;
      std::string line;
      const int32_t lineNumber = static_cast<int32_t>(i) + 1;
      if (DecodeUtf8(path, lineNumber, raw[i], decoded) &&
          EncodeCp437(path, lineNumber, decoded, 0, line, Glyphs::kAnyCode)) {
        bytes += line + "\n";
      }
    }
  }
  return faults.count == before;
}
