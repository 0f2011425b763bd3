// The high-contrast ink set: every ink, glow and mark at 7:1 or more against what
// it is drawn on, the ratios computed from the colours the reader really draws.
#include "tests/unit/reader_frame_helper.h"

#include "gfx/blend.h"
#include "gfx/high_contrast.h"
#include "reader/search.h"

extern const unsigned char backgroundBmp[];

namespace reader_test {
namespace {

constexpr uint32_t kBlack = 0;

class HighContrastTest : public ReaderTest {
 protected:
  void TearDown() override { SetHighContrast(0); }
};

TEST(ContrastRatio, FollowsTheWcagFormula) {
  EXPECT_NEAR(ContrastRatio(PackColour(255, 255, 255), kBlack), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(kBlack, kBlack), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(PackColour(255, 0, 0), kBlack), 5.252, 1e-3);
  EXPECT_NEAR(ContrastRatio(PackColour(119, 119, 119), PackColour(255, 255, 255)), 4.48, 1e-2);
}

TEST_F(HighContrastTest, TextAndTickerInksStandOnTheirBlackCells) {
  SetHighContrast(1);
  for (int32_t tint = 1; tint <= kLastOpaqueTint; ++tint) {
    for (int32_t entry = 1; entry < 8; ++entry) {
      const uint32_t colour = InkPalette[entry][tint];
      if (colour == kBlack) continue;  // an edge turned into background
      EXPECT_GE(ContrastRatio(colour, kBlack), kHighContrastMinimum) << "tint " << tint << " entry " << entry;
    }
    EXPECT_EQ(InkPalette[7][tint], PackColour(kHighContrastInks[tint][0], kHighContrastInks[tint][1],
                                               kHighContrastInks[tint][2]));
    EXPECT_EQ(InkPalette[0][tint], kBlack);
  }
  // Drawn: a red "H" in the real font has only black and its ink in the cell.
  DrawText(100, 100, "H", 0, 799, 0, 599, 2);
  for (int32_t y = 100; y < 112; ++y)
    for (int32_t x = 100; x < 109; ++x) {
      const uint32_t p = Pixel(x, y);
      EXPECT_TRUE(p == kBlack || p == InkPalette[7][2]) << x << "," << y;
    }
}

TEST_F(HighContrastTest, PanelInksStandOnThePanelPicture) {
  DecodeBackground(backgroundBmp);
  SetHighContrast(1);
  // The brightest pixel of the picture behind each of the panel's clip rectangles.
  const struct {
    int32_t left, right, top, bottom;
  } areas[] = {{266, 511, 61, 150}, {282, 502, 40, 55}};
  for (const auto& a : areas) {
    uint32_t brightest = kBlack;
    for (int32_t y = a.top; y <= a.bottom; ++y)
      for (int32_t x = a.left; x <= a.right; ++x) {
        const uint32_t p = PixelAt(background, x, y) & 0xFFFFFF;
        if (RelativeLuminance(p) > RelativeLuminance(brightest)) brightest = p;
      }
    for (int32_t tint = 9; tint <= 10; ++tint)
      for (int32_t entry = 1; entry < 8; ++entry) {
        const uint32_t colour = InkPalette[entry][tint];
        if (colour == kBlack) continue;
        EXPECT_GE(ContrastRatio(colour, brightest), kHighContrastMinimum) << "tint " << tint;
      }
  }
  // The usual value tint does not reach 7:1 there: this is what the set is for.
  SetHighContrast(0);
  EXPECT_LT(ContrastRatio(InkPalette[7][9], PackColour(0, 63, 125)), kHighContrastMinimum);
}

TEST_F(HighContrastTest, GlowsAndMarksAreRingsBetweenBlackRings) {
  SetHighContrast(1);
  EXPECT_GE(ContrastRatio(PackColour(kHoverRing[0], kHoverRing[1], kHoverRing[2]), kBlack), kHighContrastMinimum);
  EXPECT_GE(ContrastRatio(PackColour(kMarkRing[0], kMarkRing[1], kMarkRing[2]), kBlack), kHighContrastMinimum);
  RunFrames(70);  // the start-up glows have faded
  const int32_t row = 3;  // section 3's button, hovered
  const HotspotTable& t = hotspotTable;
  NotePointerMove(t.x[row] + 20, t.y[row] + 6);
  RunFrames(2);
  // The pointer sprite stands over the hovered button's lower part: its top edge is checked.
  const auto check = [&](int32_t i, uint32_t ring, bool bottomToo) {
    const int32_t x0 = t.x[i], y0 = t.y[i], x1 = t.x[i] + t.width[i], y1 = t.y[i] + t.height[i];
    for (int32_t x = x0; x <= x1; ++x) {
      EXPECT_EQ(Pixel(x, y0), ring) << "row " << i << " x " << x;
      EXPECT_EQ(Pixel(x, y0 - 1), kBlack);
      if (x > x0 && x < x1) {
        EXPECT_EQ(Pixel(x, y0 + 1), kBlack);
      }
      if (!bottomToo) continue;
      EXPECT_EQ(Pixel(x, y1), ring);
      EXPECT_EQ(Pixel(x, y1 + 1), kBlack);
      if (x > x0 && x < x1) {
        EXPECT_EQ(Pixel(x, y1 - 1), kBlack);
      }
    }
    // Inside the inner ring the picture is untouched: no translucent wash over the label.
    EXPECT_EQ(Pixel(x0 + 5, y0 + 3), kMarker);
  };
  check(row, PackColour(kHoverRing[0], kHoverRing[1], kHoverRing[2]), false);
  check(1, PackColour(kMarkRing[0], kMarkRing[1], kMarkRing[2]), true);   // the current section's mark
  check(15, PackColour(kMarkRing[0], kMarkRing[1], kMarkRing[2]), true);  // tune 1's mark
}

TEST_F(HighContrastTest, SearchMarksKeepEveryInkAt7To1) {
  SetHighContrast(1);
  // Each ink's full block under a mark, against a blank cell under the same mark.
  for (int32_t tint = 1; tint <= kLastOpaqueTint; ++tint) {
    DrawText(100, 100, "\xdb ", 0, 799, 0, 599, tint);
    BlendRect(100, 100, 17, 11, kHighContrastMarkAlpha, kSearchMark[0], kSearchMark[1], kSearchMark[2]);
    const uint32_t ink = Pixel(104, 105), cell = Pixel(113, 105);
    EXPECT_NE(cell, kBlack);  // the mark shows
    EXPECT_GE(ContrastRatio(ink, cell), kHighContrastMinimum) << "tint " << tint;
  }
  // The usual alpha would not keep them all there.
  double worst = 21;
  for (int32_t tint = 1; tint <= kLastOpaqueTint; ++tint) {
    DrawText(100, 100, "\xdb ", 0, 799, 0, 599, tint);
    BlendRect(100, 100, 17, 11, kSearchMarkAlpha, kSearchMark[0], kSearchMark[1], kSearchMark[2]);
    worst = std::min(worst, ContrastRatio(Pixel(104, 105), Pixel(113, 105)));
  }
  EXPECT_LT(worst, kHighContrastMinimum);
}

TEST_F(HighContrastTest, OffKeepsTheUsualInksAndGlows) {
  SetHighContrast(1);
  SetHighContrast(0);
  EXPECT_EQ(InkPalette[7][2], PackColour(252, 178, 176));
  EXPECT_EQ(InkPalette[6][9], PackColour(100, 78, 34));
  RunFrames(1);
  // At start every glow is at full: section 3's button is washed, not ringed.
  const HotspotTable& t = hotspotTable;
  EXPECT_NE(Pixel(t.x[3] + 5, t.y[3] + 5), kMarker);
  EXPECT_NE(Pixel(t.x[3], t.y[3]), PackColour(kHoverRing[0], kHoverRing[1], kHoverRing[2]));
}

}  // namespace
}  // namespace reader_test
