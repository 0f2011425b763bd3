// contentc: turns the issue's text files into the program's built-in content.
//
//   contentc [--words FILE] ISSUE_DIR OUT.cpp
//                                   check every text of the issue in ISSUE_DIR and the
//                                   reader's words in FILE (default ISSUE_DIR/reader.txt)
//                                   and write the generated source (content/content_data.h)
//   contentc --encode FILE OUT      write FILE's text as code-page-437 bytes
//
// ISSUE_DIR holds sections/01.txt .. sections/13.txt, ticker.txt, scroller.txt and
// titles.txt; the engine's words are content/reader.txt; all UTF-8. Any fault stops
// the build with "file:line:column: message" lines on standard error;
// docs/writing-an-issue.md describes the rules.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content/content_data.h"
#include "content/cp437.h"
#include "reader/status_panel.h"
#include "tools/common/diagnostic.h"

namespace {

constexpr int32_t kSections = kSectionCount;
constexpr int32_t kMaxLines = kSectionMaxLines;
constexpr int32_t kMaxColumns = kLineMaxChars;
constexpr int32_t kMaxReported = 40;

const char* const kColourTags[] = {"<WHITE>", "<RED>",    "<GREEN>",  "<BLUE>",
                                   "<GREY>",  "<YELLOW>", "<PURPLE>", "<CYAN>"};

std::vector<std::string> errors;

void Report(const std::string& file, int32_t line, int32_t column, const std::string& message) {
  errors.push_back(tools::Diagnostic(file, line, column, message));
}

std::string CodePointName(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// A file's lines, split at '\n'; the newline that ends the last line is no line
// of its own. False when the file cannot be read.
bool ReadLines(const std::string& path, const std::string& shownPath, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Report(shownPath, 0, 0, "cannot read the file (is it missing?)");
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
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
      Report(file, lineNumber, column, "invalid UTF-8 (byte 0x" + CodePointName(lead).substr(2) + " cannot start a character)");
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

// The line from character `start` on in code page 437; false (with a report at
// each character that has no byte) otherwise.
bool EncodeCp437(const std::string& file, int32_t lineNumber, const std::u32string& text, size_t start,
                 std::string& out) {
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
  const size_t errorsBefore = errors.size();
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
  return errors.size() == errorsBefore;
}

// The ticker message: the file's lines joined with single spaces, plain ASCII.
bool CompileTicker(const std::string& path, const std::string& shown, std::string& message) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = errors.size();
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
  return errors.size() == errorsBefore;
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
  const size_t errorsBefore = errors.size();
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
  return errors.size() == errorsBefore;
}

// The titles file: the issue's title, the thirteen section titles and the four
// tunes' titles and composers, each as "name: text". The status panel draws them
// in its columns: a title it would clip is refused here.
struct Titles {
  std::string issue;
  std::vector<std::string> section = std::vector<std::string>(kSectionCount + 1);
  std::vector<std::string> tune = std::vector<std::string>(kTuneCount + 1);
  std::vector<std::string> composer = std::vector<std::string>(kTuneCount + 1);
};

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

bool CompileTitles(const std::string& path, const std::string& shown, Titles& titles) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = errors.size();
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
      if (!CompileTitle(shown, lineNumber, text, valueStart, kIssueTitleChars, "the issue's title", titles.issue))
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
      std::vector<std::string>& table =
          kind == "section" ? titles.section : kind == "tune" ? titles.tune : titles.composer;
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
  return errors.size() == errorsBefore;
}

// The reader's words: "help: text" lines in order, and every named word once.
struct ReaderWords {
  std::vector<std::string> help;
  std::vector<std::string> word = std::vector<std::string>(kReaderWordCount);
};

bool CompileReaderWords(const std::string& path, const std::string& shown, ReaderWords& words) {
  std::vector<std::string> raw;
  if (!ReadLines(path, shown, raw)) return false;
  const size_t errorsBefore = errors.size();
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
    words.word[static_cast<size_t>(index)] = bytes;
  });
  const int32_t end = static_cast<int32_t>(raw.size()) + 1;
  if (words.help.empty()) Report(shown, end, 1, "no help lines (help: ...)");
  for (int32_t w = 0; w < kReaderWordCount; ++w) {
    if (given.count(kReaderWordNames[w]) == 0)
      Report(shown, end, 1, std::string(kReaderWordNames[w]) + " is missing");
  }
  return errors.size() == errorsBefore;
}

// A C++ string literal of raw bytes; octal escapes keep every byte exact.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      out += static_cast<char>(b);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  return out + "\"";
}

// A table of literals for entries 1..n; entry 0 is "".
std::string LiteralTable(const std::string& declaration, const std::vector<std::string>& entries) {
  std::string out = declaration + " = {\n    \"\",\n";
  for (size_t i = 1; i < entries.size(); ++i) out += "    " + Literal(entries[i]) + ",\n";
  return out + "};\n";
}

std::string Generate(const std::vector<std::vector<std::string>>& sections, const std::string& ticker,
                     const std::vector<std::string>& scroller, const Titles& titles, const ReaderWords& words) {
  std::string out;
  out += "// Generated by tools/contentc from the issue's texts. Do not edit: edit the text files.\n";
  out += "#include \"content/content_data.h\"\n\n";
  for (int32_t s = 1; s <= kSections; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "kSection%02d", s);
    out += "static const char* const " + std::string(name) + "[] = {\n";
    for (const std::string& line : sections[s]) out += "    " + Literal(line) + ",\n";
    out += "};\n\n";
  }
  out += "const char* const* const kSectionLines[kSectionCount + 1] = {\n    nullptr,\n";
  for (int32_t s = 1; s <= kSections; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "    kSection%02d,\n", s);
    out += name;
  }
  out += "};\n\nconst int32_t kSectionLineCount[kSectionCount + 1] = {\n    0,\n";
  for (int32_t s = 1; s <= kSections; ++s) out += "    " + std::to_string(sections[s].size()) + ",\n";
  out += "};\n\n";
  out += "const char* const kTickerMessage =\n    " + Literal(ticker) + ";\n\n";
  out += "const char* const kScrollerDedication =\n    " + Literal(scroller[0]) + ";\n\n";
  out += "const char* const kScrollerCredits =\n    " + Literal(scroller[1]) + ";\n\n";
  out += "const char* const kIssueTitle = " + Literal(titles.issue) + ";\n\n";
  out += LiteralTable("const char* const kSectionTitles[kSectionCount + 1]", titles.section) + "\n";
  out += LiteralTable("const char* const kTuneTitles[kTuneCount + 1]", titles.tune) + "\n";
  out += LiteralTable("const char* const kTuneComposers[kTuneCount + 1]", titles.composer) + "\n";
  out += "const char* const kHelpLines[] = {\n";
  for (const std::string& line : words.help) out += "    " + Literal(line) + ",\n";
  out += "};\n\nconst int32_t kHelpLineCount = " + std::to_string(words.help.size()) + ";\n\n";
  out += "const char* const kReaderWords[kReaderWordCount] = {\n";
  for (const std::string& word : words.word) out += "    " + Literal(word) + ",\n";
  out += "};\n";
  return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
  const std::string tmpPath = path + ".tmp";
  std::ofstream out(tmpPath, std::ios::binary);
  out << text;
  out.close();
  if (!out || std::rename(tmpPath.c_str(), path.c_str()) != 0) {
    tools::PrintDiagnostic(path, 0, 0, "cannot write the file");
    return false;
  }
  return true;
}

int32_t PrintErrors() {
  for (size_t i = 0; i < errors.size() && i < static_cast<size_t>(kMaxReported); ++i) {
    std::fprintf(stderr, "%s\n", errors[i].c_str());
  }
  if (errors.size() > static_cast<size_t>(kMaxReported)) {
    std::fprintf(stderr, "... and %zu more\n", errors.size() - kMaxReported);
  }
  std::fprintf(stderr, "contentc: the content has %zu fault%s; nothing was generated\n", errors.size(),
               errors.size() == 1 ? "" : "s");
  return 1;
}

int32_t EncodeOneFile(const std::string& path, const std::string& outPath) {
  std::vector<std::string> raw;
  std::string bytes;
  if (ReadLines(path, path, raw)) {
    for (size_t i = 0; i < raw.size(); ++i) {
      std::u32string text;
      std::string line;
      const int32_t lineNumber = static_cast<int32_t>(i) + 1;
      if (DecodeUtf8(path, lineNumber, raw[i], text) && EncodeCp437(path, lineNumber, text, 0, line)) {
        bytes += line + "\n";
      }
    }
  }
  if (!errors.empty()) return PrintErrors();
  return WriteFile(outPath, bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--encode") return EncodeOneFile(argv[2], argv[3]);
  std::string wordsPath;
  if (argc == 5 && std::string(argv[1]) == "--words") {
    wordsPath = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: contentc [--words FILE] ISSUE_DIR OUT.cpp\n"
                 "       contentc --encode FILE OUT\n");
    return 2;
  }
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (wordsPath.empty()) wordsPath = dir + "/reader.txt";

  std::vector<std::vector<std::string>> sections(kSections + 1);
  for (int32_t s = 1; s <= kSections; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "/sections/%02d.txt", s);
    CompileSection(dir + name, dir + name, sections[s]);
  }
  std::string ticker;
  CompileTicker(dir + "/ticker.txt", dir + "/ticker.txt", ticker);
  std::vector<std::string> scroller;
  CompileScroller(dir + "/scroller.txt", dir + "/scroller.txt", scroller);
  Titles titles;
  CompileTitles(dir + "/titles.txt", dir + "/titles.txt", titles);
  ReaderWords words;
  CompileReaderWords(wordsPath, wordsPath, words);

  if (!errors.empty()) return PrintErrors();
  return WriteFile(argv[2], Generate(sections, ticker, scroller, titles, words)) ? 0 : 1;
}
