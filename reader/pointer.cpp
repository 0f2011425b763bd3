#include "reader/pointer.h"

#include <algorithm>

#include "gfx/screen.h"

int32_t pointerState = kPointerNormal;
bool pointerHidden = false;
int32_t anchorX = 0;
int32_t anchorY = 0;
uint32_t spriteColours[kSpriteCount][kSpriteSize * kSpriteSize];

void LoadPointerSprites() {
  for (int32_t s = 0; s < kSpriteCount; ++s)
    for (int32_t p = 0; p < kSpriteSize * kSpriteSize; ++p) spriteColours[s][p] = kSpriteColours[s][kSpritePixels[s][p] & 3];
}

void ResetPointer() {
  pointerState = kPointerNormal;
  pointerHidden = false;
  anchorX = 0;
  anchorY = 0;
}

void TrackPointer(int32_t x, int32_t y, int32_t button) {
  if (!(pointerState == kPointerPulling && button != 0)) {
    anchorX = x;
    anchorY = y;
  }
  pointerState = kPointerNormal;
}

void DrawSprite(int32_t sprite, int32_t x, int32_t y) {
  const uint32_t* pixels = spriteColours[sprite];
  for (int32_t r = 0; r < kSpriteSize; ++r) {
    const int32_t sy = y + r;
    if (sy < 1 || sy > kScreenHeight - 1) continue;
    for (int32_t c = 0; c < kSpriteSize; ++c) {
      const uint32_t colour = pixels[r * kSpriteSize + c];
      const int32_t sx = x + c;
      if (colour != 0 && sx >= 1 && sx <= kScreenWidth - 1) PixelAt(readerScreen, sx, sy) = colour;
    }
  }
}

void DrawPointer(int32_t x, int32_t y) {
  if (pointerHidden) return;
  static constexpr int32_t kSpriteOfState[4] = {kArrowSprite, kScrollSprite, kActiveSprite, kGrabSprite};
  DrawSprite(kSpriteOfState[std::clamp(pointerState, kPointerNormal, kPointerPulling)], x, y);
}
