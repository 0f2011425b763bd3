// Search (/ or Ctrl+F): a line over the ticker strip, the query matched against
// all thirteen sections as it is typed, ignoring case; jumps to hits through the
// usual section change, and marks every hit in the window.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kSearchMarkAlpha = 72;
constexpr int32_t kHighContrastMarkAlpha = 36;  // keeps every high-contrast ink at 7:1 under a mark
constexpr int32_t kSearchMark[3] = {255, 190, 0};  // amber, between the inks' yellow and red
constexpr int32_t kHitContextLines = 4;            // lines above a hit when it is brought into view
constexpr int32_t kSearchNoteFrames = 120;
constexpr int32_t kMaxQueryBytes = 40;

struct SearchHit {
  int32_t section;
  int32_t line;
  int32_t column;  // 0-based character
  bool operator==(const SearchHit&) const = default;
};

enum SearchMode : int32_t { kSearchClosed, kSearchTyping, kSearchBrowsing };

struct SearchState {
  int32_t mode = kSearchClosed;
  std::string query;  // code page 437
  std::vector<SearchHit> hits;
  int32_t current = -1;  // index of the hit gone to last, -1 none yet
  std::string note;      // the short note after the query
  int32_t noteFrames = 0;
};

extern SearchState searchState;

// Every place where the query occurs, ignoring case, in sections 1..13 (lines 1 up
// to each section's "<END>"; bar tags are not text), in reading order.
std::vector<SearchHit> FindHits(std::string_view query);
// Lower case of a code-page-437 byte (ASCII and the accented letters it pairs).
unsigned char FoldCase(unsigned char c);

void OpenSearch();
void CloseSearch();
bool SearchOpen();
// Typed characters (UTF-8), a deleted character, Enter, next and previous.
void SearchType(std::string_view utf8);
void SearchBackspace();
void SearchEnter();
void SearchStep(int32_t direction);  // +1 next hit, -1 previous

// Brings a line of a section into view: at once when it is shown, otherwise
// through the usual section change, with the line placed once it is loaded. The
// line stands `above` lines below the window's first whole line where the
// section allows (a hit gets kHitContextLines, so it stands in the upper third).
void GoToLine(int32_t section, int32_t line, int32_t above);
// Places a line waiting for its section; once per frame, before the text is drawn.
void StepPendingLine();
void ResetSearch();

// The marks over every hit in the text window; after the text, under the mask.
void DrawSearchMarks();
// The search line over the ticker strip.
void DrawSearchLine();
