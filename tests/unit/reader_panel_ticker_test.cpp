#include "app/startup.h"
#include "tests/unit/reader_frame_helper.h"

namespace reader_test {
namespace {

constexpr int32_t kTickerTop = 569;
const uint32_t kWhiteBlock = PackColour(252, 254, 252);
const uint32_t kRedBlock = PackColour(252, 178, 176);

// The pixels of a screen rectangle, inclusive.
std::vector<uint32_t> Area(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  std::vector<uint32_t> pixels;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) pixels.push_back(Pixel(x, y));
  return pixels;
}

bool AreaIsMarker(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  for (const uint32_t p : Area(left, right, top, bottom))
    if (p != kMarker) return false;
  return true;
}

class PanelTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    issueTitle = kIssueTitle;
  }
  // The panel's rows top..bottom (columns 266..511) as DrawStatusPanel left them.
  std::vector<uint32_t> PanelRows(int32_t top, int32_t bottom) {
    CopyBackground();
    DrawStatusPanel();
    return Area(266, 511, top, bottom);
  }
  // The same rows with only `text` drawn at row y in `tint`.
  std::vector<uint32_t> Expected(int32_t y, const std::string& text, int32_t tint, int32_t top, int32_t bottom) {
    CopyBackground();
    DrawText(266, y, text, 266, 511, 61, 150, tint);
    return Area(266, 511, top, bottom);
  }
};

TEST_F(PanelTest, ShowsSectionTuneAndComposer) {
  readerState.currentSection = 8;
  tuneTable.currentTune = 3;
  EXPECT_EQ(PanelRows(74, 85), Expected(74, std::string(kSectionTitles[8]), 9, 74, 85));
  EXPECT_EQ(PanelRows(101, 112), Expected(101, tuneTable.title[3], 9, 101, 112));
  EXPECT_EQ(PanelRows(127, 138), Expected(127, tuneTable.composer[3], 9, 127, 138));
  EXPECT_EQ(PanelRows(114, 125), Expected(114, "COMPOSED BY:", 10, 114, 125));
  // The issue title has its own clip: columns 282..502, rows 40..55.
  CopyBackground();
  DrawStatusPanel();
  const std::vector<uint32_t> title = Area(270, 510, 35, 56);
  CopyBackground();
  DrawText(282, 40, kIssueTitle, 282, 502, 40, 55, 10);
  EXPECT_EQ(title, Area(270, 510, 35, 56));
}

TEST_F(PanelTest, WithSoundOffShowsTheNoticeAndNoComposer) {
  tuneTable.soundOff = 1;
  EXPECT_EQ(PanelRows(101, 112), Expected(101, "Sound is switched off.", 9, 101, 112));
  CopyBackground();
  DrawStatusPanel();
  EXPECT_TRUE(AreaIsMarker(266, 511, 113, 139));
  tuneTable.soundOff = 0;
  CopyBackground();
  DrawStatusPanel();
  EXPECT_FALSE(AreaIsMarker(266, 511, 113, 139));
}

TEST_F(PanelTest, TimeLineIsTwoDigitsEachAndCutAtRow150) {
  const struct {
    TimeOfDay time;
    const char* line;
  } cases[] = {{{0, 0, 1}, "SYSTEM TIME: 00:00:01"}, {{9, 5, 7}, "SYSTEM TIME: 09:05:07"},
               {{23, 59, 59}, "SYSTEM TIME: 23:59:59"}};
  for (const auto& c : cases) {
    platformDouble.timeOfDay = c.time;
    EXPECT_EQ(PanelRows(141, 152), Expected(141, c.line, 10, 141, 152)) << c.line;
  }
  CopyBackground();
  DrawStatusPanel();
  EXPECT_TRUE(AreaIsMarker(0, 799, 151, 152));
}

class TickerTest : public ReaderTest {
 protected:
  // The down-arrow hotspot's glow reaches row 569 right of x = 763.
  bool TickerRowsUntouched() { return AreaIsMarker(0, 763, kTickerTop, kTickerTop + 11); }
};

TEST_F(TickerTest, TheFirstFrameDrawsNothingThenTheTextEntersFromTheRight) {
  tickerText = std::string(101, ' ') + "HELLO";
  ReaderTestFrame();
  EXPECT_TRUE(TickerRowsUntouched());
  EXPECT_EQ(tickerPos, 1);
  EXPECT_EQ(tickerX, 7);
  ReaderTestFrame();  // spaces: opaque black cells from x = 7, clipped at 24
  EXPECT_EQ(Pixel(23, kTickerTop), kMarker);
  EXPECT_EQ(Pixel(24, kTickerTop), 0u);
  EXPECT_EQ(Pixel(753, kTickerTop + 11), 0u);
  EXPECT_EQ(Pixel(754, kTickerTop), kMarker);
  EXPECT_EQ(Pixel(24, kTickerTop - 1), kMarker);
  EXPECT_EQ(Pixel(24, kTickerTop + 12), kMarker);
  const int32_t xs[] = {6, 5, 4, 3, 2, 1, 0, 7};
  for (const int32_t x : xs) {
    EXPECT_EQ(tickerX, x);
    ReaderTestFrame();
  }
  EXPECT_EQ(tickerPos, 2);
}

TEST_F(TickerTest, WrapsThroughOneEmptyStepAndBackwardsToTheEnd) {
  tickerText = "\xDB\xDB\xDB";
  tickerPos = 2;
  tickerX = 0;
  ReaderTestFrame();
  EXPECT_EQ(tickerPos, 3);  // the last character still gets its step
  EXPECT_EQ(tickerX, 7);
  RunFrames(8);
  EXPECT_EQ(tickerPos, 0);
  EXPECT_EQ(tickerX, 7);
  for (int32_t i = 0; i < 8; ++i) {
    ReaderTestFrame();
    EXPECT_TRUE(TickerRowsUntouched()) << i;
  }
  EXPECT_EQ(tickerPos, 1);
  ReaderTestFrame();
  EXPECT_EQ(Pixel(30, kTickerTop), kWhiteBlock);
  // The other way: from the first character to the last.
  readerState.tickerSpeed = 1;
  tickerPos = 1;
  tickerX = 8;
  ReaderTestFrame();
  EXPECT_EQ(tickerPos, 3);
  EXPECT_EQ(tickerX, 1);
}

TEST_F(TickerTest, SpeedZeroFreezesButStillDraws) {
  tickerText = std::string(200, '\xDB');
  readerState.tickerSpeed = 0;
  tickerPos = 50;
  tickerX = 4;
  RunFrames(5);
  EXPECT_EQ(tickerPos, 50);
  EXPECT_EQ(tickerX, 4);
  EXPECT_EQ(Pixel(24, kTickerTop), kWhiteBlock);
}

TEST_F(TickerTest, BraceGroupsAreHiddenAndOnlyTheEightCodesColour) {
  const struct {
    const char* text;
    uint32_t after;  // colour of the cell after the group
  } cases[] = {
      {"\xDB{X}\xDB", kWhiteBlock}, {"\xDB{R}\xDB", kRedBlock},  {"\xDB{r}\xDB", kWhiteBlock},
      {"\xDB{}}\xDB", kWhiteBlock}, {"\xDB{{}\xDB", kWhiteBlock},
  };
  for (const auto& c : cases) {
    CopyBackground();
    tickerColour = 1;
    DrawTickerText(100, kTickerTop, c.text, 24, 753, 0, 600);
    EXPECT_EQ(Pixel(100, kTickerTop), kWhiteBlock) << c.text;
    EXPECT_EQ(Pixel(108, kTickerTop + 11), kWhiteBlock) << c.text;
    EXPECT_TRUE(AreaIsMarker(109, 131, kTickerTop, kTickerTop + 11)) << c.text;
    EXPECT_EQ(Pixel(132, kTickerTop), c.after) << c.text;
  }
  // Characters step 8 pixels: the ninth column of a cell is covered by the next one.
  // Codes below 32 draw the blank cell of the space.
  CopyBackground();
  tickerColour = 2;
  DrawTickerText(100, kTickerTop, "\xDB\x01\xDB", 24, 753, 0, 600);
  EXPECT_EQ(Pixel(107, kTickerTop), kRedBlock);
  EXPECT_EQ(Pixel(108, kTickerTop), 0u);
  EXPECT_EQ(Pixel(115, kTickerTop), 0u);
  EXPECT_EQ(Pixel(116, kTickerTop), kRedBlock);
  EXPECT_EQ(Pixel(124, kTickerTop), kRedBlock);
  EXPECT_EQ(Pixel(125, kTickerTop), kMarker);
}

TEST_F(TickerTest, ACodeSetsTheStartColourWhenItShiftsOutInEitherDirection) {
  tickerText = std::string(101, ' ') + "{R}" + std::string(100, '\xDB');
  tickerPos = 102;  // the code's brace
  tickerX = 0;
  ReaderTestFrame();
  EXPECT_EQ(tickerPos, 103);
  EXPECT_EQ(tickerStartColour, 2);
  ReaderTestFrame();
  EXPECT_EQ(tickerColour, 2);
  // Turned round, the colour stays red as the code moves back to the right.
  readerState.tickerSpeed = 1;
  for (int32_t i = 0; i < 30; ++i) {
    ReaderTestFrame();
    EXPECT_EQ(tickerStartColour, 2) << i;
  }
  EXPECT_LT(tickerPos, 102);
  // The blocks after the code are drawn red.
  const int32_t firstBlockX = tickerX + 8 * (105 - tickerPos);
  ReaderTestFrame();
  EXPECT_EQ(Pixel(firstBlockX + 1, kTickerTop), kRedBlock);
}

TEST_F(TickerTest, EachDrawStartsInTheStartColour) {
  // The window's first three cells are left of the clip; the fourth is white, then a
  // red code. The code's red must not carry into the next frame's first cells.
  tickerText = std::string(4, '\xDB') + "{R}" + std::string(100, '\xDB');
  tickerPos = 1;
  tickerX = 5;
  ReaderTestFrame();
  EXPECT_EQ(tickerColour, 2);
  EXPECT_EQ(Pixel(5 + 24 + 4, kTickerTop), kWhiteBlock);
  ReaderTestFrame();
  EXPECT_EQ(Pixel(4 + 24 + 4, kTickerTop), kWhiteBlock);
}

TEST_F(TickerTest, AStepLooksForACodeAtThePositionBeforeItMoves) {
  // Characters 1..7: A B { G } C D; the code starts at position 3.
  const struct {
    int32_t speed, pos, startColour;
  } cases[] = {
      {-1, 3, 3},  // forwards from the code: it shifts out, green
      {-1, 2, 1},  // forwards from the character before it
      {1, 3, 3},   // backwards from the code
      {1, 4, 1},   // backwards from the character after the brace
  };
  for (const auto& c : cases) {
    tickerText = "AB{G}CD";
    tickerStartColour = 1;
    readerState.tickerSpeed = c.speed;
    tickerPos = c.pos;
    tickerX = c.speed < 0 ? 0 : 8;
    ReaderTestFrame();
    EXPECT_EQ(tickerPos, c.pos - c.speed) << "speed " << c.speed << " from " << c.pos;
    EXPECT_EQ(tickerStartColour, c.startColour) << "speed " << c.speed << " from " << c.pos;
  }
}

}  // namespace
}  // namespace reader_test
