// Words drawn over the ticker strip at the bottom of the screen: the search line,
// the volume for two seconds after it changes, and the resume offer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kStripY = 569;  // the ticker's row
constexpr int32_t kStripLeft = 24;
constexpr int32_t kStripRight = 753;
constexpr int32_t kStripTextX = 29;
constexpr int32_t kFramesPerSecond = 60;
constexpr int32_t kVolumeNoteFrames = 2 * kFramesPerSecond;
constexpr int32_t kResumeOfferFrames = 10 * kFramesPerSecond;

struct StripNotes {
  int32_t volumeFrames = 0;  // frames left to show the volume
  std::string message;       // a short message (calm mode switched)
  int32_t messageFrames = 0;
  std::string resumeOffer;   // "Backspace: back to ..., line N"
  int32_t resumeFrames = 0;  // frames left to offer it; 0: not offered (any more)
};

extern StripNotes stripNotes;

// Blacks out the strip and draws pieces of text one after another from the left,
// each in its ink (1..8).
struct StripPiece {
  std::string_view text;
  int32_t ink;
};
void DrawStrip(const StripPiece* pieces, int32_t count);

void ShowStripMessage(std::string text);
// The volume bar (eight cells, filled up to the step), the message or the resume
// offer, whichever is due, over the ticker; counts their frames down.
void DrawStripNotes();
void ResetStripNotes();
