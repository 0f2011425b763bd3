// The rules of an issue's texts, and their compilation into code page 437: one
// implementation for the content tool (tools/contentc, at build time) and for the
// program's --preview (at run time), so both say the same about the same files.
//
// A fault is reported in the form editors know from compilers, file:line:column:
// message (FaultText); the line is 0 for a fault of the whole file, the column 0
// when the whole line is at fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/content_data.h"

struct IssueFault {
  std::string file;
  int32_t line = 0;
  int32_t column = 0;
  std::string message;
};

// "file:line:column: message", leaving out a column of 0, and line and column when
// the line is 0.
std::string FaultText(const IssueFault& fault);

// The faults of a reading. A careless file can hold millions (a section of tabs): the
// first kFaultsListed are kept whole, the rest only counted.
constexpr size_t kFaultsListed = 200;
struct IssueFaults {
  std::vector<IssueFault> listed;  // the first kFaultsListed faults found, in order
  size_t count = 0;                // every fault found, listed or not
  bool empty() const { return count == 0; }
  void Add(IssueFault fault);
};

// The largest text file of an issue that is read: 5,000 lines of 80 three-byte
// characters and their newlines fit, with room to spare.
constexpr size_t kIssueFileMaxBytes = 2 * 1024 * 1024;

// Reads the file at `path` into `text`, at most `limit` + 1 bytes of it (enough to
// tell that it is too big). False, with `why` in a few words, when it cannot.
using ReadTextFile = std::function<bool(const std::string& path, size_t limit, std::string& text, std::string& why)>;

// An issue's text in code page 437, entries 1-based as in content/content_data.h.
struct IssueText {
  std::vector<std::string> sectionLines[kSectionCount + 1];  // every line, the "<END>" line last
  std::string ticker;
  std::string scrollerDedication;
  std::string scrollerCredits;
  std::string issueTitle;
  std::string sectionTitle[kSectionCount + 1];
  std::string tuneTitle[kTuneCount + 1];
  std::string tuneComposer[kTuneCount + 1];
  std::vector<std::string> help;  // the engine's words (reader.txt)
  std::string word[kReaderWordCount];
};

// Checks and compiles the issue's texts in `dir`: sections/01.txt .. 13.txt,
// ticker.txt, scroller.txt and titles.txt. Files are named in faults as `dir`/name.
// True when there was no fault; every fault found is added to `faults`.
//
// The reader's font draws codes 32..255: a character of codes 1..31 (the look-alikes
// U+263A, U+263B, U+2665 ...) is refused where it stands, in the sections, the titles
// and the engine's words.
bool CompileIssueTexts(const std::string& dir, const ReadTextFile& read, IssueText& text, IssueFaults& faults);

// The same for the engine's words (content/reader.txt, or a copy at `path`).
bool CompileReaderWords(const std::string& path, const ReadTextFile& read, IssueText& text, IssueFaults& faults);

// A whole file's text as code-page-437 lines (each ending in '\n'), codes 1..255: the
// code page itself, whether the font draws a code or not.
bool EncodeTextFile(const std::string& path, const ReadTextFile& read, std::string& bytes, IssueFaults& faults);
