// The reader's own pointer: the point it is taken to be at (the anchor), the
// look it has this frame, and the sprites it is drawn with.
#pragma once
#include <cstdint>

#include "gfx/sprites.h"

// What the pointer shows: 0 normal, 1 over the scrollable text, 2 over an active
// element, 3 pulling the text.
constexpr int32_t kPointerNormal = 0;
constexpr int32_t kPointerOverText = 1;
constexpr int32_t kPointerActive = 2;
constexpr int32_t kPointerPulling = 3;

extern int32_t pointerState;
// While true the pointer is not drawn (a finger, not a mouse, works the screen).
extern bool pointerHidden;
extern int32_t anchorX;
extern int32_t anchorY;

// Screen colours of the sprites' pixels; 0 is transparent.
extern uint32_t spriteColours[kSpriteCount][kSpriteSize * kSpriteSize];

// Start-up: turns the sprites' colour indices into screen colours. May run again.
void LoadPointerSprites();

// Back to the state before the first reader frame: normal look, anchor at 0, 0.
void ResetPointer();

// The start of a frame's pointer work: the anchor follows the live position
// (x, y), except while the text is pulled with the button held, when it stays at
// the grab point; the look goes back to normal.
void TrackPointer(int32_t x, int32_t y, int32_t button);

// Draws a sprite with its top-left pixel at (x, y); never column 0 or row 0.
void DrawSprite(int32_t sprite, int32_t x, int32_t y);
// Draws the sprite of the pointer's current look, unless the pointer is hidden.
void DrawPointer(int32_t x, int32_t y);
