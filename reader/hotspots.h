// The 21 hotspots with their hover glow, the section/tune/sound marks, and the
// frame's pointer work: hover, clicks, and handing the pointer to the scrolling.
#pragma once
#include <cstdint>

#include "reader/reader_state.h"

constexpr int32_t kHotspotCount = 21;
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

// The rows: 1..10 the section buttons of sections 1..10, then these.
constexpr int32_t kLastButtonSection = 10;
constexpr int32_t kSoundRow = 11;
constexpr int32_t kExitRow = 12;
constexpr int32_t kScrollUpRow = 13;
constexpr int32_t kScrollDownRow = 14;
constexpr int32_t kFirstTuneRow = 15;  // 15..18 choose tunes 1..4
constexpr int32_t kSection11Row = 19;
constexpr int32_t kSection12Row = 20;
constexpr int32_t kSection13Row = 21;

extern HotspotTable hotspotTable;
extern int32_t exitRequested;

// Start-up: fills the hotspot rows (every glow at full). May run again; it starts over.
void LoadHotspotRows();

// Back to the state before the first reader frame: rows loaded, exit flag cleared.
void ResetHotspots();

// Hover, glow, pointer-driven scrolling, the pointer sprite and clicks: once per frame.
void PointerStep();
// The marks of the current section, the current tune and the sound-off state.
void DrawHighlights();
