#include "reader/export.h"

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
         ".rule,.bar{display:inline-block;letter-spacing:0}.bar{font-weight:bold}\n";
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

  for (int32_t s = 1; s <= kLastSection; ++s) {
    std::string body;
    const int32_t count = SectionLineCount(s);
    for (int32_t line = 1; line < count; ++line) {
      const std::string& text = contentStore.lineText[line][s];
      const int32_t tag = BarTagNumber(text);
      if (tag != 0) {
        body += std::string("<span class=\"") + (tag <= kLastRuleTag ? "rule" : "bar") + " h" + std::to_string(tag) +
                "\" role=\"separator\" aria-hidden=\"true\">" + RuleText(tag) + "</span>";
      } else if (!text.empty()) {
        body += "<span class=\"i" + std::to_string(contentStore.lineInk[line][s]) + "\"";
        if (PictureLine(text)) body += " aria-hidden=\"true\"";
        body += ">";
        AppendEscaped(body, Cp437ToUtf8(text));
        body += "</span>";
      }
      body += '\n';
    }
    AppendArticle(out, "section-" + std::to_string(s), kSectionTitles[s], body);
  }
  std::string ticker;
  AppendEscaped(ticker, TickerPlainText());
  AppendArticle(out, "ticker", "Ticker", ticker);
  std::string scroller;
  AppendEscaped(scroller, ScrollerPlainText());
  AppendArticle(out, "scroller", "Intro scroller", scroller);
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
