#include <cmath>

#include "tests/unit/reader_frame_helper.h"

namespace reader_test {
namespace {

constexpr int32_t kLeft = kTextWindow.x;
constexpr int32_t kTop = kTextWindow.y;
constexpr int32_t kRight = kTextWindow.x + kTextWindow.width;   // 752, inclusive
constexpr int32_t kBottom = kTextWindow.y + kTextWindow.height;  // 555, inclusive
const std::string kBlocks80(80, '\xDB');                          // full-block cells
const uint32_t kWhiteBlock = PackColour(252, 254, 252);
const uint32_t kRedBlock = PackColour(252, 178, 176);

class TextViewTest : public ReaderTest {
 protected:
  // Shows `lines` from top line `top` at the given offset on the marker background.
  void Draw(const std::vector<std::string>& lines, int32_t top, int32_t offset) {
    ShowScratchLines(lines);
    readerState.topLine = top;
    readerState.lineOffset = offset;
    CopyBackground();
    DrawTextView(readerState.topLine);
  }
  bool WindowUntouched() {
    for (int32_t y = kTop - 30; y <= kBottom + 30; ++y)
      for (int32_t x = 0; x < kScreenWidth; ++x)
        if (Pixel(x, y) != kMarker) return false;
    return true;
  }
};

TEST_F(TextViewTest, OnlyExactBarTagsAreBars) {
  const struct {
    const char* line;
    int32_t tag;
  } cases[] = {
      {"<H1>", 1},   {"<H6>", 6},    {"<H9>", 9},    {"<H10>", 10}, {"<H13>", 13}, {"<H0>", 0},
      {"<H14>", 0},  {"<H10> ", 0},  {" <H1>", 0},   {"<h1>", 0},   {"<H01>", 0},  {"<H1", 0},
      {"<H1>x", 0},  {"", 0},        {"<H19>", 0},   {"<HH>", 0},   {"<END>", 0},  {"<H2>>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(BarTagNumber(c.line), c.tag) << '"' << c.line << '"';
}

TEST_F(TextViewTest, SlotsStartTwelveRowsAboveTheWindowPlusTheOffset) {
  // Line i is white blocks in ink 1 when even, red (ink 2) when odd.
  std::vector<std::string> lines(50, kBlocks80);
  ShowScratchLines(lines);
  for (int32_t i = 1; i < 50; i += 2) contentStore.lineInk[i][kScratchSection] = 2;

  // Offset 1 (a freshly loaded section): only line 1's bottom row shows, at row top.
  readerState.topLine = 1;
  readerState.lineOffset = 1;
  CopyBackground();
  DrawTextView(1);
  EXPECT_EQ(Pixel(kLeft + 5, kTop - 1), kMarker);
  EXPECT_EQ(Pixel(kLeft + 5, kTop), kRedBlock);       // line 1
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 1), kWhiteBlock);  // line 2 starts here
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 12), kWhiteBlock);
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 13), kRedBlock);  // line 3

  // Offset 0: topLine's slot lies wholly above the window; topLine + 1 starts at row top.
  readerState.lineOffset = 0;
  CopyBackground();
  DrawTextView(1);
  EXPECT_EQ(Pixel(kLeft + 5, kTop - 1), kMarker);
  EXPECT_EQ(Pixel(kLeft + 5, kTop), kWhiteBlock);
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 11), kWhiteBlock);
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 12), kRedBlock);
  // Text on the bottom row of the window is drawn; the row below is not.
  EXPECT_NE(Pixel(kLeft + 5, kBottom), kMarker);
  EXPECT_EQ(Pixel(kLeft + 5, kBottom + 1), kMarker);
  // 80 cells start at left + 5 and end at left + 724.
  EXPECT_EQ(Pixel(kLeft + 4, kTop + 5), kMarker);
  EXPECT_EQ(Pixel(kLeft + 724, kTop + 5), kWhiteBlock);
  EXPECT_EQ(Pixel(kLeft + 725, kTop + 5), kMarker);
}

TEST_F(TextViewTest, LongLinesAreCutAtTheWindowsRightEdge) {
  Draw({"", "", std::string(90, '\xDB')}, 1, 1);
  EXPECT_EQ(Pixel(kRight, kTop + 5), kWhiteBlock);
  EXPECT_EQ(Pixel(kRight + 1, kTop + 5), kMarker);
}

TEST_F(TextViewTest, ATagFollowedByASpaceIsText) {
  Draw({"", "", "<H10> "}, 1, 1);
  // Text cells are opaque: the first cell's top-left pixel is glyph background.
  EXPECT_EQ(Pixel(kLeft + 5, kTop + 1), 0u);
  // A bar would have coloured row top + 4 across the whole window.
  EXPECT_EQ(Pixel(kLeft + 1, kTop + 4), kMarker);
}

TEST_F(TextViewTest, NothingIsDrawnFromTheLineCountOn) {
  Draw({"", kBlocks80, kBlocks80, "<H13>"}, 4, 1);
  EXPECT_TRUE(WindowUntouched());
  Draw({"", kBlocks80, kBlocks80, "<H13>"}, 7, 1);
  EXPECT_TRUE(WindowUntouched());
}

TEST_F(TextViewTest, RulesSpanTheWindowOnlyStrictlyInsideIt) {
  // topLine 0, offset o: line i's rule row is top + o - 6 + 12 i.
  const struct {
    int32_t line, offset, row;
    bool drawn;
  } cases[] = {
      {0, 6, kTop, false},           // on the window's top row
      {0, 7, kTop + 1, true},        //
      {32, 1, kTop + 379, true},     //
      {32, 7, kBottom - 1, true},    //
      {33, -4, kBottom, false},      // on the window's bottom row
      {33, -3, kBottom + 1, false},  // below it
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines(40, "");
    lines[size_t(c.line)] = "<H1>";
    Draw(lines, 0, c.offset);
    const uint32_t expected = c.drawn ? PackColour(255, 255, 255) : kMarker;
    EXPECT_EQ(Pixel(kLeft + 1, c.row), expected) << "row " << c.row;
    EXPECT_EQ(Pixel(kRight - 1, c.row), expected) << "row " << c.row;
    EXPECT_EQ(Pixel(kLeft, c.row), kMarker) << "row " << c.row;
    EXPECT_EQ(Pixel(kRight, c.row), kMarker) << "row " << c.row;
    EXPECT_EQ(Pixel(kLeft + 1, c.row - 1), kMarker);
    EXPECT_EQ(Pixel(kLeft + 1, c.row + 1), kMarker);
  }
}

TEST_F(TextViewTest, GradientRulesClimbHoldAndFall) {
  const struct {
    const char* tag;
    uint32_t unit;  // the channels that carry v
  } cases[] = {
      {"<H2>", 0x010101}, {"<H3>", 0x010000}, {"<H4>", 0x000100}, {"<H5>", 0x000001},
  };
  // Pixel k sits at x = left + 1 + k.
  const struct {
    int32_t k;
    uint32_t v;
  } points[] = {{0, 1}, {1, 2}, {248, 249}, {249, 250}, {478, 250}, {479, 249}, {725, 3}, {726, 2}};
  for (const auto& c : cases) {
    Draw({"", "", c.tag}, 1, 1);  // line 2's rule row: top + 7
    for (const auto& p : points)
      EXPECT_EQ(Pixel(kLeft + 1 + p.k, kTop + 7), p.v * c.unit) << c.tag << " k " << p.k;
  }
}

TEST_F(TextViewTest, RainbowRuleFollowsTheSineFormulaAndDrifts) {
  // At phase 0 pixel 0 is mid-grey in all three channels.
  Draw({"", "", "<H6>"}, 1, 1);
  EXPECT_EQ(Pixel(kLeft + 1, kTop + 7), PackColour(125, 125, 125));
  // Worked by hand: phase 42 gives t = 42 at pixel 0 and t = 142 at pixel 100.
  rainbowPhase = 42;
  CopyBackground();
  DrawTextView(1);
  EXPECT_EQ(Pixel(kLeft + 1, kTop + 7), PackColour(135, 141, 130));
  EXPECT_EQ(Pixel(kLeft + 101, kTop + 7), PackColour(160, 176, 143));
  for (const int32_t phase : {42, 14 * 5000}) {
    rainbowPhase = phase;
    CopyBackground();
    DrawTextView(1);
    for (const int32_t k : {0, 100, 523, 726}) {
      const double t = k + phase;
      const uint32_t expected = PackColour(int32_t(std::lround(124 * std::sin(0.002 * t) + 125)),
                                           int32_t(std::lround(124 * std::sin(0.003 * t) + 125)),
                                           int32_t(std::lround(124 * std::sin(0.001 * t) + 125)));
      EXPECT_EQ(Pixel(kLeft + 1 + k, kTop + 7), expected) << "phase " << phase << " k " << k;
    }
  }
}

TEST_F(TextViewTest, EachReaderFrameMovesTheRainbow14AndThePhaseWrapsAround) {
  rainbowPhase = 100;
  ReaderTestFrame();
  EXPECT_EQ(rainbowPhase, 114);
  RunFrames(2);
  EXPECT_EQ(rainbowPhase, 142);
  // About 30 days in, the phase runs past the largest 32-bit value and wraps.
  rainbowPhase = INT32_MAX - 5;
  ReaderTestFrame();
  EXPECT_EQ(rainbowPhase, INT32_MIN + 8);
}

TEST_F(TextViewTest, BarsAreLitInTheMiddleAndCutStrictlyAtTheWindowEdges) {
  const uint32_t levels[7] = {50, 100, 150, 200, 150, 100, 50};
  const struct {
    const char* tag;
    uint32_t unit;
  } colours[] = {{"<H7>", 0x010000},  {"<H8>", 0x000100},  {"<H9>", 0x000001}, {"<H10>", 0x010100},
                 {"<H11>", 0x010001}, {"<H12>", 0x000101}, {"<H13>", 0x010101}};
  for (const auto& c : colours) {
    Draw({"", "", c.tag}, 1, 1);  // slot of line 2 starts at top + 1: rows top + 4 .. top + 10
    for (int32_t r = 0; r < 7; ++r) {
      EXPECT_EQ(Pixel(kLeft + 1, kTop + 4 + r), levels[r] * c.unit) << c.tag << " row " << r;
      EXPECT_EQ(Pixel(kRight - 1, kTop + 4 + r), levels[r] * c.unit) << c.tag << " row " << r;
      EXPECT_EQ(Pixel(kRight, kTop + 4 + r), kMarker);
    }
    EXPECT_EQ(Pixel(kLeft + 1, kTop + 3), kMarker);
    EXPECT_EQ(Pixel(kLeft + 1, kTop + 11), kMarker);
  }
  // A bar straddling the top edge: slot at top - 6, rows top - 3 .. top + 3.
  std::vector<std::string> lines(40, "");
  lines[0] = "<H7>";
  Draw(lines, 0, 6);
  EXPECT_EQ(Pixel(kLeft + 1, kTop - 1), kMarker);
  EXPECT_EQ(Pixel(kLeft + 1, kTop), kMarker);  // level 200, but on the edge row
  EXPECT_EQ(Pixel(kLeft + 1, kTop + 1), PackColour(150, 0, 0));
  EXPECT_EQ(Pixel(kLeft + 1, kTop + 3), PackColour(50, 0, 0));
  // Straddling the bottom edge: line 33's slot at top + 377, rows top + 380 .. top + 386.
  lines[0] = "";
  lines[33] = "<H7>";
  Draw(lines, 0, -7);
  EXPECT_EQ(Pixel(kLeft + 1, kBottom - 6), PackColour(50, 0, 0));
  EXPECT_EQ(Pixel(kLeft + 1, kBottom - 3), PackColour(200, 0, 0));
  EXPECT_EQ(Pixel(kLeft + 1, kBottom - 1), PackColour(100, 0, 0));
  EXPECT_EQ(Pixel(kLeft + 1, kBottom), kMarker);
  EXPECT_EQ(Pixel(kLeft + 1, kBottom + 1), kMarker);
}

}  // namespace
}  // namespace reader_test
