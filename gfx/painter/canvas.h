// The picture being drawn: 800 x 600 pixels of 0xRRGGBB, row 0 at the top, and the
// few drawing primitives everything else is built from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/screen.h"

namespace bmpgen {

// The picture is the reader's whole screen.
constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A rectangle covers columns x..x + w and rows y..y + h, both ends included, the same
// way the reader's hotspots are measured.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  Rect Grown(int by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
};

class Canvas {
 public:
  Canvas() : pixels_(kWidth * kHeight, 0) {}

  bool Inside(int x, int y) const { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
  Rgb Get(int x, int y) const;
  void Set(int x, int y, Rgb c);
  // Mixes c into the pixel with weight amount / 256.
  void Mix(int x, int y, Rgb c, int amount);
  void Fill(const Rect& r, Rgb c);

  // The whole picture as a 24-bit, bottom-up BMP file of 1,440,054 bytes.
  std::vector<unsigned char> EncodeBmp() const;

 private:
  std::vector<uint32_t> pixels_;
};

// Integer-only helpers, so the picture is the same on every machine.
Rgb Shade(Rgb c, int delta);                   // adds delta to every channel, clamped
Rgb Lerp(Rgb a, Rgb b, int t, int span);       // a at t = 0 .. b at t = span
uint32_t Hash(int x, int y, uint32_t salt);    // well-mixed bits for a pixel position
int Noise(int x, int y, uint32_t salt, int amplitude);  // -amplitude..amplitude

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace bmpgen
