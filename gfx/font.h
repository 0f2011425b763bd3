// The reader's bitmap font: 9 x 12 glyph cells of palette indices, drawn in
// one of ten tints through a precomputed ink table.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int32_t kGlyphWidth = 9;
constexpr int32_t kGlyphHeight = 12;
constexpr int32_t kFontAtlasColumns = 2048;
constexpr int32_t kFontAtlasSize = kGlyphHeight * kFontAtlasColumns;
constexpr int32_t kInkTints = 11;
// Tints 1..8 are the opaque inks of the text; 9 and 10 are the status panel's
// transparent tints, which leave the cell background unpainted.
constexpr int32_t kLastOpaqueTint = 8;

// The eight greys the glyphs are made of, (red, green, blue): background,
// light-shade pattern, dark edge, light edge, the glyph of code 175, dark
// shade, warm edge, main stroke.
constexpr uint8_t kGlyphGreys[8][3] = {
    {0x00, 0x00, 0x00}, {0x84, 0x82, 0x84}, {0x54, 0x52, 0x54}, {0xC4, 0xC2, 0xC4},
    {0x1C, 0x1E, 0x1C}, {0xBC, 0xBE, 0xBC}, {0x64, 0x62, 0x44}, {0xFC, 0xFE, 0xFC},
};

// First atlas column of the glyph of a byte code 32..255.
constexpr int32_t GlyphColumn(int32_t code) { return kGlyphWidth * (code - 32) + 1; }

extern uint8_t BasePalette[256][3];
extern uint32_t InkPalette[256][kInkTints];
extern int32_t FontAtlas[kGlyphHeight][kFontAtlasColumns];

// The atlas bytes generated from assets/font/reader-font.txt at build time.
extern const uint8_t kFontAtlasBytes[kFontAtlasSize];

// Fills InkPalette's tints 1..10 and loads FontAtlas (all but element [0][0]).
void PrepareFont();

// Replaces the 256 colours of one tint (InkPalette and what DrawGlyph reads);
// the high-contrast ink set is made this way after PrepareFont.
void SetTintColours(int32_t tint, const uint32_t (&colours)[256]);

// Draws CP437 bytes in 9-pixel steps from (x, y); codes below 32 draw nothing
// but still advance. The clip rectangle is inclusive on all sides.
void DrawText(int32_t x, int32_t y, std::string_view text, int32_t clipLeft, int32_t clipRight, int32_t clipTop,
              int32_t clipBottom, int32_t tint);

// Draws the 9 x 12 atlas block starting at firstColumn with its top-left
// pixel at (x, y), inside the clip and the screen.
void DrawGlyph(int32_t x, int32_t y, int32_t firstColumn, int32_t clipLeft, int32_t clipRight, int32_t clipTop,
               int32_t clipBottom, int32_t tint);
