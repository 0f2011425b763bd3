#include "reader/scroll.h"

#include <algorithm>

#include "platform/platform.h"
#include "gfx/blend.h"
#include "gfx/rounding.h"
#include "gfx/screen.h"
#include "reader/content.h"
#include "reader/reader_state.h"

namespace {


int32_t LastTopLine() { return readerState.lineCount - kWindowLines; }
bool Scrollable() { return readerState.lineCount > kWindowLines; }

// Holds a top line (possibly far out of range) to 0 .. the last top line. A short
// section has no valid range; it ends at 0 there.
int32_t ClampedTopLine(int64_t line) {
  if (line > LastTopLine()) line = LastTopLine();
  if (line < 0) line = 0;
  return int32_t(line);
}

void BlackRow(int32_t row) {
  const TextWindow& w = readerState.textWindow;
  std::fill_n(&readerScreen.pixel[row * kScreenWidth + w.x], w.width + 1, 0u);
}

}  // namespace

void ScrollStepUp() {
  ReaderState& s = readerState;
  if (s.topLine > 0) s.lineOffset += kScrollStep;
  if (s.lineOffset > kLineHeight) {
    s.lineOffset -= kLineHeight;
    if (s.topLine > 0) s.topLine -= 1;
  }
}

void ScrollStepDown() {
  ReaderState& s = readerState;
  if (s.topLine < LastTopLine()) s.lineOffset -= kScrollStep;
  if (s.lineOffset < -kLineHeight) {
    s.lineOffset += kLineHeight;
    s.topLine += 1;
  }
}

void HandleScrollKeys() {
  ReaderState& s = readerState;
  // Every key is read once a frame, also while a section change blocks the arrows.
  const bool up = GetAsyncKeyState(kKeyUp) != 0;
  const bool down = GetAsyncKeyState(kKeyDown) != 0;
  const bool left = GetAsyncKeyState(kKeyLeft) != 0;
  const bool right = GetAsyncKeyState(kKeyRight) != 0;
  if (s.transition == 0 && up) ScrollStepUp();
  if (s.transition == 0 && down) ScrollStepDown();
  // The ticker keys count once per press, however long they are held.
  if (s.tickerKeyLatch == 1 && !left) s.tickerKeyLatch = 0;
  if (s.tickerKeyLatch == 2 && !right) s.tickerKeyLatch = 0;
  if (left && s.tickerKeyLatch != 1) {
    s.tickerSpeed = std::max(s.tickerSpeed - 1, -kTickerSpeedLimit);
    s.tickerKeyLatch = 1;
  }
  if (right && s.tickerKeyLatch != 2) {
    s.tickerSpeed = std::min(s.tickerSpeed + 1, kTickerSpeedLimit);
    s.tickerKeyLatch = 2;
  }
}

void HandleExtraKeys() {
  ReaderState& s = readerState;
  // One move per press: only the "pressed since the last reading" bit counts.
  const bool pageUp = (GetAsyncKeyState(kKeyPageUp) & kKeyPressedBit) != 0;
  const bool pageDown = (GetAsyncKeyState(kKeyPageDown) & kKeyPressedBit) != 0;
  const bool home = (GetAsyncKeyState(kKeyHome) & kKeyPressedBit) != 0;
  const bool end = (GetAsyncKeyState(kKeyEnd) & kKeyPressedBit) != 0;
  const bool tab = (GetAsyncKeyState(kKeyTab) & kKeyPressedBit) != 0;
  const bool shift = (GetAsyncKeyState(kKeyShift) & kKeyDownBit) != 0;
  // Like clicks, these keys wait while a section changes or the thumb is dragged: a
  // new section would otherwise open at the dragged line.
  if (s.transition != 0 || s.thumbDragging != 0) return;
  if (Scrollable()) {
    if (pageUp) s.topLine = ClampedTopLine(int64_t(s.topLine) - kWindowLines);
    if (pageDown) s.topLine = ClampedTopLine(int64_t(s.topLine) + kWindowLines);
    if (home) s.topLine = 0;
    if (end) s.topLine = LastTopLine();
  }
  if (tab) {
    const int32_t next = shift ? (s.currentSection + kSectionCount - 2) % kSectionCount + 1
                               : s.currentSection % kSectionCount + 1;
    StartSectionTransition(next);
  }
}

int32_t ThumbOffset() {
  return Nearest(double(kThumbTravel) / double(readerState.lineCount - kWindowLines) * double(readerState.topLine));
}

void DrawScrollThumb(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  if (!Scrollable()) return;
  BlendRect(kThumbX, kTrackTop + ThumbOffset(), kThumbWidth, kThumbHeight, alpha, red, green, blue);
}

int32_t HandleTextDrag(int32_t px, int32_t py, int32_t ly, int32_t button) {
  ReaderState& s = readerState;
  const TextWindow& w = s.textWindow;
  if (!(Scrollable() && s.transition == 0 && w.x <= px && px <= w.x + w.width && w.y <= py && py <= w.y + w.height))
    return kTextUntouched;
  if (button == 0) return kTextUnderPointer;
  // One line per 50 pixels away from the grab point, every frame.
  s.topLine -= Nearest(double(py - ly) / double(kPullDistancePerLine));
  if (s.topLine < 0) {
    s.topLine = 0;
    s.lineOffset = 0;
  }
  if (s.topLine > LastTopLine()) {
    s.topLine = LastTopLine();
    s.lineOffset = 0;
  }
  return kTextPulled;
}

void ScrollByPixels(int32_t pixels) {
  ReaderState& s = readerState;
  if (pixels == 0 || !Scrollable() || s.transition != 0) return;
  // The text's position in pixels: line topLine's top lies lineOffset rows below the
  // window's top line slot.
  const int64_t last = int64_t(LastTopLine()) * kLineHeight;
  const int64_t at = std::clamp(int64_t(s.topLine) * kLineHeight - s.lineOffset + pixels, int64_t(0), last);
  s.topLine = int32_t((at + kLineHeight - 1) / kLineHeight);
  s.lineOffset = int32_t(int64_t(s.topLine) * kLineHeight - at);
}

bool HandleScrollbar(int32_t px, int32_t py, int32_t button) {
  ReaderState& s = readerState;
  if (button == 0) s.thumbDragging = 0;
  const bool inZone = kZoneLeft < px && px < kZoneRight && kZoneTop < py && py < kZoneBottom;
  if (!((Scrollable() && s.transition == 0 && inZone) || s.thumbDragging == 1)) return false;
  s.thumbGlow = std::min(s.thumbGlow + 10, kFullGlow);
  if (button != 0) {
    s.thumbDragging = 1;
    s.lineOffset = 0;
    s.topLine = ClampedTopLine(Nearest(double(py - kTrackTop) * double(s.lineCount - kWindowLines) /
                                       double(kThumbTravel)));
  }
  return true;
}

void HandleWheel() {
  ReaderState& s = readerState;
  const uint32_t counter = uint32_t(WheelCounter());
  // Notches are counted modulo 2^32; the difference is taken as a signed number.
  auto apply = [&] {
    const int32_t lines = int32_t(uint32_t(kWheelLines) * (counter - s.wheelSeen));
    s.topLine = ClampedTopLine(int64_t(s.topLine) - lines);
    s.wheelSeen = counter;
  };
  // On a short section a change upwards of the counter waits for a long one.
  if (Scrollable() && counter > s.wheelSeen) apply();
  if (counter < s.wheelSeen) apply();
}

void PinShortSection() {
  if (Scrollable()) return;
  readerState.topLine = 0;
  readerState.lineOffset = 0;
}

void StartSectionTransition(int32_t section) {
  readerState.currentSection = section;
  readerState.transition = 1;
  readerState.transitionExtent = 1;
}

void StepSectionTransition() {
  ReaderState& s = readerState;
  const TextWindow& w = s.textWindow;
  // Even rows close from the top down, odd rows from the bottom up.
  for (int32_t k = 0; 2 * k <= s.transitionExtent; ++k) {
    BlackRow(w.y + 2 * k);
    BlackRow(w.y + w.height + 1 - 2 * k);
  }
  if (s.transition == 2) {
    s.transitionExtent -= kTransitionStep;
    if (s.transitionExtent <= 0) s.transition = 0;
  }
  if (s.transition == 1) {
    s.transitionExtent += kTransitionStep;
    if (s.transitionExtent > w.height) {
      s.transition = 2;
      s.transitionExtent = w.height;
      LoadSection(s.currentSection);
      s.shownSection = s.currentSection;
    }
  }
}
