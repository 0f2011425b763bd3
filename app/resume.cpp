#include "app/resume.h"

#include <algorithm>

#include "content/content_data.h"
#include "content/issue_names.h"
#include "content/reader_words.h"
#include "music/tune_table.h"
#include "platform/audio_output.h"
#include "platform/platform.h"
#include "reader/content.h"
#include "reader/reader_state.h"
#include "reader/search.h"
#include "reader/strip.h"

namespace {

ResumeState savedState;    // what the file held at start (or the defaults): the offer's place
ResumeState writtenState;  // what the file holds now
bool offered = false;

// The section title without its closing full stop, as a sentence needs it.
std::string TitleInSentence(int32_t section) {
  std::string title(kSectionTitles[section]);
  if (!title.empty() && title.back() == '.') title.pop_back();
  return title;
}

}  // namespace

std::string StateFilePath() {
  const std::string dir = UserStateDirectory(kProgramName);
  return dir.empty() ? std::string() : dir + "/" + kStateFileName;
}

void LoadResumeAtStart() {
  savedState = ResumeState{};
  offered = false;
  const std::string path = StateFilePath();
  if (!path.empty()) LoadResumeState(path, savedState);
  writtenState = savedState;
  SetOutputVolume(savedState.volume);
}

void OfferResume() {
  const ResumeState& s = savedState;
  // A place past its section's end (a section since cut short, or a state file from
  // elsewhere) is nowhere to go back to: nothing is offered (the volume stays).
  if (s.line >= SectionEndLine(s.section)) return;
  const bool opening = s.section == 1 && s.line <= 1 && s.tune == 1 && s.soundOff == 0;
  if (opening) return;
  offered = true;
  stripNotes.resumeOffer = std::string(kResumeOffer) + TitleInSentence(s.section) + kResumeLine + std::to_string(s.line);
  stripNotes.resumeFrames = kResumeOfferFrames;
}

bool TakeResumeOffer() {
  if (!offered || stripNotes.resumeFrames <= 0) return false;
  offered = false;
  stripNotes.resumeFrames = 0;
  const ResumeState& s = savedState;
  GoToLine(s.section, s.line, 0);
  TuneTable& t = tuneTable;
  if (t.currentTune != s.tune || t.soundOff != s.soundOff) {
    t.currentTune = s.tune;
    t.soundOff = s.soundOff;
    if (s.soundOff == 1) {
      StopTune();
    } else {
      StartTune(s.tune);
    }
  }
  return true;
}

ResumeState CurrentResumeState() {
  const ReaderState& r = readerState;
  ResumeState s;
  // During a change of section the place is the new section's start.
  s.section = r.transition == 0 ? r.shownSection : r.currentSection;
  // The line at the window's top: the top line while part of it shows, else the next.
  s.line = r.transition == 0 ? std::max(r.lineOffset > 0 ? r.topLine : r.topLine + 1, 1) : 1;
  if (s.section < 1 || s.section > 13) s.section = 1;
  if (s.line > 5000) s.line = 5000;
  s.tune = tuneTable.currentTune;
  s.soundOff = tuneTable.soundOff;
  s.volume = OutputVolume();
  return s;
}

void SaveResumeAtExit() {
  const ResumeState now = CurrentResumeState();
  if (now == writtenState) return;
  const std::string path = StateFilePath();
  if (path.empty()) return;
  // The offer still goes to the place the run started with (the web edition writes
  // while the reader runs, when its page is hidden).
  if (SaveResumeState(path, now)) writtenState = now;
}
