// Screen buffers: 800 x 600 pixels of 0x00RRGGBB, row 0 at the top.
#pragma once
#include <cstdint>

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;

struct ScreenBuffer {
  uint32_t pixel[kScreenPixels];
};

// The three buffers of the whole run, all black at start.
extern ScreenBuffer introScreen;
extern ScreenBuffer readerScreen;
extern ScreenBuffer background;

constexpr uint32_t PackColour(int32_t red, int32_t green, int32_t blue) {
  return (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

inline uint32_t& PixelAt(ScreenBuffer& screen, int32_t x, int32_t y) {
  return screen.pixel[y * kScreenWidth + x];
}
