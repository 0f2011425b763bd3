// The built-in text. tools/contentc generates the definitions from the
// files under content/ at build time; content/README.md describes those files.
#pragma once
#include <cstdint>

constexpr int32_t kContentSections = 13;

// kSectionLines[s][i] is content line i + 1 of section s (1..13) in code page 437,
// for i from 0 to kSectionLineCount[s] - 1; the last of them is the "<END>" line.
// Entry 0 of both tables holds nothing.
extern const char* const* const kSectionLines[kContentSections + 1];
extern const int32_t kSectionLineCount[kContentSections + 1];

// The ticker message (plain ASCII with its colour codes), appended to the 101
// leading spaces of the ticker text.
extern const char* const kTickerMessage;

// The intro scroller's two content lines, as written: the editors' dedication and
// the credits.
extern const char* const kScrollerDedication;
extern const char* const kScrollerCredits;
