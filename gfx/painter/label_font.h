// The picture's own label lettering: capitals, digits and a little punctuation,
// seven pixels tall and up to five wide, spaced one pixel apart.
#pragma once
#include <string>
#include <vector>

namespace bmpgen {

constexpr int kGlyphHeight = 7;

struct Glyph {
  int width = 0;
  std::vector<std::string> rows;  // kGlyphHeight rows of '#' (ink) and '.' (none)
};

// The glyph of a character; lower-case letters use their capitals. Nullptr for a
// character the font does not have.
const Glyph* FindGlyph(char c);

// Width in pixels of a text set in the font, one pixel between glyphs.
int TextWidth(const std::string& text);

}  // namespace bmpgen
