// The issue outside the program: plain UTF-8 text, one file per section plus the
// ticker and the intro scroller, and one self-contained HTML page. Everything is
// made from the content the program itself shows (BuildContent, the ticker text
// and the scroller text must be in place).
#pragma once
#include <cstdint>
#include <string>

#include "content/issue_names.h"

// Characters that stand for a rule and for a bar in the exported text.
constexpr int32_t kExportRuleWidth = 80;

// The file names written into the export folder.
std::string ExportSectionFileName(int32_t section);  // "section-01.txt" .. "section-13.txt"
constexpr const char* kExportTickerFile = "ticker.txt";
constexpr const char* kExportScrollerFile = "scroller.txt";
// kExportHtmlFile ("veldrune-22.html") is the issue's (content/issue_names.h).

// A section's lines 1 .. lineCount - 1, one text line each: colour tags blank,
// rules and bars as lines of box characters, code page 437 as Unicode.
std::string SectionPlainText(int32_t section);
// The ticker message without its colour codes, and the intro scroller's text,
// each wrapped at word boundaries to at most 80 columns.
std::string TickerPlainText();
std::string ScrollerPlainText();
// The HTML page: contents, every section as an article, the ticker and scroller.
std::string IssueHtml();

// Writes all files into `directory` (created if missing), whole or not at all: each
// into a new temporary file, then all renamed into place. A link carrying an output
// name is replaced by the file, never written through; a FIFO, device or folder there
// is refused. Returns 0, or -1 with `error` saying what failed and the system's
// reason, after removing whatever this run had written.
int32_t ExportIssue(const std::string& directory, std::string& error);
