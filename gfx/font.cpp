// The reader's bitmap font: the ink table, the atlas and glyph drawing.
#include "gfx/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/screen.h"

namespace {

// Entries 8..255 never appear in the atlas; they stay black.
struct BaseGreys {
  uint8_t entry[256][3];
};

constexpr BaseGreys MakeBaseGreys() {
  BaseGreys greys{};
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t ch = 0; ch < 3; ++ch) greys.entry[i][ch] = kGlyphGreys[i][ch];
  return greys;
}

constexpr double kTintA = 0.7;
constexpr double kTintB = 0.8;
constexpr double kTintC = 0.5;

// Channel factors (red, green, blue) of tints 1..10.
constexpr double kTintFactors[kInkTints][3] = {
    {0, 0, 0},
    {1, 1, 1},                // 1 white
    {1, kTintA, kTintA},      // 2 red
    {kTintA, 1, kTintA},      // 3 green
    {kTintA, kTintA, 1},      // 4 blue
    {kTintA, kTintA, kTintA}, // 5 grey
    {1, 1, kTintA},           // 6 yellow
    {1, kTintA, 1},           // 7 purple
    {kTintA, 1, 1},           // 8 cyan
    {1, kTintB, kTintC},      // 9 panel values
    {1, 1, kTintC},           // 10 panel labels
};

// Nearest integer, halves to the even neighbour (the default rounding mode).
int32_t Scale(uint8_t channel, double factor) {
  return static_cast<int32_t>(std::nearbyint(channel * factor));
}

}  // namespace

uint8_t BasePalette[256][3];
uint32_t InkPalette[256][kInkTints];
int32_t FontAtlas[kGlyphHeight][kFontAtlasColumns];

namespace {

// What DrawGlyph reads: the atlas one byte a pixel (24 KB, so the glyphs stay
// in the first-level cache while a page of text is drawn) and each tint's
// colours side by side. Both are copies PrepareFont makes of the tables above.
uint8_t glyphPixels[kGlyphHeight][kFontAtlasColumns];
uint32_t tintInks[kInkTints][256];

}  // namespace

void PrepareFont() {
  static constexpr BaseGreys kGreys = MakeBaseGreys();
  std::memcpy(BasePalette, kGreys.entry, sizeof BasePalette);
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* rgb = BasePalette[i];
    InkPalette[i][0] = 0;
    for (int32_t t = 1; t < kInkTints; ++t) {
      const double* f = kTintFactors[t];
      InkPalette[i][t] = PackColour(Scale(rgb[0], f[0]), Scale(rgb[1], f[1]), Scale(rgb[2], f[2]));
    }
  }
  int32_t* atlas = &FontAtlas[0][0];
  atlas[0] = 0;
  for (int32_t i = 1; i < kFontAtlasSize; ++i) atlas[i] = kFontAtlasBytes[i];
  for (int32_t r = 0; r < kGlyphHeight; ++r)
    for (int32_t c = 0; c < kFontAtlasColumns; ++c) glyphPixels[r][c] = static_cast<uint8_t>(FontAtlas[r][c]);
  for (int32_t t = 0; t < kInkTints; ++t)
    for (int32_t i = 0; i < 256; ++i) tintInks[t][i] = InkPalette[i][t];
}

void SetTintColours(int32_t tint, const uint32_t (&colours)[256]) {
  if (tint < 1 || tint >= kInkTints) return;
  for (int32_t i = 0; i < 256; ++i) {
    InkPalette[i][tint] = colours[i];
    tintInks[tint][i] = colours[i];
  }
}

void DrawText(int32_t x, int32_t y, std::string_view text, int32_t clipLeft, int32_t clipRight, int32_t clipTop,
              int32_t clipBottom, int32_t tint) {
  for (const char ch : text) {
    const int32_t first = kGlyphWidth * static_cast<uint8_t>(ch) - 287;
    if (first >= 0 && first <= 2030) DrawGlyph(x, y, first, clipLeft, clipRight, clipTop, clipBottom, tint);
    x += kGlyphWidth;
  }
}

void DrawGlyph(int32_t x, int32_t y, int32_t firstColumn, int32_t clipLeft, int32_t clipRight, int32_t clipTop,
               int32_t clipBottom, int32_t tint) {
  if (tint < 0 || tint >= kInkTints) return;
  // The visible part of the cell, in glyph coordinates, once per glyph.
  const int32_t left = std::max({clipLeft, 0, x}) - x;
  const int32_t right = std::min({clipRight, kScreenWidth - 1, x + kGlyphWidth - 1}) - x;
  const int32_t top = std::max({clipTop, 0, y}) - y;
  const int32_t bottom = std::min({clipBottom, kScreenHeight - 1, y + kGlyphHeight - 1}) - y;
  if (left > right || top > bottom) return;
  // The atlas is never read outside its 2048 columns.
  if (firstColumn + left < 0 || firstColumn + right >= kFontAtlasColumns) return;
  const int32_t width = right - left + 1;
  const uint32_t* ink = tintInks[tint];
  uint32_t* out = &readerScreen.pixel[(y + top) * kScreenWidth + x + left];
  if (tint > kLastOpaqueTint) {
    // Transparent: the cell background (the key value) shows what is behind.
    const int32_t key = FontAtlas[0][0];
    for (int32_t r = top; r <= bottom; ++r, out += kScreenWidth) {
      const uint8_t* row = &glyphPixels[r][firstColumn + left];
      for (int32_t j = 0; j < width; ++j) {
        const int32_t v = row[j];
        if (v != key) out[j] = ink[v];
      }
    }
    return;
  }
  if (width == kGlyphWidth) {
    // Whole rows: nine unconditional writes each, unrolled (this loop is most
    // of the time a page of text takes).
    for (int32_t r = top; r <= bottom; ++r, out += kScreenWidth) {
      const uint8_t* row = &glyphPixels[r][firstColumn];
#pragma GCC unroll 9
      for (int32_t j = 0; j < kGlyphWidth; ++j) out[j] = ink[row[j]];
    }
    return;
  }
  for (int32_t r = top; r <= bottom; ++r, out += kScreenWidth) {
    const uint8_t* row = &glyphPixels[r][firstColumn + left];
    for (int32_t j = 0; j < width; ++j) out[j] = ink[row[j]];
  }
}
