// The issue's text: every line of the thirteen sections with its ink, the view of
// the section being shown, and the issue's title. Filled once at start-up by
// BuildContent (reader/build_content.h); read-only afterwards except for the view,
// which LoadSection rewrites on every change of section.
#pragma once
#include <cstdint>
#include <string>

#include "content/content_data.h"

constexpr int32_t kLastContentLine = kSectionMaxLines;  // content lines are 0..5000; line 0 is never written
constexpr int32_t kLastSection = kSectionCount;         // sections are 1..13; section 0 is never written

// Line first, section second. A line holds at most 80 single-byte characters in
// code page 437, stored exactly as written; an ink is 0..8 (0 until AssignInks).
struct ContentStore {
  std::string lineText[kLastContentLine + 1][kLastSection + 1];
  int32_t lineInk[kLastContentLine + 1][kLastSection + 1];
};

extern ContentStore contentStore;

// The lines of the section that is shown, 0..5000.
extern std::string viewLines[kLastContentLine + 1];

// The issue's title as the program shows it (the status panel, the intro's
// scroller): kIssueTitle, set at start-up.
extern std::string issueTitle;

// The status panel's name of each section (1..13): kSectionTitles, or the titles a
// preview read (reader/preview.h).
extern const char* const* sectionTitles;

// Turns each colour tag line of sections 1..13 into an empty line and gives every
// line from 1 up to the section's "<END>" the ink in force there.
void AssignInks();

// The same for one section of any store.
void AssignSectionInks(ContentStore& store, int32_t section);

// The line number of a section's first "<END>" (its length), or 1 if it has none.
int32_t SectionEndLine(int32_t section);

// Copies a section (0..13) into viewLines and sets readerState's lineCount (the
// index of its first "<END>", or 1 if it has none), topLine 1 and lineOffset 1.
void LoadSection(int32_t section);
