#include "gfx/high_contrast.h"

#include <cmath>

#include "gfx/screen.h"

int32_t highContrast = 0;

namespace {

constexpr int32_t kDarkEdge = 2;
constexpr int32_t kWarmEdge = 6;
constexpr int32_t kUsedEntries = 8;

double Linear(int32_t channel) {
  const double v = channel / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void RingPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  PixelAt(readerScreen, x, y) = colour;
}

void Ring(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  if (left > right || top > bottom) return;
  for (int32_t x = left; x <= right; ++x) {
    RingPixel(x, top, colour);
    RingPixel(x, bottom, colour);
  }
  for (int32_t y = top; y <= bottom; ++y) {
    RingPixel(left, y, colour);
    RingPixel(right, y, colour);
  }
}

}  // namespace

bool HighContrastStroke(int32_t entry) {
  return entry > 0 && entry < kUsedEntries && entry != kDarkEdge && entry != kWarmEdge;
}

void SetHighContrast(int32_t on) {
  highContrast = on != 0 ? 1 : 0;
  PrepareFont();
  if (highContrast == 0) return;
  for (int32_t t = 1; t < kInkTints; ++t) {
    uint32_t colours[256] = {};
    const uint32_t ink = PackColour(kHighContrastInks[t][0], kHighContrastInks[t][1], kHighContrastInks[t][2]);
    for (int32_t i = 0; i < kUsedEntries; ++i) colours[i] = HighContrastStroke(i) ? ink : 0;
    SetTintColours(t, colours);
  }
}

double RelativeLuminance(uint32_t pixel) {
  return 0.2126 * Linear(int32_t((pixel >> 16) & 0xFF)) + 0.7152 * Linear(int32_t((pixel >> 8) & 0xFF)) +
         0.0722 * Linear(int32_t(pixel & 0xFF));
}

double ContrastRatio(uint32_t a, uint32_t b) {
  double la = RelativeLuminance(a);
  double lb = RelativeLuminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

void DrawRing(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t (&colour)[3]) {
  Ring(x - 1, y - 1, x + width + 1, y + height + 1, 0);
  Ring(x + 1, y + 1, x + width - 1, y + height - 1, 0);
  Ring(x, y, x + width, y + height, PackColour(colour[0], colour[1], colour[2]));
}
