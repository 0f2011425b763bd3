#include "reader/export.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "content/content_data.h"
#include "gfx/font.h"
#include "intro/intro_scene.h"
#include "platform/file_io.h"
#include "reader/code_page.h"
#include "reader/content.h"
#include "reader/ticker_text.h"

namespace {

constexpr int32_t kWrapColumns = 80;
constexpr char32_t kRuleCharacter = 0x2500;  // ─ a thin rule
constexpr char32_t kBarCharacter = 0x2501;   // ━ a thick bar
constexpr int32_t kLastRuleTag = 6;
constexpr int32_t kLastBarTag = 13;

// The bar or rule number 1..13 of a "<H1>".."<H13>" line, or 0.
int32_t BarTagNumber(std::string_view line) {
  for (int32_t n = 1; n <= kLastBarTag; ++n) {
    if (line == "<H" + std::to_string(n) + ">") return n;
  }
  return 0;
}

std::string RepeatedCharacter(char32_t c, int32_t count) {
  std::string one;
  AppendUtf8(one, c);
  std::string out;
  for (int32_t i = 0; i < count; ++i) out += one;
  return out;
}

std::string RuleText(int32_t tag) {
  return RepeatedCharacter(tag <= kLastRuleTag ? kRuleCharacter : kBarCharacter, kExportRuleWidth);
}

int32_t SectionLineCount(int32_t section) {
  for (int32_t i = 1; i <= kLastContentLine; ++i) {
    if (contentStore.lineText[i][section] == "<END>") return i;
  }
  return 1;
}

// The line as the exported text shows it (without its newline).
std::string PlainLine(int32_t line, int32_t section) {
  const std::string& text = contentStore.lineText[line][section];
  const int32_t tag = BarTagNumber(text);
  return tag != 0 ? RuleText(tag) : Cp437ToUtf8(text);
}

// Splits at runs of spaces and fills lines of at most kWrapColumns characters.
std::string WrapWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  std::string out;
  size_t column = 0;
  for (const std::string_view word : words) {
    if (column > 0 && column + 1 + word.size() > size_t(kWrapColumns)) {
      out += '\n';
      column = 0;
    }
    if (column > 0) {
      out += ' ';
      ++column;
    }
    out += Cp437ToUtf8(word);
    column += word.size();
  }
  if (!out.empty()) out += '\n';
  return out;
}

// The ticker message with every brace group removed, as the ticker hides them.
std::string TickerMessageWithoutCodes() {
  const std::string_view text = std::string_view(tickerText).substr(
      std::min<size_t>(tickerText.size(), size_t(kTickerLeadingSpaces)));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

std::string HexColour(uint32_t pixel) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06x", unsigned(pixel & 0xFFFFFF));
  return buffer;
}

// A line drawn with the block and box glyphs only: part of a picture, which a
// screen reader skips.
bool PictureLine(std::string_view line) {
  int32_t blocks = 0;
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    if ((c >= 176 && c <= 223) || c == 254) ++blocks;
  }
  return blocks >= 3;
}

// A line laid out in columns or drawn: block and box glyphs, a run of spaces between
// its words (a table's columns) or a run of one punctuation mark (a chart's leader
// dots, a drawn line). On a narrow screen such lines keep their columns (their box
// scrolls sideways) while the prose around them reflows.
bool ColumnLine(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = line.find_last_not_of(' ');
  int32_t glyphs = 0;
  int32_t spaces = 0;
  int32_t marks = 0;
  char previous = 0;
  for (size_t i = first; i <= last; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if ((c >= 176 && c <= 223) || c == 254) ++glyphs;
    spaces = c == ' ' ? spaces + 1 : 0;
    const bool mark = c > ' ' && c < 128 && !std::isalnum(c);
    marks = mark && char(c) == previous ? marks + 1 : (mark ? 1 : 0);
    previous = char(c);
    if (glyphs >= 3 || spaces >= 3 || marks >= 4) return true;
  }
  return false;
}

// The columns a line starts at and fills: its leading spaces, and its length without
// trailing ones.
size_t Indent(std::string_view line) { return std::min(line.find_first_not_of(' '), line.size()); }
size_t Filled(std::string_view line) {
  const size_t last = line.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// True where `next` goes on with the paragraph of `line`: the same indent, and `line`
// filled so far that `next`'s first word would not have fitted on it (so that short
// lines, headings and lists keep their breaks).
bool ParagraphGoesOn(std::string_view line, std::string_view next) {
  constexpr size_t kFullLine = 72;
  const size_t indent = Indent(next);
  if (Indent(line) != indent) return false;
  const size_t word = std::min(next.find(' ', indent), next.size()) - indent;
  return Filled(line) + 1 + word > kFullLine;
}

// The colours of the rules and bars at their brightest, as the text view draws them.
std::string RuleCss() {
  static constexpr const char* kRuleColours[kLastBarTag + 1] = {
      "",          "#ffffff",   "#fafafa",   "#fa0000",   "#00fa00",   "#0000fa",   "",
      "#c80000",   "#00c800",   "#0000c8",   "#c8c800",   "#c800c8",   "#00c8c8",   "#c8c8c8"};
  std::string css;
  for (int32_t n = 1; n <= kLastBarTag; ++n) {
    if (n == kLastRuleTag) continue;
    css += ".h" + std::to_string(n) + "{color:" + kRuleColours[n] + "}";
  }
  // The gradient rules fade in and out at the ends; the rainbow rule runs through the hues.
  for (int32_t n = 2; n <= 5; ++n) {
    const std::string c = kRuleColours[n];
    css += ".h" + std::to_string(n) + "{background:linear-gradient(90deg,#000," + c + " 34%," + c +
           " 66%,#000);-webkit-background-clip:text;background-clip:text;color:transparent}";
  }
  css += ".h6{color:#7dfa7d;background:linear-gradient(90deg,#7d7dfa,#fa7d7d,#fafa7d,#7dfa7d,#7dfafa,#fa7dfa);"
         "-webkit-background-clip:text;background-clip:text;color:transparent}";
  return css;
}

std::string InkCss() {
  // Each ink as the colour of the glyphs' main strokes on screen.
  static constexpr const char* kPrintInks[kLastOpaqueTint + 1] = {
      "", "#000", "#900", "#060", "#008", "#555", "#660", "#606", "#066"};
  std::string css;
  std::string print;
  for (int32_t ink = 1; ink <= kLastOpaqueTint; ++ink) {
    css += ".i" + std::to_string(ink) + "{color:" + HexColour(InkPalette[7][ink]) + "}";
    print += ".i" + std::to_string(ink) + "{color:" + kPrintInks[ink] + "}";
  }
  return css + "@media print{" + print + "}";
}

// A section's lines, each with its newline, in blocks: prose (class p: a paragraph,
// which a narrow screen reflows), lines in columns (class a: kept as they are, their box
// scrolled sideways where the screen is narrow, the blank lines between two of them
// with them), drawn pictures likewise (class a pic: set smaller there), and between
// the blocks the rules and bars and the blank lines. Within a
// block, lines of one ink (and pictures, which a screen reader skips) share a span.
std::string SectionHtml(int32_t section) {
  enum class Kind { kBlank, kRule, kProse, kColumns, kPicture };
  const int32_t count = SectionLineCount(section);
  std::vector<Kind> kinds(size_t(count) + 1, Kind::kBlank);
  for (int32_t line = 1; line < count; ++line) {
    const std::string& text = contentStore.lineText[line][section];
    kinds[size_t(line)] = BarTagNumber(text) != 0 ? Kind::kRule
                          : Filled(text) == 0     ? Kind::kBlank
                          : PictureLine(text)     ? Kind::kPicture
                          : ColumnLine(text)      ? Kind::kColumns
                                                  : Kind::kProse;
  }
  // Blank lines between two lines in columns (or two of a picture) belong to their block.
  for (int32_t line = 1; line < count; ++line) {
    const Kind kind = kinds[size_t(line)];
    if (kind != Kind::kColumns && kind != Kind::kPicture) continue;
    int32_t next = line + 1;
    while (next < count && kinds[size_t(next)] == Kind::kBlank) ++next;
    if (next < count && kinds[size_t(next)] == kind)
      for (int32_t blank = line + 1; blank < next; ++blank) kinds[size_t(blank)] = kind;
  }
  std::string body;
  int32_t line = 1;
  while (line < count) {
    const std::string& text = contentStore.lineText[line][section];
    const Kind kind = kinds[size_t(line)];
    if (kind == Kind::kRule) {
      const int32_t tag = BarTagNumber(text);
      body += std::string("<span class=\"") + (tag <= kLastRuleTag ? "rule" : "bar") + " h" + std::to_string(tag) +
              "\" role=\"separator\" aria-hidden=\"true\">" + RuleText(tag) + "</span>\n";
      ++line;
      continue;
    }
    if (kind == Kind::kBlank) {
      AppendEscaped(body, Cp437ToUtf8(text));
      body += '\n';
      ++line;
      continue;
    }
    // A block: its lines, in runs of one ink.
    int32_t end = line + 1;
    if (kind != Kind::kProse) {
      while (end < count && kinds[size_t(end)] == kind) ++end;
    } else {
      while (end < count && kinds[size_t(end)] == Kind::kProse &&
             ParagraphGoesOn(contentStore.lineText[end - 1][section], contentStore.lineText[end][section]))
        ++end;
    }
    // A drawn picture (a logo) is set smaller to fit on a narrow screen instead (class pic).
    // Its runs of one ink: where there is one, the block carries it.
    struct Run {
      int32_t ink;
      bool picture;
      std::string text;
    };
    std::vector<Run> runs;
    for (int32_t l = line; l < end; ++l) {
      const std::string& lineText = contentStore.lineText[l][section];
      const int32_t ink = contentStore.lineInk[l][section];
      const bool picture = PictureLine(lineText);
      // A blank line in a block takes the ink around it.
      if (runs.empty() || (Filled(lineText) > 0 && (ink != runs.back().ink || picture != runs.back().picture)))
        runs.push_back(Run{ink, picture, {}});
      AppendEscaped(runs.back().text, Cp437ToUtf8(lineText));
      runs.back().text += '\n';
    }
    const auto open = [](const char* block, const Run& run) {
      return std::string("<span class=\"") + block + "i" + std::to_string(run.ink) + "\"" +
             (run.picture ? " aria-hidden=\"true\"" : "") + ">";
    };
    const char* const block = kind == Kind::kProse ? "p" : kind == Kind::kPicture ? "a pic" : "a";
    if (runs.size() == 1) {
      body += open((std::string(block) + " ").c_str(), runs[0]) + runs[0].text + "</span>";
    } else {
      body += std::string("<span class=\"") + block + "\">";
      for (const Run& run : runs) body += open("", run) + run.text + "</span>";
      body += "</span>";
    }
    line = end;
  }
  return body;
}

void AppendArticle(std::string& out, const std::string& id, std::string_view title, const std::string& body) {
  out += "<article id=\"" + id + "\" aria-labelledby=\"" + id + "-title\">\n<h2 id=\"" + id + "-title\">";
  AppendEscaped(out, Cp437ToUtf8(title));
  out += "</h2>\n<pre class=\"text\">\n";
  out += body;
  out += "</pre>\n</article>\n";
}

}  // namespace

std::string ExportSectionFileName(int32_t section) {
  char name[32];
  std::snprintf(name, sizeof name, "section-%02d.txt", int(section));
  return name;
}

std::string SectionPlainText(int32_t section) {
  std::string out;
  const int32_t count = SectionLineCount(section);
  for (int32_t line = 1; line < count; ++line) {
    out += PlainLine(line, section);
    out += '\n';
  }
  return out;
}

std::string TickerPlainText() { return WrapWords(TickerMessageWithoutCodes()); }

std::string ScrollerPlainText() { return WrapWords(introScene.scrollText); }

std::string IssueHtml() {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  AppendEscaped(out, issueTitle);
  out += "</title>\n<style>\n"
         "body{background:#000;color:#fcfefc;margin:0 auto;padding:1em;max-width:84ch;"
         "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace}\n"
         "a{color:#b0fefc}h1,h2{font-size:1.1em;color:#fcfe7e}\n"
         "pre{font-family:inherit;font-size:1em;line-height:1.25;white-space:pre;overflow-x:auto;margin:0}\n"
         "article{border-top:1px solid #545254;padding-top:.5em;margin-top:1.5em;break-before:page}\n"
         ".rule,.bar{display:inline-block;letter-spacing:0}.bar{font-weight:bold}.p,.a{display:block}\n"
         // A narrow screen (a phone held upright) reflows the prose and keeps the lines
         // in columns as they are, each block of them scrolling sideways in its own
         // box, or set smaller to fit where they are drawn pictures; rules and bars
         // are cut to the width.
         "@media (max-width:48em){pre{white-space:pre-wrap}.p{white-space:normal;overflow-wrap:anywhere}"
         ".a{white-space:pre;overflow-x:auto}.pic{font-size:calc((100vw - 2em) / 49)}.rule,.bar{white-space:pre;max-width:100%;overflow:hidden;vertical-align:bottom}}\n";
  out += RuleCss() + "\n" + InkCss() + "\n";
  out += "@media print{body{background:#fff;color:#000;max-width:none}a,h1,h2{color:#000}"
         "article{border-color:#000}pre{white-space:pre-wrap}"
         ".h1,.h2,.h3,.h4,.h5,.h6{background:none;color:#000}.bar{color:#444}}\n"
         "</style>\n</head>\n<body>\n<header>\n<h1>";
  AppendEscaped(out, issueTitle);
  out += "</h1>\n</header>\n<nav aria-label=\"Contents\">\n<h2>Contents</h2>\n<ol>\n";
  for (int32_t s = 1; s <= kLastSection; ++s) {
    out += "<li><a href=\"#section-" + std::to_string(s) + "\">";
    AppendEscaped(out, Cp437ToUtf8(kSectionTitles[s]));
    out += "</a></li>\n";
  }
  out += "<li><a href=\"#ticker\">Ticker</a></li>\n<li><a href=\"#scroller\">Intro scroller</a></li>\n"
         "</ol>\n</nav>\n<main>\n";

  for (int32_t s = 1; s <= kLastSection; ++s) AppendArticle(out, "section-" + std::to_string(s), kSectionTitles[s], SectionHtml(s));
  std::string ticker = "<span class=\"p\">";
  AppendEscaped(ticker, TickerPlainText());
  AppendArticle(out, "ticker", "Ticker", ticker + "</span>");
  std::string scroller = "<span class=\"p\">";
  AppendEscaped(scroller, ScrollerPlainText());
  AppendArticle(out, "scroller", "Intro scroller", scroller + "</span>");
  out += "</main>\n</body>\n</html>\n";
  return out;
}

int32_t ExportIssue(const std::string& directory, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  const bool folderExisted = fs::exists(fs::symlink_status(directory, code));
  fs::create_directories(directory, code);
  if (code || !fs::is_directory(directory, code)) {
    error = "cannot create the folder " + MessageField(directory) + ": " +
            (code ? code.message() : std::string("a file stands in its place"));
    return -1;
  }
  const fs::path dir(directory);
  std::vector<std::pair<fs::path, std::string>> files;
  for (int32_t s = 1; s <= kLastSection; ++s) files.emplace_back(dir / ExportSectionFileName(s), SectionPlainText(s));
  files.emplace_back(dir / kExportTickerFile, TickerPlainText());
  files.emplace_back(dir / kExportScrollerFile, ScrollerPlainText());
  files.emplace_back(dir / kExportHtmlFile, IssueHtml());

  // Every file goes to a new temporary file first, and only when all of them are
  // written are they renamed into place: a failure (a full disk) leaves the folder as
  // it was. An output name held by a link gets the file in place of the link; one held
  // by anything else but a regular file (a FIFO, a device, a folder) is refused before
  // anything is written.
  std::vector<std::string> temporaries;
  std::vector<fs::path> placed;
  auto fail = [&](const fs::path& path, const std::string& reason) {
    for (const std::string& t : temporaries) fs::remove(t, code);
    for (const fs::path& p : placed) fs::remove(p, code);
    if (!folderExisted) fs::remove(directory, code);  // only when it is empty
    error = "cannot write " + MessageField(path.string()) + ": " + reason;
    return -1;
  };
  for (const auto& [path, text] : files) {
    const fs::file_status status = fs::symlink_status(path, code);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
      return fail(path, fs::is_directory(status) ? "a folder stands in its place" : "not a regular file");
  }
  for (const auto& [path, text] : files) {
    std::string temporary, reason;
    if (!WriteTemporary(path.string(), text, temporary, reason)) return fail(path, reason);
    temporaries.push_back(temporary);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::string reason;
    if (!RenameOver(temporaries[i], files[i].first.string(), reason)) return fail(files[i].first, reason);
    temporaries[i].clear();
    placed.push_back(files[i].first);
  }
  return 0;
}
