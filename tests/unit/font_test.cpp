#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/screen.h"
#include "tools/fontc/art.h"

namespace {

constexpr uint32_t kSentinel = 0x123456;

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareFont(); }
  void SetUp() override { Fill(kSentinel); }
  static void Fill(uint32_t colour) {
    for (uint32_t& p : readerScreen.pixel) p = colour;
  }
  // Pixels that are no longer the sentinel.
  static int32_t Written() {
    int32_t n = 0;
    for (uint32_t p : readerScreen.pixel) n += p != kSentinel;
    return n;
  }
};

uint32_t Rgb(int32_t r, int32_t g, int32_t b) { return PackColour(r, g, b); }

TEST_F(FontTest, InkPaletteTintsTheGreys) {
  struct Case {
    int32_t entry, tint;
    uint32_t expected;
  };
  const Case cases[] = {
      {7, 1, Rgb(252, 254, 252)}, {7, 2, Rgb(252, 178, 176)}, {7, 5, Rgb(176, 178, 176)},
      {7, 9, Rgb(252, 203, 126)}, {7, 10, Rgb(252, 254, 126)}, {6, 9, Rgb(100, 78, 34)},
      {3, 4, Rgb(137, 136, 196)}, {1, 8, Rgb(92, 130, 132)},  {5, 6, Rgb(188, 190, 132)},
      {2, 3, Rgb(59, 82, 59)},    {4, 7, Rgb(28, 21, 28)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InkPalette[c.entry][c.tint], c.expected) << "entry " << c.entry << " tint " << c.tint;
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(InkPalette[i][0], 0u) << "tint 0 of entry " << i;
  for (int32_t t = 0; t < kInkTints; ++t) EXPECT_EQ(InkPalette[0][t], 0u) << "entry 0 in tint " << t;
  EXPECT_EQ(BasePalette[7][0], 0xFC);
  EXPECT_EQ(BasePalette[6][2], 0x44);
}

TEST_F(FontTest, AtlasLayout) {
  EXPECT_EQ(FontAtlas[0][0], 0);
  for (int32_t r = 0; r < kGlyphHeight; ++r) {
    EXPECT_EQ(FontAtlas[r][0], 0) << "row " << r;
    for (int32_t c = 2017; c < kFontAtlasColumns; ++c) ASSERT_EQ(FontAtlas[r][c], 0) << r << "," << c;
    for (int32_t c = 0; c < kFontAtlasColumns; ++c) ASSERT_LE(static_cast<uint32_t>(FontAtlas[r][c]), 7u);
  }
  auto cell = [](int32_t code, int32_t r, int32_t c) { return FontAtlas[r][GlyphColumn(code) + c]; };
  auto inked = [&](int32_t code) {
    int32_t n = 0;
    for (int32_t r = 0; r < kGlyphHeight; ++r)
      for (int32_t c = 0; c < kGlyphWidth; ++c) n += cell(code, r, c) != 0;
    return n;
  };
  EXPECT_EQ(inked(32), 0);
  EXPECT_EQ(inked(255), 0);
  for (int32_t r = 0; r < kGlyphHeight; ++r)
    for (int32_t c = 0; c < kGlyphWidth; ++c) EXPECT_EQ(cell(219, r, c), 7) << r << "," << c;
  // Letters, digits and accented letters keep their ninth column empty and
  // have ink; the underscore and descenders use the last row.
  std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int32_t code = 128; code <= 165; ++code)
    if (code < 155 || code > 159) letters += static_cast<char>(code);
  for (unsigned char ch : letters) {
    EXPECT_GT(inked(ch), 8) << "code " << int(ch);
    for (int32_t r = 0; r < kGlyphHeight; ++r) EXPECT_EQ(cell(ch, r, 8), 0) << "code " << int(ch) << " row " << r;
  }
  for (unsigned char ch : std::string("_gjpqy")) {
    bool lastRow = false;
    for (int32_t c = 0; c < kGlyphWidth; ++c) lastRow |= cell(ch, 11, c) == 7;
    EXPECT_TRUE(lastRow) << "code " << int(ch);
  }
  // Line drawing meets the cell edges: horizontal lines reach both sides,
  // vertical lines the top and bottom.
  for (int32_t code : {196, 197, 205, 206, 193, 194}) {
    bool left = false, right = false;
    for (int32_t r = 0; r < kGlyphHeight; ++r) left |= cell(code, r, 0) == 7, right |= cell(code, r, 8) == 7;
    EXPECT_TRUE(left && right) << "code " << code;
  }
  for (int32_t code : {179, 186, 197, 206, 180, 195}) {
    bool top = false, bottom = false;
    for (int32_t c = 0; c < kGlyphWidth; ++c) top |= cell(code, 0, c) == 7, bottom |= cell(code, 11, c) == 7;
    EXPECT_TRUE(top && bottom) << "code " << code;
  }
  // Every glyph from 33 to 254 shows something, and the shade entries appear
  // where they belong.
  for (int32_t code = 33; code <= 254; ++code) EXPECT_GT(inked(code), 0) << "code " << code;
  auto uses = [&](int32_t code, int32_t entry) {
    for (int32_t r = 0; r < kGlyphHeight; ++r)
      for (int32_t c = 0; c < kGlyphWidth; ++c)
        if (cell(code, r, c) == entry) return true;
    return false;
  };
  EXPECT_TRUE(uses(175, 4));
  EXPECT_TRUE(uses(177, 1));
  EXPECT_TRUE(uses(178, 5));
  EXPECT_TRUE(uses('A', 3) && uses('A', 6) && uses('A', 7));
  EXPECT_TRUE(uses('o', 2));
}

TEST_F(FontTest, FullBlocksMakeOneUnbrokenBand) {
  DrawText(40, 100, std::string(80, '\xDB'), 0, 799, 0, 599, 1);
  for (int32_t y = 99; y <= 112; ++y)
    for (int32_t x = 39; x <= 760; ++x) {
      const bool inside = y >= 100 && y <= 111 && x >= 40 && x <= 759;
      ASSERT_EQ(PixelAt(readerScreen, x, y), inside ? Rgb(252, 254, 252) : kSentinel) << x << "," << y;
    }
  EXPECT_EQ(Written(), 720 * 12);
}

TEST_F(FontTest, SpaceIsOpaqueInInksAndTransparentOnThePanel) {
  for (int32_t tint = 1; tint <= 10; ++tint) {
    Fill(kSentinel);
    DrawText(300, 200, " ", 0, 799, 0, 599, tint);
    if (tint <= kLastOpaqueTint) {
      EXPECT_EQ(Written(), 108) << "tint " << tint;
      for (int32_t y = 200; y < 212; ++y)
        for (int32_t x = 300; x < 309; ++x) ASSERT_EQ(PixelAt(readerScreen, x, y), 0u) << "tint " << tint;
    } else {
      EXPECT_EQ(Written(), 0) << "tint " << tint;
    }
  }
}

TEST_F(FontTest, TransparentTintsDrawOnlyTheInk) {
  DrawText(100, 50, "A", 0, 799, 0, 599, 9);
  for (int32_t r = 0; r < kGlyphHeight; ++r)
    for (int32_t c = 0; c < kGlyphWidth; ++c) {
      const int32_t v = FontAtlas[r][GlyphColumn('A') + c];
      EXPECT_EQ(PixelAt(readerScreen, 100 + c, 50 + r), v == 0 ? kSentinel : InkPalette[v][9]) << c << "," << r;
    }
}

TEST_F(FontTest, ControlCodesDrawNothingButAdvance) {
  const std::string text = std::string("\x01") + "\x1F" + "\xDB";
  DrawText(10, 20, text, 0, 799, 0, 599, 3);
  EXPECT_EQ(Written(), 108);
  EXPECT_EQ(PixelAt(readerScreen, 28, 20), InkPalette[7][3]);
  EXPECT_EQ(PixelAt(readerScreen, 36, 31), InkPalette[7][3]);
  EXPECT_EQ(PixelAt(readerScreen, 27, 20), kSentinel);
  EXPECT_EQ(PixelAt(readerScreen, 37, 20), kSentinel);
}

TEST_F(FontTest, ClipIsInclusiveOnEveryEdgeAndStaysOnScreen) {
  struct Case {
    const char* what;
    int32_t x, y, left, right, top, bottom;
  };
  const Case cases[] = {
      {"left edge", 100, 100, 104, 799, 0, 599},   {"right edge", 100, 100, 0, 104, 0, 599},
      {"top edge", 100, 100, 0, 799, 105, 599},    {"bottom edge", 100, 100, 0, 799, 0, 105},
      {"all four", 100, 100, 101, 107, 101, 110},  {"one pixel", 100, 100, 108, 108, 111, 111},
      {"outside", 100, 100, 110, 799, 0, 599},     {"screen left", -4, 10, -50, 850, -50, 650},
      {"screen right", 795, 10, 0, 850, 0, 650},   {"screen top", 10, -7, -50, 850, -50, 650},
      {"ticker row 600", 10, 593, 24, 753, 0, 600}, {"far away", 2000, -900, -5000, 5000, -5000, 5000},
  };
  for (int32_t tint : {1, 10}) {
    for (const Case& c : cases) {
      Fill(kSentinel);
      DrawText(c.x, c.y, "\xDB", c.left, c.right, c.top, c.bottom, tint);
      int32_t expected = 0;
      for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x) {
          const bool inCell = x >= c.x && x < c.x + 9 && y >= c.y && y < c.y + 12;
          const bool inClip = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
          expected += inCell && inClip;
          ASSERT_EQ(PixelAt(readerScreen, x, y) != kSentinel, inCell && inClip)
              << c.what << " tint " << tint << " at " << x << "," << y;
        }
      EXPECT_EQ(Written(), expected) << c.what;
    }
  }
}

TEST_F(FontTest, PartlyClippedGlyphKeepsItsPixels) {
  // A glyph cut on the left shows exactly the columns of the atlas it would
  // have shown whole.
  DrawText(200, 300, "W", 203, 799, 0, 599, 2);
  for (int32_t r = 0; r < kGlyphHeight; ++r)
    for (int32_t c = 0; c < kGlyphWidth; ++c) {
      const uint32_t want = c < 3 ? kSentinel : InkPalette[FontAtlas[r][GlyphColumn('W') + c]][2];
      EXPECT_EQ(PixelAt(readerScreen, 200 + c, 300 + r), want) << c << "," << r;
    }
}

// The art reader: shades computed from the strokes, and file:line errors.
std::string Glyph(int32_t code, const std::vector<std::string>& rows, const std::string& flags = "") {
  std::string text = "@ " + std::to_string(code) + flags + "\n";
  for (const std::string& r : rows) text += r + "\n";
  return text + "\n";
}

std::string BlankGlyphs(int32_t from, int32_t to) {
  std::string text;
  for (int32_t code = from; code <= to; ++code) text += Glyph(code, std::vector<std::string>(12, "........."));
  return text;
}

TEST(FontArt, ShadesAroundStrokes) {
  const std::vector<std::string> rows = {
      ".........", ".#.......", "..#......", ".........", ".........", "......#.#",
      "......#0.", ".........", ".........", ".........", "4........", "........7",
  };
  const art::FontArt plain = art::ParseFontArt(BlankGlyphs(32, 64) + Glyph(65, rows) + BlankGlyphs(66, 255), "f.txt");
  ASSERT_TRUE(plain.errors.empty()) << plain.errors.front();
  auto at = [&](const art::FontArt& font, int32_t r, int32_t c) { return font.atlas[r * 2048 + GlyphColumn(65) + c]; };
  EXPECT_EQ(at(plain, 1, 1), 7);
  EXPECT_EQ(at(plain, 1, 2), 3);  // open corner of the diagonal step
  EXPECT_EQ(at(plain, 2, 1), 3);
  EXPECT_EQ(at(plain, 2, 3), 6);  // right of a stroke
  EXPECT_EQ(at(plain, 3, 2), 6);  // below a stroke
  EXPECT_EQ(at(plain, 3, 3), 2);  // only diagonally below-right
  EXPECT_EQ(at(plain, 0, 0), 0);
  EXPECT_EQ(at(plain, 6, 7), 0);  // an explicit 0 is never shaded
  EXPECT_EQ(at(plain, 5, 8), 7);
  EXPECT_EQ(at(plain, 5, 7), 6);
  EXPECT_EQ(at(plain, 6, 8), 0);  // the ninth column is never shaded
  EXPECT_EQ(at(plain, 10, 0), 4);
  EXPECT_EQ(at(plain, 11, 8), 7);

  const art::FontArt flat = art::ParseFontArt(BlankGlyphs(32, 64) + Glyph(65, rows, " flat") + BlankGlyphs(66, 255), "f.txt");
  ASSERT_TRUE(flat.errors.empty());
  EXPECT_EQ(at(flat, 1, 2), 0);
  EXPECT_EQ(at(flat, 2, 3), 0);
  EXPECT_EQ(at(flat, 1, 1), 7);
}

TEST(FontArt, BadArtIsReportedWithFileAndLine) {
  const std::vector<std::string> good(12, ".........");
  std::vector<std::string> wide = good;
  wide[3] = "..........";
  std::vector<std::string> odd = good;
  odd[5] = "...x.....";
  const std::vector<std::string> shortGlyph(11, ".........");
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // Each fixture is a complete font but for one fault; line numbers count
  // from the fault's own glyph (14 lines a glyph).
  const Case cases[] = {
      {"wide row", BlankGlyphs(32, 64) + Glyph(65, wide) + BlankGlyphs(66, 255),
       "bad.txt:" + std::to_string(33 * 14 + 5) + ": row has 10 pixels"},
      {"unknown pixel", BlankGlyphs(32, 64) + Glyph(65, odd) + BlankGlyphs(66, 255),
       "bad.txt:" + std::to_string(33 * 14 + 7) + ": unknown pixel character 'x'"},
      {"short glyph", BlankGlyphs(32, 64) + Glyph(65, shortGlyph) + BlankGlyphs(66, 255),
       "bad.txt:" + std::to_string(33 * 14 + 1) + ": glyph has 11 rows"},
      {"duplicate", BlankGlyphs(32, 255) + Glyph(40, good),
       "bad.txt:" + std::to_string(224 * 14 + 1) + ": code 40 is drawn twice (first at line " + std::to_string(8 * 14 + 1) + ")"},
      {"missing", BlankGlyphs(32, 99) + BlankGlyphs(101, 255), "no glyph for code 100"},
      {"out of range", BlankGlyphs(32, 255) + Glyph(20, good), "code 20 is outside 32..255"},
      {"stray row", "........." + std::string("\n") + BlankGlyphs(32, 255), "bad.txt:1: expected a glyph heading"},
  };
  for (const Case& c : cases) {
    const art::FontArt font = art::ParseFontArt(c.text, "bad.txt");
    ASSERT_FALSE(font.errors.empty()) << c.what;
    bool found = false;
    for (const std::string& e : font.errors) found |= e.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": got " << font.errors.front();
  }
  const art::FontArt draft = art::ParseFontArt(BlankGlyphs(32, 99) + BlankGlyphs(101, 255), "draft.txt", true);
  EXPECT_TRUE(draft.errors.empty());
  ASSERT_EQ(draft.warnings.size(), 1u);
}

}  // namespace
