// The high-contrast ink set (--high-contrast, or the K key): every ink the reader
// draws stands at least 7:1 against the background it is drawn on (the WCAG AAA
// level for text), the hover glows and marks included.
#pragma once
#include <cstdint>

#include "gfx/font.h"

constexpr double kHighContrastMinimum = 7.0;

extern int32_t highContrast;  // 0: the usual inks; 1: the high-contrast set

// The colour of each tint's strokes in the high-contrast set, (red, green, blue);
// tints 1..8 are drawn on black cells, 9 and 10 over the status panel's blue.
constexpr uint8_t kHighContrastInks[kInkTints][3] = {
    {0, 0, 0},       {255, 255, 255}, {255, 150, 150}, {120, 255, 120}, {170, 180, 255}, {200, 200, 200},
    {255, 255, 100}, {255, 150, 255}, {100, 255, 255}, {255, 225, 140}, {255, 255, 160},
};
// Rings drawn instead of the translucent glows and marks: a ring in the colour
// between two black rings, so it stands against black whatever is under it.
constexpr uint8_t kHoverRing[3] = {255, 255, 0};
constexpr uint8_t kMarkRing[3] = {255, 140, 140};

// Glyph pixels in the high-contrast set: the anti-aliasing edges (entries 2 and 6)
// become black, every other non-background entry takes the full ink.
bool HighContrastStroke(int32_t entry);

// Switches the set; the usual inks come back through PrepareFont.
void SetHighContrast(int32_t on);

// WCAG relative luminance of a 0x00RRGGBB pixel, and the contrast ratio of two.
double RelativeLuminance(uint32_t pixel);
double ContrastRatio(uint32_t a, uint32_t b);

// Draws the three rings (black, colour, black) on the border of the rectangle
// x..x+width, y..y+height and just outside and inside it, clipped to the screen.
void DrawRing(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t (&colour)[3]);
