// Moving through the text: keys, wheel, scrollbar, grab-and-pull, the short-section
// pin and the animated change of section. Everything here writes readerState.
#pragma once
#include <cstdint>

#include "reader/reader_state.h"

constexpr int32_t kThumbX = 765;
constexpr int32_t kThumbWidth = 13;   // BlendRect width: 14 pixels drawn
constexpr int32_t kThumbHeight = 30;  // BlendRect height: 31 pixels drawn
constexpr int32_t kTrackTop = 126;
// How far the thumb moves from the top of the text to its end.
constexpr int32_t kThumbTravel = kTextWindow.height + 8;
// The scrollbar's click zone, all bounds strict.
constexpr int32_t kZoneLeft = kThumbX;
constexpr int32_t kZoneRight = kThumbX + kThumbWidth;
constexpr int32_t kZoneTop = kTrackTop;
constexpr int32_t kZoneBottom = kTextWindow.height + 156;
static_assert(kThumbTravel == 394 && kZoneRight == 778 && kZoneBottom == 542);
constexpr int32_t kPullDistancePerLine = 50;
constexpr int32_t kWheelLines = 3;
constexpr int32_t kScrollStep = 3;
constexpr int32_t kTransitionStep = 8;
constexpr int32_t kTickerSpeedLimit = 5;

// One 3-pixel step towards the start / the end of the text.
void ScrollStepUp();
void ScrollStepDown();

// Up and down arrows (blocked during a section change) and the ticker-speed keys.
void HandleScrollKeys();
// Page Up / Page Down, Home / End, Tab / Shift+Tab.
void HandleExtraKeys();

// The thumb's distance below the track top; only meaningful when lineCount > 33.
int32_t ThumbOffset();
void DrawScrollThumb(int32_t alpha, int32_t red, int32_t green, int32_t blue);

// Pointer-driven scrolling, called by PointerStep with the anchor (px, py), the live
// row ly and the left button.
// Grab-and-pull: the text moves one line per 50 pixels between the anchor and the
// live row, every frame the button is held over the scrollable text.
constexpr int32_t kTextUntouched = 0;    // the anchor is not over scrollable text
constexpr int32_t kTextUnderPointer = 1;  // over it, button up
constexpr int32_t kTextPulled = 2;        // over it, button down: the text moved
int32_t HandleTextDrag(int32_t px, int32_t py, int32_t ly, int32_t button);
// The scrollbar's zone and thumb drag; true while the pointer works the scrollbar.
bool HandleScrollbar(int32_t px, int32_t py, int32_t button);
void HandleWheel();
// Moves the text by `pixels` (above zero towards its end), as a finger pulls it,
// within its range; nothing while a section changes or the text is short.
void ScrollByPixels(int32_t pixels);
void PinShortSection();

void StartSectionTransition(int32_t section);
void StepSectionTransition();
