#include "gfx/background.h"

#include <cstring>
#include <vector>

#include "gfx/screen.h"

void DecodeBackground(const unsigned char* bmp) {
  // First pass: walk the pixel data backwards from its last pixel, which leaves the
  // picture turned by half a turn (the file stores the bottom row first).
  std::vector<uint32_t> turned(kScreenPixels);
  const unsigned char* last = bmp + kBackgroundPixelOffset + (kScreenPixels - 1) * 3;
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    const unsigned char* p = last - i * 3;
    turned[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
  }
  // Second pass: mirror each row left to right.
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    const uint32_t* source = &turned[y * kScreenWidth];
    uint32_t* target = &background.pixel[y * kScreenWidth];
    for (int32_t x = 0; x < kScreenWidth; ++x) target[x] = source[kScreenWidth - 1 - x];
  }
}

void CopyBackground() {
  std::memcpy(readerScreen.pixel, background.pixel, sizeof(readerScreen.pixel));
}
