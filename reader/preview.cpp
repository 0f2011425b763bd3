#include "reader/preview.h"

#include <algorithm>
#include <cstdio>

#include "content/cp437.h"
#include "music/tune_table.h"
#include "reader/content.h"
#include "reader/reader_state.h"
#include "reader/ticker.h"
#include "reader/ticker_text.h"

Preview preview;

namespace {

// The fault page lives in section 0, which the issue never writes.
constexpr int32_t kFaultSection = 0;
constexpr int32_t kHeadInk = 6;   // yellow
constexpr int32_t kFaultInk = 1;  // white

// The files of the folder a preview reads, relative to it.
std::vector<std::string> WatchedFiles() {
  std::vector<std::string> files;
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "sections/%02d.txt", s);
    files.push_back(name);
  }
  for (const char* name : {"ticker.txt", "scroller.txt", "titles.txt"}) files.push_back(name);
  return files;
}

std::vector<FileStamp> CurrentStamps() {
  std::vector<FileStamp> stamps;
  for (const std::string& file : WatchedFiles()) stamps.push_back(StampOf(preview.directory + "/" + file));
  return stamps;
}

// Text for the reader's font: printable ASCII as it is, anything else as '?'.
std::string PlainCp437(const std::string& text) {
  std::string out;
  for (char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return out;
}

// Cuts a line into pieces of at most kLineMaxChars, the later ones indented; at a space
// when one lies in the second half of the piece.
void AppendWrapped(std::vector<std::string>& lines, const std::string& text) {
  constexpr size_t kIndent = 4;
  size_t at = 0;
  bool first = true;
  do {
    const size_t room = static_cast<size_t>(kLineMaxChars) - (first ? 0 : kIndent);
    size_t take = std::min(room, text.size() - at);
    if (at + take < text.size()) {
      const size_t space = text.rfind(' ', at + take);
      if (space != std::string::npos && space > at + room / 2) take = space - at + 1;
    }
    lines.push_back((first ? "" : std::string(kIndent, ' ')) + text.substr(at, take));
    at += take;
    first = false;
  } while (at < text.size());
}

bool ShowingFaults() { return readerState.shownSection == kFaultSection; }

void ShowFaultPage() {
  const std::vector<std::string> lines = FaultPageLines(preview.directory, preview.faults);
  for (int32_t i = 0; i <= kLastContentLine; ++i) {
    contentStore.lineText[i][kFaultSection].clear();
    contentStore.lineInk[i][kFaultSection] = kFaultInk;
  }
  // Lines 1..last, and the <END> after them: never past the store's last line.
  const int32_t last = std::min<int32_t>(static_cast<int32_t>(lines.size()), kLastContentLine - 1);
  for (int32_t i = 0; i < last; ++i) {
    contentStore.lineText[i + 1][kFaultSection] = lines[static_cast<size_t>(i)];
    contentStore.lineInk[i + 1][kFaultSection] = i < 4 ? kHeadInk : kFaultInk;
  }
  contentStore.lineText[last + 1][kFaultSection] = "<END>";
  if (!ShowingFaults() && readerState.transition == 0) {
    preview.keptTopLine = readerState.topLine;
    preview.keptLineOffset = readerState.lineOffset;
  }
  LoadSection(kFaultSection);
  readerState.shownSection = kFaultSection;
}

// Shows the current section of the preview's texts, at the kept line when it still exists.
void ShowPage(int32_t topLine, int32_t lineOffset) {
  LoadSection(readerState.currentSection);
  readerState.shownSection = readerState.currentSection;
  const int32_t lastTop = std::max(1, readerState.lineCount - kWindowLines);
  readerState.topLine = std::clamp(topLine, 1, lastTop);
  readerState.lineOffset = readerState.topLine == topLine ? lineOffset : 1;
}

void ApplyText() {
  const IssueText& t = preview.text;
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    const std::vector<std::string>& lines = t.sectionLines[s];
    for (int32_t i = 0; i <= kLastContentLine; ++i) {
      contentStore.lineText[i][s] = i >= 1 && i <= static_cast<int32_t>(lines.size()) ? lines[size_t(i) - 1] : "";
      contentStore.lineInk[i][s] = 0;
    }
    AssignSectionInks(contentStore, s);
    preview.sectionTitles[s] = t.sectionTitle[s].c_str();
  }
  preview.sectionTitles[0] = "";
  sectionTitles = preview.sectionTitles;
  for (int32_t n = 1; n <= kTuneCount; ++n) {
    tuneTable.title[n] = t.tuneTitle[n].c_str();
    tuneTable.composer[n] = t.tuneComposer[n].c_str();
  }
  issueTitle = t.issueTitle;
  const std::string ticker = std::string(kTickerLeadingSpaces, ' ') + t.ticker;
  if (ticker != tickerText) {
    tickerText = ticker;
    if (tickerPos > static_cast<int32_t>(tickerText.size())) tickerPos = 1;
  }
}

void Load() {
  ++preview.loads;
  preview.stamps = CurrentStamps();
  IssueText text;
  IssueFaults faults;
  // A folder that has gone (or holds no issue any more) is one fault, not one a file.
  const std::string folderFault = PreviewFolderFault(preview.directory);
  if (!folderFault.empty()) faults.Add({preview.directory, 0, 0, folderFault});
  const bool good = folderFault.empty() && CompileIssueTexts(preview.directory, ReadFileText, text, faults);
  preview.faults = std::move(faults);
  if (!good) {
    ShowFaultPage();
    return;
  }
  const bool wasShowingFaults = ShowingFaults();
  const int32_t topLine = wasShowingFaults ? preview.keptTopLine : readerState.topLine;
  const int32_t lineOffset = wasShowingFaults ? preview.keptLineOffset : readerState.lineOffset;
  preview.text = std::move(text);
  ApplyText();
  if (readerState.transition == 0) ShowPage(topLine, lineOffset);
}

}  // namespace

std::vector<std::string> FaultPageLines(const std::string& directory, const IssueFaults& faults) {
  // Line 1 of a section only shows its bottom pixel row.
  std::vector<std::string> lines = {""};
  AppendWrapped(lines, PlainCp437("PREVIEW OF " + directory));
  AppendWrapped(lines, std::to_string(faults.count) + (faults.count == 1 ? " fault" : " faults") +
                           ": the page shows again as soon as the files are saved without them.");
  lines.push_back("");
  // Each fault whole or not at all, with a line kept for those that are not shown.
  size_t shown = 0;
  for (const IssueFault& fault : faults.listed) {
    std::vector<std::string> wrapped;
    AppendWrapped(wrapped, PlainCp437(FaultText(fault)));
    if (lines.size() + wrapped.size() + 1 > static_cast<size_t>(kFaultPageMaxLines)) break;
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    ++shown;
  }
  if (shown < faults.count) lines.push_back("... and " + std::to_string(faults.count - shown) + " more");
  if (lines.size() > static_cast<size_t>(kFaultPageMaxLines)) lines.resize(static_cast<size_t>(kFaultPageMaxLines));
  return lines;
}

std::string PreviewFolderFault(const std::string& directory) {
  std::string why;
  if (!IsFolder(directory, why)) return why;
  for (const std::string& file : WatchedFiles()) {
    const FileStamp stamp = StampOf(directory + "/" + file);
    if (stamp.present || stamp.error != 0) return "";
  }
  return "it holds none of an issue's texts (sections/01.txt .. 13.txt, ticker.txt, scroller.txt, titles.txt)";
}

void StartPreview(const std::string& directory) {
  preview = Preview{};
  preview.active = true;
  preview.directory = directory;
  while (preview.directory.size() > 1 && preview.directory.back() == '/') preview.directory.pop_back();
  preview.framesToPoll = kPreviewPollFrames;
  Load();
}

void PreviewStep() {
  if (!preview.active) return;
  // A section chosen while faults remain shows the faults too.
  if (!preview.faults.empty() && !ShowingFaults() && readerState.transition == 0) {
    preview.keptTopLine = 1;
    preview.keptLineOffset = 1;
    ShowFaultPage();
  }
  if (--preview.framesToPoll > 0) return;
  preview.framesToPoll = kPreviewPollFrames;
  if (CurrentStamps() != preview.stamps) Load();
}
