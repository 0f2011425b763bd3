// Calm mode (--calm, or the C key): for readers who get motion sickness or read
// through a screen magnifier. The rainbow rules stand still, a section change
// happens at once, and the ticker stands until an arrow key starts it.
#pragma once
#include <cstdint>

extern int32_t calmMode;  // 0 off (the magazine as it always was), 1 on

// Switches calm mode; switching it on stops the ticker, switching it off lets a
// stopped ticker run again at its usual speed.
void SetCalmMode(int32_t on);

// How far the rainbow moves this frame.
int32_t RainbowDrift();

// In calm mode a section change that has begun is finished in this frame: the
// new section is loaded and shown at once. Call before the text is drawn.
void SettleSectionChange();
