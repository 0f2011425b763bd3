#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gfx/screen.h"
#include "intro/intro_art.h"
#include "intro/intro_scene.h"

namespace {

constexpr uint32_t kWhite = PackColour(255, 255, 255);
constexpr uint32_t kGrey = PackColour(85, 85, 85);

void ClearIntroScreen() {
  for (uint32_t& p : introScreen.pixel) p = 0;
}

class IntroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntroScene();
    ResetIntroRandom();
    ClearIntroScreen();
  }
};

TEST_F(IntroTest, RandomSourceIsFifteenBitsAndTheSameOnEveryRun) {
  double first[5];
  for (double& v : first) v = IntroRandom();
  ResetIntroRandom();
  for (double v : first) {
    const double again = IntroRandom();
    EXPECT_EQ(v, again);
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    EXPECT_EQ(v * 32768.0, std::floor(v * 32768.0)) << "15-bit resolution";
  }
}

TEST_F(IntroTest, StarsAreWhiteUpToDepthSixAndGreyBeyond) {
  struct Case {
    double z;
    uint32_t colour;
  };
  for (const Case& c : {Case{6.0, kWhite}, Case{6.05, kGrey}, Case{0.5, kWhite}, Case{9.95, kGrey}}) {
    ResetIntroScene();
    ClearIntroScreen();
    introScene.starX[1] = 100.0 * c.z;  // projects to (500, 300) at any depth
    introScene.starY[1] = 0.0;
    introScene.starZ[1] = c.z;
    for (int32_t i = 2; i <= kStarCount; ++i) introScene.starZ[i] = 0.0;  // not drawn
    StepStars();
    for (auto [x, y] : {std::pair{500, 300}, {501, 300}, {500, 301}, {501, 301}})
      EXPECT_EQ(PixelAt(introScreen, x, y), c.colour) << "depth " << c.z;
    EXPECT_EQ(PixelAt(introScreen, 502, 300), 0u);
  }
}

TEST_F(IntroTest, AStarAtDepthZeroIsSkippedAndComesBackFarAway) {
  introScene.starX[1] = 10.0;
  introScene.starY[1] = 10.0;
  introScene.starZ[1] = 0.0;
  for (int32_t i = 2; i <= kStarCount; ++i) introScene.starZ[i] = 0.0;
  StepStars();
  for (uint32_t p : introScreen.pixel) ASSERT_EQ(p, 0u) << "nothing is drawn at depth 0";
  EXPECT_NEAR(introScene.starZ[1], 9.95, 1e-12);
}

TEST_F(IntroTest, EachStarReturnsToItsDepthEvery200Frames) {
  InitStars();
  double start[kStarCount + 1];
  for (int32_t i = 1; i <= kStarCount; ++i) start[i] = introScene.starZ[i];
  for (int32_t frame = 0; frame < 200; ++frame) StepStars();
  for (int32_t i = 1; i <= kStarCount; ++i) EXPECT_NEAR(introScene.starZ[i], start[i], 1e-9) << i;
}

TEST_F(IntroTest, TheWireWordHas37PointsAnd28EdgesInRange) {
  for (const auto& p : kWireWordPoints) {
    EXPECT_GE(p[0], -20.5);
    EXPECT_LE(p[0], 21.5);
    EXPECT_TRUE(p[1] == -3 || p[1] == 0 || p[1] == 1 || p[1] == 3);
    EXPECT_EQ(p[2], 0.0);
  }
  for (const auto& e : kWireWordEdges) {
    EXPECT_GE(e[0], 1);
    EXPECT_LE(e[0], 37);
    EXPECT_GE(e[1], 1);
    EXPECT_LE(e[1], 37);
  }
}

TEST_F(IntroTest, WithAllAnglesZeroTheWordLiesFlat) {
  LoadWireObject();
  ProjectWireObject();
  int32_t left = 800, right = 0, top = 600, bottom = 0;
  for (int32_t p = 1; p <= kPointCount; ++p) {
    const double x = kWireWordPoints[p - 1][0] * 2.5;
    const double y = kWireWordPoints[p - 1][1] * 2.9;
    EXPECT_EQ(introScene.screenX[p], int32_t(std::floor(4 * x + 400))) << p;
    EXPECT_EQ(introScene.screenY[p], int32_t(std::floor(4 * y + 300))) << p;
    left = std::min(left, introScene.screenX[p]);
    right = std::max(right, introScene.screenX[p]);
    top = std::min(top, introScene.screenY[p]);
    bottom = std::max(bottom, introScene.screenY[p]);
  }
  EXPECT_NEAR(right - left, 420, 2);
  EXPECT_NEAR(bottom - top, 70, 2);
  EXPECT_EQ((left + right) / 2, 405) << "right of centre by 5 pixels";
  EXPECT_DOUBLE_EQ(introScene.angleX, 0.025);
  EXPECT_DOUBLE_EQ(introScene.angleY, -0.015);
  EXPECT_DOUBLE_EQ(introScene.angleZ, 0.0);
}

TEST_F(IntroTest, LinesArePlottedPointByPointAndClipped) {
  DrawLine(10, 10, 10, 10, 255, 255, 255);  // zero length: one pixel
  int32_t lit = 0;
  for (uint32_t p : introScreen.pixel) lit += p != 0;
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(PixelAt(introScreen, 10, 10), kWhite);

  ClearIntroScreen();
  DrawLine(-10, 5, 10, 5, 1, 2, 3);  // 21 points, of which x = 1..10 are on screen (x > 0)
  lit = 0;
  for (int32_t x = 0; x < 800; ++x) lit += PixelAt(introScreen, x, 5) != 0;
  EXPECT_EQ(lit, 10);
  EXPECT_EQ(PixelAt(introScreen, 0, 5), 0u);
  EXPECT_EQ(PixelAt(introScreen, 10, 5), PackColour(1, 2, 3));

  ClearIntroScreen();
  DrawLine(795, 595, 815, 615, 255, 255, 255);  // leaves the screen at the corner
  EXPECT_EQ(PixelAt(introScreen, 795, 595), kWhite);
  EXPECT_EQ(PixelAt(introScreen, 799, 599), kWhite);
  lit = 0;
  for (uint32_t p : introScreen.pixel) lit += p != 0;
  EXPECT_EQ(lit, 5) << "points 0..6 of 29 are on the screen, in pixels 795, 795, 796, 797, 797, 798, 799";
}

TEST_F(IntroTest, TheBarsHaveTheirRowsAndColours) {
  DrawIntroBackground();
  for (int32_t row = 0; row < 600; ++row) {
    uint32_t expected = 0;
    if (row == 83 || row == 105 || row == 485 || row == 507) expected = PackColour(0, 0, 102);
    else if ((row >= 84 && row <= 104) || (row >= 486 && row <= 506)) expected = PackColour(0, 0, 170);
    EXPECT_EQ(PixelAt(introScreen, 0, row), expected) << row;
    EXPECT_EQ(PixelAt(introScreen, 799, row), expected) << row;
  }
}

// The columns of row `row` lit in white between x0 and x1.
std::string LitColumns(int32_t row, int32_t x0, int32_t x1) {
  std::string lit;
  for (int32_t x = x0; x <= x1; ++x) lit += PixelAt(introScreen, x, row) == kWhite ? '#' : '.';
  return lit;
}

TEST_F(IntroTest, BigTextIsClippedByColumnsAtTheScreenEdges) {
  LoadIntroFont();
  const std::string block = "_";  // the underscore's bottom row is all ink: glyph row 7 -> rows 14, 15
  struct Case {
    int32_t x;
    int32_t firstLit;  // -1: nothing drawn
    int32_t lastLit;
  };
  const Case cases[] = {
      {-2, 2, 13},     // font columns 1, 2 fall at k = -2 and 0 and are dropped
      {-14, -1, -1},   // nothing of the first character is drawn
      {784, 784, 799},  // drawn whole
      {786, 786, 799},  // first seven columns: k = 786..798; the eighth at 800 is dropped
  };
  for (const Case& c : cases) {
    ClearIntroScreen();
    DrawBigText(c.x, 100, block, 255, 255, 255);
    const std::string lit = LitColumns(114, 0, 799);
    const size_t first = lit.find('#');
    if (c.firstLit < 0) {
      EXPECT_EQ(first, std::string::npos) << "x " << c.x;
      continue;
    }
    EXPECT_EQ(int32_t(first), c.firstLit) << "x " << c.x;
    EXPECT_EQ(int32_t(lit.rfind('#')), c.lastLit) << "x " << c.x;
    EXPECT_EQ(LitColumns(115, 0, 799), lit) << "each font pixel is 2 x 2";
  }
}

TEST_F(IntroTest, LowerCaseDrawsAsCapitalsAndUnknownCodesLeaveABlankCell) {
  LoadIntroFont();
  DrawBigText(100, 100, "a", 255, 255, 255);
  ScreenBuffer lower = introScreen;
  ClearIntroScreen();
  DrawBigText(100, 100, "A", 255, 255, 255);
  EXPECT_EQ(std::memcmp(lower.pixel, introScreen.pixel, sizeof lower.pixel), 0);

  ClearIntroScreen();
  DrawBigText(100, 100, std::string("\x7F") + "\x01" + "{A", 255, 255, 255);  // 3 blank cells, then A
  for (int32_t x = 100; x < 148; ++x)
    for (int32_t y = 100; y < 116; ++y) ASSERT_EQ(PixelAt(introScreen, x, y), 0u) << x << "," << y;
  ClearIntroScreen();
  DrawBigText(148, 100, "A", 255, 255, 255);
  ScreenBuffer alone = introScreen;
  ClearIntroScreen();
  DrawBigText(100, 100, std::string("\x7F") + "\x01" + "{A", 255, 255, 255);
  EXPECT_EQ(std::memcmp(alone.pixel, introScreen.pixel, sizeof alone.pixel), 0);
}

TEST_F(IntroTest, ScrollTextIsFramedBySpacesAndUpperCased) {
  BuildScrollText("THE VELDRUNE 22", "  for you  ", "code by us");
  const std::string& text = introScene.scrollText;
  EXPECT_EQ(text.substr(0, 53), std::string(53, ' '));
  EXPECT_EQ(text.substr(53, 15), "THE VELDRUNE 22");
  EXPECT_NE(text.find("FOR YOU"), std::string::npos);
  EXPECT_NE(text.find("CODE BY US"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 58), std::string(58, ' '));
}

TEST_F(IntroTest, TheScrollerWrapsAfterEightFramesPerCharacter) {
  LoadIntroFont();
  BuildScrollText("THE VELDRUNE 22", " HELLO ", " WORLD ");
  const int32_t length = int32_t(introScene.scrollText.size());
  for (int32_t frame = 0; frame < 8; ++frame) StepScroller();
  EXPECT_EQ(introScene.scrollPos, 2);
  EXPECT_EQ(introScene.scrollX, 0.0);
  for (int32_t frame = 8; frame < 8 * (length - 50); ++frame) {
    StepScroller();
    ASSERT_GE(introScene.scrollX, -14.0);
  }
  EXPECT_EQ(introScene.scrollPos, 1);
  EXPECT_EQ(introScene.scrollX, 0.0);
}

TEST_F(IntroTest, BothBarsShowTheSameCharactersAtTheSameX) {
  LoadIntroFont();
  BuildScrollText("THE VELDRUNE 22", "", "");
  introScene.scrollPos = 50;  // the title is in view
  StepScroller();
  int32_t lit = 0;
  for (int32_t dy = 0; dy < 16; ++dy)
    for (int32_t x = 0; x < 800; ++x) {
      EXPECT_EQ(PixelAt(introScreen, x, 88 + dy), PixelAt(introScreen, x, 490 + dy));
      lit += PixelAt(introScreen, x, 88 + dy) == kWhite;
    }
  EXPECT_GT(lit, 100);
  for (int32_t x = 0; x < 800; ++x) {
    EXPECT_EQ(PixelAt(introScreen, x, 87), 0u);
    EXPECT_EQ(PixelAt(introScreen, x, 104), 0u);
  }
}

}  // namespace
