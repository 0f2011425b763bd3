#include "reader/hotspots.h"

#include <algorithm>

#include "platform/platform.h"
#include "gfx/blend.h"
#include "gfx/high_contrast.h"
#include "gfx/screen.h"
#include "music/tune_table.h"
#include "reader/pointer.h"
#include "reader/reader_state.h"
#include "reader/scroll.h"

HotspotTable hotspotTable;
int32_t exitRequested = 0;

namespace {

struct HotspotRow {
  int32_t x, y, width, height, red, green, blue;
};

// Rows 1..21: ten section buttons, sound, exit, the scrollbar's two arrows, four
// tune buttons, then the buttons of sections 11, 12 and 13.
constexpr HotspotRow kHotspotRows[kHotspotCount + 1] = {
    {0, 0, 0, 0, 0, 0, 0},
    {72, 58, 169, 17, 140, 140, 255},    // section 1
    {72, 77, 169, 17, 140, 140, 255},    // section 2
    {72, 97, 169, 17, 140, 140, 255},    // section 3
    {72, 116, 169, 17, 140, 140, 255},   // section 4
    {72, 136, 169, 17, 140, 140, 255},   // section 5
    {539, 58, 169, 17, 140, 140, 255},   // section 6
    {539, 77, 169, 17, 140, 140, 255},   // section 7
    {539, 96, 169, 17, 140, 140, 255},   // section 8
    {539, 115, 169, 17, 140, 140, 255},  // section 9
    {539, 135, 169, 17, 140, 140, 255},  // section 10
    {730, 61, 21, 14, 255, 100, 70},     // sound on/off
    {28, 60, 21, 14, 255, 100, 70},      // exit
    {764, 107, 16, 15, 140, 140, 255},   // scroll up
    {764, 554, 16, 15, 140, 140, 255},   // scroll down
    {339, 17, 21, 15, 200, 200, 255},    // tune 1
    {364, 17, 21, 15, 200, 200, 255},    // tune 2
    {389, 17, 21, 15, 200, 200, 255},    // tune 3
    {414, 17, 21, 15, 200, 200, 255},    // tune 4
    {351, 1, 0, 0, 140, 140, 255},       // section 11: a single pixel
    {695, 45, 28, 11, 140, 140, 255},    // section 12
    {57, 45, 34, 11, 140, 140, 255},     // section 13
};

// The rows that choose sections 11..13.
constexpr int32_t kLateSectionRows[3][2] = {{kSection11Row, 11}, {kSection12Row, 12}, {kSection13Row, 13}};
constexpr int32_t kThumbFade = 5;

void BlendRow(int32_t i, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  const HotspotTable& t = hotspotTable;
  BlendRect(t.x[i], t.y[i], t.width[i], t.height[i], alpha, red, green, blue);
}

// A glow or a mark: translucent as always, or a ring in the high-contrast set.
void MarkRow(int32_t i, int32_t alpha, int32_t red, int32_t green, int32_t blue, const uint8_t (&ring)[3]) {
  if (highContrast == 0) {
    BlendRow(i, alpha, red, green, blue);
    return;
  }
  const HotspotTable& t = hotspotTable;
  DrawRing(t.x[i], t.y[i], t.width[i], t.height[i], ring);
}

void ClickSection(int32_t row, int32_t section) {
  if (hotspotTable.hover[row] == 1 && section != readerState.currentSection && readerState.transition == 0)
    StartSectionTransition(section);
}

}  // namespace

void LoadHotspotRows() {
  HotspotTable& t = hotspotTable;
  for (int32_t i = 0; i <= kHotspotCount; ++i) {
    const HotspotRow& row = kHotspotRows[i];
    t.x[i] = row.x;
    t.y[i] = row.y;
    t.width[i] = row.width;
    t.height[i] = row.height;
    t.red[i] = row.red;
    t.green[i] = row.green;
    t.blue[i] = row.blue;
    t.glow[i] = i == 0 ? 0 : kFullGlow;
    t.hover[i] = 0;
  }
}

void ResetHotspots() {
  LoadHotspotRows();
  exitRequested = 0;
}

void PointerStep() {
  HotspotTable& t = hotspotTable;
  ReaderState& s = readerState;
  const int32_t lx = PointerX();
  const int32_t ly = PointerY();
  const int32_t button = LeftButton();
  TrackPointer(lx, ly, button);
  if (s.thumbDragging == 0) {
    s.thumbGlow = std::max(s.thumbGlow - kThumbFade, 0);
    for (int32_t i = 1; i <= kHotspotCount; ++i) {
      t.hover[i] = 0;
      if (t.glow[i] > 0) t.glow[i] -= kGlowFade;
      if (t.glow[i] < 0) t.glow[i] = 0;
      if (t.x[i] <= anchorX && anchorX <= t.x[i] + t.width[i] && t.y[i] <= anchorY && anchorY <= t.y[i] + t.height[i]) {
        t.hover[i] = 1;
        t.glow[i] = std::min(t.glow[i] + kGlowGain, kFullGlow);
        pointerState = kPointerActive;
      }
    }
    for (int32_t i = 1; i <= kHotspotCount; ++i)
      if (t.glow[i] > 0) MarkRow(i, t.glow[i], t.red[i], t.green[i], t.blue[i], kHoverRing);
    const int32_t grip = HandleTextDrag(anchorX, anchorY, ly, button);
    if (grip == kTextUnderPointer) pointerState = kPointerOverText;
    if (grip == kTextPulled) {
      pointerState = kPointerPulling;
      DrawSprite(kPullSprite, lx, ly);
    }
  }
  if (HandleScrollbar(anchorX, anchorY, button)) pointerState = kPointerActive;
  if (t.hover[kScrollDownRow] == 1 && button != 0) ScrollStepDown();
  if (t.hover[kScrollUpRow] == 1 && button != 0) ScrollStepUp();
  DrawScrollThumb(s.thumbGlow, 200, 100, 100);
  DrawPointer(anchorX, anchorY);
  if (button != 0) {
    for (int32_t i = 1; i <= kLastButtonSection; ++i) ClickSection(i, i);
    for (const auto& late : kLateSectionRows) ClickSection(late[0], late[1]);
    if (t.hover[kSoundRow] == 1) ToggleSound();
    if (t.hover[kExitRow] == 1) exitRequested = 1;
    for (int32_t i = kFirstTuneRow; i < kFirstTuneRow + kTuneCount; ++i)
      if (t.hover[i] == 1) SelectTune(i - kFirstTuneRow + 1);
  }
  StepClickLock();
  HandleWheel();
  PinShortSection();
}

void DrawHighlights() {
  const int32_t section = readerState.currentSection;
  for (int32_t i = 1; i <= kLastButtonSection; ++i)
    if (section == i) MarkRow(i, kHighlightAlpha, 120, 40, 40, kMarkRing);
  if (tuneTable.soundOff == 1) MarkRow(kSoundRow, kHighlightAlpha, 190, 60, 60, kMarkRing);
  if (section == 11) MarkRow(kSection11Row, kHighlightAlpha, 190, 60, 60, kMarkRing);
  if (section == 12) MarkRow(kSection12Row, kHighlightAlpha, 190, 60, 60, kMarkRing);
  for (int32_t tune = 1; tune <= kTuneCount; ++tune)
    if (tuneTable.currentTune == tune) MarkRow(tune + kFirstTuneRow - 1, kHighlightAlpha, 170, 60, 60, kMarkRing);
}
