// Where the reader was when the program last ended: section and line, tune, sound
// switch and music volume, kept in a small text file in the user's state folder.
// The file names the issue it belongs to. A file that is damaged, cut short, too
// large, another issue's or not ours is ignored: the program then starts as if it had
// never run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kVolumeSteps = 8;           // volume 1..8; 8 is the music as mixed
constexpr int32_t kStateFileMaxBytes = 1024;  // anything larger is not ours
constexpr const char* kStateFileName = "state";

struct ResumeState {
  int32_t section = 1;  // 1..13
  int32_t line = 1;     // first line fully shown at the top of the window, 1..5000
  int32_t tune = 1;     // 1..4
  int32_t soundOff = 0;
  int32_t volume = kVolumeSteps;
  bool operator==(const ResumeState&) const = default;
};

// The text written to the file, and its reading: false (and `out` untouched)
// unless the text is exactly one well-formed state of this issue (or of the older
// form, which names no issue) with every value in range.
std::string FormatResumeState(const ResumeState& state);
bool ParseResumeState(std::string_view text, ResumeState& out);

// Reads the file at `path`; false when it is missing or not a good state file. Only a
// regular file is read, and opening never waits (a FIFO in its place is ignored).
bool LoadResumeState(const std::string& path, ResumeState& out);
// Writes `state` to `path` atomically (a new temporary file in the same folder, then
// a rename over the old one, which replaces a link rather than following it), creating
// the folder if needed. False on any failure; the old file is then left as it was.
bool SaveResumeState(const std::string& path, const ResumeState& state);
