// The embedded background picture: its file header, and that the areas the reader
// draws into and the buttons it reacts to are where the reader expects them.
#include <gtest/gtest.h>

#include <cstdint>

#include "embedded/backgroundBmp.h"

namespace {

struct Colour {
  int32_t r, g, b;
  bool operator==(const Colour&) const = default;
};

Colour PictureAt(int32_t x, int32_t y) {
  const unsigned char* p = backgroundBmp + 54 + ((599 - y) * 800 + x) * 3;
  return {p[2], p[1], p[0]};
}

int32_t Brightness(int32_t x, int32_t y) {
  const Colour c = PictureAt(x, y);
  return c.r + c.g + c.b;
}

// Mean brightness of the columns x0..x1 of row y.
int32_t RowBrightness(int32_t x0, int32_t x1, int32_t y) {
  int32_t sum = 0;
  for (int32_t x = x0; x <= x1; ++x) sum += Brightness(x, y);
  return sum / (x1 - x0 + 1);
}

// Mean brightness of the rows y0..y1 of column x.
int32_t ColumnBrightness(int32_t x, int32_t y0, int32_t y1) {
  int32_t sum = 0;
  for (int32_t y = y0; y <= y1; ++y) sum += Brightness(x, y);
  return sum / (y1 - y0 + 1);
}

uint32_t Field(int32_t offset, int32_t bytes) {
  uint32_t value = 0;
  for (int32_t i = bytes - 1; i >= 0; --i) value = (value << 8) | backgroundBmp[offset + i];
  return value;
}

// Counts the pixels of the inclusive area that are not exactly the colour.
int32_t PixelsOtherThan(Colour colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t wrong = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) wrong += PictureAt(x, y) == colour ? 0 : 1;
  return wrong;
}

TEST(BackgroundBmp, HeaderIsA24BitBottomUpPictureOf800By600) {
  ASSERT_EQ(backgroundBmpSize, 1440054);
  EXPECT_EQ(backgroundBmp[0], 'B');
  EXPECT_EQ(backgroundBmp[1], 'M');
  struct {
    int32_t offset, bytes;
    uint32_t value;
    const char* name;
  } const fields[] = {
      {2, 4, 1440054, "file size"},    {6, 2, 0, "reserved"},          {8, 2, 0, "reserved"},
      {10, 4, 54, "pixel offset"},     {14, 4, 40, "info header size"}, {18, 4, 800, "width"},
      {22, 4, 600, "height"},          {26, 2, 1, "planes"},           {28, 2, 24, "bits per pixel"},
      {30, 4, 0, "compression"},       {34, 4, 1440000, "image size"}, {38, 4, 2833, "x resolution"},
      {42, 4, 2833, "y resolution"},   {46, 4, 0, "colours used"},     {50, 4, 0, "colours important"},
  };
  for (const auto& f : fields) EXPECT_EQ(Field(f.offset, f.bytes), f.value) << f.name;
}

TEST(BackgroundBmp, TextWindowTickerStripAndPanelAreFlatColour) {
  const Colour black{0, 0, 0};
  EXPECT_EQ(PixelsOtherThan(black, 24, 169, 752, 555), 0) << "text window";
  EXPECT_EQ(PixelsOtherThan(black, 24, 566, 753, 583), 0) << "ticker strip";
  // The panel lines' clip area (to the last cell row), the title line's within it.
  EXPECT_EQ(PixelsOtherThan({0, 63, 125}, 266, 40, 511, 152), 0) << "status panel";
  // Just outside the text window a frame is drawn, not more black.
  EXPECT_NE(PictureAt(22, 300), black);
  EXPECT_NE(PictureAt(400, 167), black);
}

TEST(BackgroundBmp, EveryHotspotHoldsARaisedButtonFillingItsRectangle) {
  struct {
    int32_t row, x, y, w, h;
  } const hotspots[] = {
      {1, 72, 58, 169, 17},   {2, 72, 77, 169, 17},   {3, 72, 97, 169, 17},
      {4, 72, 116, 169, 17},  {5, 72, 136, 169, 17},  {6, 539, 58, 169, 17},
      {7, 539, 77, 169, 17},  {8, 539, 96, 169, 17},  {9, 539, 115, 169, 17},
      {10, 539, 135, 169, 17}, {11, 730, 61, 21, 14}, {12, 28, 60, 21, 14},
      {13, 764, 107, 16, 15}, {14, 764, 554, 16, 15}, {15, 339, 17, 21, 15},
      {16, 364, 17, 21, 15},  {17, 389, 17, 21, 15},  {18, 414, 17, 21, 15},
      {20, 695, 45, 28, 11},  {21, 57, 45, 34, 11},  // row 19 is one pixel and has no button
  };
  for (const auto& s : hotspots) {
    // Edges are measured clear of the corners (the tabs' top corners are cut round).
    const int32_t x0 = s.x + 2, x1 = s.x + s.w - 2, y0 = s.y + 2, y1 = s.y + s.h - 2;
    const int32_t top = RowBrightness(x0, x1, s.y), bottom = RowBrightness(x0, x1, s.y + s.h);
    const int32_t left = ColumnBrightness(s.x, y0, y1), right = ColumnBrightness(s.x + s.w, y0, y1);
    // The lit edges start on the rectangle's first row and column, the shaded ones end
    // on its last: the button is neither shifted nor smaller than its hotspot.
    EXPECT_GT(top, RowBrightness(x0, x1, s.y - 1) + 30) << "row " << s.row;
    EXPECT_GT(left, ColumnBrightness(s.x - 1, y0, y1) + 30) << "row " << s.row;
    EXPECT_LT(bottom, RowBrightness(x0, x1, s.y + s.h + 1)) << "row " << s.row;
    EXPECT_LT(right, ColumnBrightness(s.x + s.w + 1, y0, y1)) << "row " << s.row;
    EXPECT_GT(top, bottom + 100) << "row " << s.row;
  }
}

}  // namespace
