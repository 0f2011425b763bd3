// --preview DIR: the reader shows an issue folder's texts, read at run time instead of
// the compiled-in ones, for the editors who write them. The texts are checked by the
// content tool's own rules (reader/issue_check.h); while a fault remains, the text
// window lists the faults (file:line:column: message; the first kFaultsListed, then
// how many more) instead of the page. The folder is watched: a saved change, or a
// file made readable, shows within a quarter of a second, at the same section and
// line. Tunes, pictures and the engine's words stay compiled in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "reader/issue_check.h"

// Frames between two looks at the folder's files (a quarter of a second).
constexpr int32_t kPreviewPollFrames = 15;

struct Preview {
  bool active = false;
  std::string directory;
  IssueText text;                      // the last texts without a fault
  IssueFaults faults;                  // the faults of the last reading; empty when shown
  std::vector<FileStamp> stamps;       // of every file read, as last read
  const char* sectionTitles[kSectionCount + 1] = {};
  int32_t framesToPoll = 0;
  int32_t loads = 0;                   // readings so far
  // The place the page is kept at while faults are shown instead.
  int32_t keptTopLine = 1;
  int32_t keptLineOffset = 1;
};

extern Preview preview;

// Why `directory` is no issue folder to preview, as the rest of a sentence about it:
// "there is no such folder", "it is not a folder", "it holds none of an issue's texts
// (...)", or the system's reason ("permission denied"); "" when it is one. A folder
// holds an issue when one of its texts is there, or cannot be looked at.
std::string PreviewFolderFault(const std::string& directory);

// Reads and checks the folder's texts once and shows them (or their faults). The
// reader's content must have been built (BuildContent) before.
void StartPreview(const std::string& directory);

// Once a reader frame: looks at the files every kPreviewPollFrames frames, reads them
// again when one changed, and keeps the fault page in front while faults remain.
void PreviewStep();

// The fault page's lines (code page 437), as the text window shows them: never more
// than kFaultPageMaxLines, so that the page and its "<END>" fit the content store (the
// faults that do not fit are counted on its last line).
constexpr int32_t kFaultPageMaxLines = kSectionMaxLines - 1;
std::vector<std::string> FaultPageLines(const std::string& directory, const IssueFaults& faults);
