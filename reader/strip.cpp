#include "reader/strip.h"

#include <algorithm>

#include "content/reader_words.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "platform/audio_output.h"

StripNotes stripNotes;

namespace {
constexpr int32_t kStripBottom = kStripY + kGlyphHeight - 1;
constexpr char kFullCell = char(219);   // █
constexpr char kEmptyCell = char(176);  // ░
}  // namespace

void DrawStrip(const StripPiece* pieces, int32_t count) {
  for (int32_t y = kStripY; y <= kStripBottom; ++y)
    std::fill_n(&readerScreen.pixel[y * kScreenWidth + kStripLeft], kStripRight - kStripLeft + 1, 0u);
  int32_t x = kStripTextX;
  for (int32_t i = 0; i < count; ++i) {
    DrawText(x, kStripY, pieces[i].text, kStripLeft, kStripRight, kStripY, kStripBottom, pieces[i].ink);
    x += kGlyphWidth * int32_t(pieces[i].text.size());
  }
}

void ShowStripMessage(std::string text) {
  stripNotes.message = std::move(text);
  stripNotes.messageFrames = kVolumeNoteFrames;
}

void DrawStripNotes() {
  StripNotes& n = stripNotes;
  if (n.volumeFrames > 0) {
    const int32_t step = OutputVolume();
    std::string bar;
    for (int32_t i = 1; i <= kOutputVolumeSteps; ++i) bar += i <= step ? kFullCell : kEmptyCell;
    const std::string figure = " " + std::to_string(step) + "/" + std::to_string(kOutputVolumeSteps);
    const StripPiece pieces[] = {{kVolumeLabel, 6}, {bar, 3}, {figure, 1}};
    DrawStrip(pieces, 3);
  } else if (n.messageFrames > 0) {
    const StripPiece pieces[] = {{n.message, 8}};
    DrawStrip(pieces, 1);
  } else if (n.resumeFrames > 0) {
    const StripPiece pieces[] = {{n.resumeOffer, 6}};
    DrawStrip(pieces, 1);
  }
  n.volumeFrames = std::max(n.volumeFrames - 1, 0);
  n.messageFrames = std::max(n.messageFrames - 1, 0);
  n.resumeFrames = std::max(n.resumeFrames - 1, 0);
}

void ResetStripNotes() { stripNotes = StripNotes{}; }
