// The issue's built-in text. tools/contentc generates the definitions from the
// issue's texts (issues/NN/) and the engine's words (content/reader.txt) at build
// time; docs/writing-an-issue.md describes those files.
// The sizes here are the content's rules: contentc checks the files against them.
#pragma once
#include <cstdint>

constexpr int32_t kSectionCount = 13;
constexpr int32_t kTuneCount = 4;
constexpr int32_t kSectionMaxLines = 5000;  // a section's lines, its "<END>" line included
constexpr int32_t kLineMaxChars = 80;       // 80 characters fill the text window edge to edge

// kSectionLines[s][i] is content line i + 1 of section s (1..13) in code page 437,
// for i from 0 to kSectionLineCount[s] - 1; the last of them is the "<END>" line.
// Entry 0 of both tables holds nothing.
extern const char* const* const kSectionLines[kSectionCount + 1];
extern const int32_t kSectionLineCount[kSectionCount + 1];

// The ticker message (plain ASCII with its colour codes), appended to the 101
// leading spaces of the ticker text.
extern const char* const kTickerMessage;

// The intro scroller's two content lines, as written: the editors' dedication and
// the credits.
extern const char* const kScrollerDedication;
extern const char* const kScrollerCredits;

// The titles (the issue's titles.txt), in code page 437: the issue's, each section's
// (1..13) and each tune's with its composer (1..4). Entry 0 of the tables is "".
extern const char* const kIssueTitle;
extern const char* const kSectionTitles[kSectionCount + 1];
extern const char* const kTuneTitles[kTuneCount + 1];
extern const char* const kTuneComposers[kTuneCount + 1];

// The reader's keyboard additions (content/reader.txt), in code page 437: the key
// list the help overlay shows, and the words of the search line, the volume, the
// resume offer and calm mode, each named below.
constexpr int32_t kHelpMaxLines = 30;  // the text window holds 32 lines
extern const char* const kHelpLines[];
extern const int32_t kHelpLineCount;

enum ReaderWord : int32_t {
  kWordSearchPrompt,
  kWordSearchNoMatch,
  kWordSearchOneHit,
  kWordSearchHits,
  kWordSearchHit,
  kWordSearchOf,
  kWordSearchWrappedToStart,
  kWordSearchWrappedToEnd,
  kWordSearchKeys,
  kWordVolume,
  kWordResumeOffer,
  kWordResumeLine,
  kWordCalmOn,
  kWordCalmOff,
  kReaderWordCount
};
// The name of each word in content/reader.txt.
inline constexpr const char* kReaderWordNames[kReaderWordCount] = {
    "search-prompt", "search-no-match", "search-one-hit",   "search-hits",  "search-hit",
    "search-of",     "search-wrapped-to-start", "search-wrapped-to-end", "search-keys",
    "volume",        "resume-offer",    "resume-line",      "calm-on",      "calm-off",
};
extern const char* const kReaderWords[kReaderWordCount];
