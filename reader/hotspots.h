// The 21 hotspots with their hover glow, the section/tune/sound marks and the
// reader's own pointer sprite.
#pragma once
#include <cstdint>

#include "gfx/sprites.h"

constexpr int32_t kHotspotCount = 21;
constexpr int32_t kFullGlow = 125;
constexpr int32_t kGlowGain = 15;
constexpr int32_t kGlowFade = 2;
constexpr int32_t kHighlightAlpha = 100;

// Rows 1..21 in parallel columns; entry 0 holds nothing.
struct HotspotTable {
  int32_t x[kHotspotCount + 1];
  int32_t y[kHotspotCount + 1];
  int32_t width[kHotspotCount + 1];
  int32_t height[kHotspotCount + 1];
  int32_t glow[kHotspotCount + 1];
  int32_t red[kHotspotCount + 1];
  int32_t green[kHotspotCount + 1];
  int32_t blue[kHotspotCount + 1];
  int32_t hover[kHotspotCount + 1];
};

extern HotspotTable hotspotTable;

// 0 normal, 1 over the scrollable text, 2 over an active element, 3 pulling the text.
constexpr int32_t kPointerNormal = 0;
constexpr int32_t kPointerOverText = 1;
constexpr int32_t kPointerActive = 2;
constexpr int32_t kPointerPulling = 3;

extern int32_t pointerState;
extern int32_t anchorX;
extern int32_t anchorY;
extern int32_t exitRequested;

// Screen colours of the sprites' pixels; 0 is transparent.
extern uint32_t spriteColours[kSpriteCount][kSpriteSize * kSpriteSize];

// Start-up: turn the sprites' colour indices into screen colours, and fill the
// hotspot rows (every glow at full). Both may run again; they start over.
void LoadPointerSprites();
void LoadHotspotRows();

// Back to the state before the first reader frame: rows loaded, pointer state,
// anchor and exit flag cleared.
void ResetPointer();

// Draws a sprite with its top-left pixel at (x, y); never column 0 or row 0.
void DrawSprite(int32_t sprite, int32_t x, int32_t y);
void DrawPointer(int32_t x, int32_t y);

// Hover, glow, pointer-driven scrolling, the pointer sprite and clicks: once per frame.
void PointerStep();
// The marks of the current section, the current tune and the sound-off state.
void DrawHighlights();
