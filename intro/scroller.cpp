#include "gfx/rounding.h"
#include "gfx/screen.h"
#include "intro/intro_art.h"
#include "intro/intro_scene.h"

namespace {
constexpr int32_t kLeadingSpaces = 53;
constexpr int32_t kClosingSpaces = 58;
constexpr int32_t kTextInset = 4;   // the text row sits 4 rows into each bar
constexpr int32_t kCellWidth = 16;  // 8 font columns doubled
constexpr double kScrollStep = -2.0;
constexpr int32_t kTailCharacters = 50;

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

void BuildScrollText(const std::string& title, const std::string& dedication, const std::string& credits) {
  std::string text = std::string(kLeadingSpaces, ' ') + title + dedication + credits +
                     std::string(kClosingSpaces, ' ');
  for (char& c : text) c = UpperCase(c);
  introScene.scrollText = text;
}

void LoadIntroFont() {
  int32_t index = 0;
  for (int32_t g = 1; g <= kIntroGlyphs; ++g)
    for (int32_t row = 0; row < 8; ++row)
      for (int32_t column = 1; column <= 8; ++column) introScene.glyph[g][row][column] = kIntroFontTable[index++];
}

void StepScroller() {
  const std::string& text = introScene.scrollText;
  const size_t first = size_t(introScene.scrollPos - 1);
  const std::string shown = first < text.size() ? text.substr(first, kScrollWindow) : std::string();
  const int32_t x = Nearest(introScene.scrollX);
  DrawBigText(x, introScene.barTop[1] + kTextInset, shown, 255, 255, 255);
  DrawBigText(x, introScene.barTop[2] + kTextInset, shown, 255, 255, 255);
  introScene.scrollX += kScrollStep;
  if (introScene.scrollX <= -double(kCellWidth)) {
    introScene.scrollX += kCellWidth;
    introScene.scrollPos += 1;
    // Only spaces show when the text starts again, so the wrap cannot be seen.
    if (introScene.scrollPos > int32_t(text.size()) - kTailCharacters) introScene.scrollPos = 1;
  }
}

void DrawBigText(int32_t x, int32_t y, const std::string& text, int32_t red, int32_t green, int32_t blue) {
  const uint32_t colour = PackColour(red, green, blue);
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t code = static_cast<unsigned char>(UpperCase(text[i]));
    if (code < 32 || code > 95) continue;  // takes its cell, draws nothing
    const int32_t g = code - 31;
    const int32_t cell = x + int32_t(i) * kCellWidth;
    for (int32_t j = 0; j < 8; ++j) {
      const int32_t row = y + 2 * j;
      if (row < 0 || row + 1 >= kScreenHeight) continue;  // callers keep y within 0..584
      for (int32_t l = 1; l <= 8; ++l) {
        if (introScene.glyph[g][j][l] != 1) continue;
        const int32_t k = cell + (l - 1) * 2;
        if (k <= 0 || k >= kScreenWidth - 1) continue;
        PixelAt(introScreen, k, row) = colour;
        PixelAt(introScreen, k + 1, row) = colour;
        PixelAt(introScreen, k, row + 1) = colour;
        PixelAt(introScreen, k + 1, row + 1) = colour;
      }
    }
  }
}
