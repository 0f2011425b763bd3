#include "tests/unit/reader_frame_helper.h"

namespace reader_test {
namespace {

class HotspotTest : public ReaderTest {
 protected:
  void Click(int32_t x, int32_t y) {
    NotePointerMove(x, y);
    NoteLeftButton(true);
    ReaderTestFrame();
    NoteLeftButton(false);
  }
  // Every opaque pixel of the sprite, where the screen allows it, is on the screen.
  bool SpriteShownAt(int32_t sprite, int32_t x, int32_t y) {
    int32_t opaque = 0;
    for (int32_t r = 0; r < kSpriteSize; ++r)
      for (int32_t c = 0; c < kSpriteSize; ++c) {
        const uint32_t colour = spriteColours[sprite][r * kSpriteSize + c];
        if (colour == 0 || x + c < 1 || x + c > 799 || y + r < 1 || y + r > 599) continue;
        ++opaque;
        if (Pixel(x + c, y + r) != colour) return false;
      }
    return opaque > 0;
  }
};

TEST_F(HotspotTest, SpritesTakeTheirColoursFromTheirIndices) {
  for (int32_t s = 0; s < kSpriteCount; ++s) {
    int32_t used = 0;
    for (int32_t p = 0; p < kSpriteSize * kSpriteSize; ++p) {
      const int32_t index = kSpritePixels[s][p];
      EXPECT_EQ(spriteColours[s][p], kSpriteColours[s][index]) << "sprite " << s << " pixel " << p;
      used += index != 0;
    }
    EXPECT_GT(used, 0) << "sprite " << s;
  }
}

// While a finger works the screen the pointer is not drawn; it is again once a mouse
// does.
TEST_F(HotspotTest, AHiddenPointerIsNotDrawn) {
  NotePointerMove(400, 300);
  pointerHidden = true;
  ReaderTestFrame();
  EXPECT_FALSE(SpriteShownAt(kScrollSprite, 400, 300));
  EXPECT_FALSE(SpriteShownAt(kArrowSprite, 400, 300));
  pointerHidden = false;
  ReaderTestFrame();
  EXPECT_TRUE(SpriteShownAt(kScrollSprite, 400, 300));
}

TEST_F(HotspotTest, HoverUsesTheInclusiveRectangles) {
  const struct {
    int32_t x, y, row;
  } cases[] = {
      {351, 1, 19}, {352, 1, 0},  {351, 2, 0},   {350, 1, 0},   {351, 0, 0},  // the one-pixel row
      {72, 58, 1},  {241, 75, 1}, {242, 58, 0},  {71, 58, 0},   {72, 76, 0},  // corners of row 1
      {539, 96, 8}, {708, 113, 8}, {28, 60, 12}, {49, 74, 12},  {730, 61, 11},
      {764, 569, 14}, {780, 107, 13}, {435, 32, 18}, {57, 45, 21}, {723, 56, 20},
  };
  for (const auto& c : cases) {
    NotePointerMove(c.x, c.y);
    ReaderTestFrame();
    int32_t hovered = 0;
    for (int32_t i = 1; i <= kHotspotCount; ++i)
      if (hotspotTable.hover[i] == 1) {
        EXPECT_EQ(hovered, 0) << "two rows hovered at " << c.x << "," << c.y;
        hovered = i;
      }
    EXPECT_EQ(hovered, c.row) << c.x << "," << c.y;
    EXPECT_EQ(pointerState, c.row != 0 ? kPointerActive : kPointerNormal) << c.x << "," << c.y;
  }
}

TEST_F(HotspotTest, EachSectionButtonOpensItsSection) {
  const struct {
    int32_t x, y, section;
  } cases[] = {
      {100, 60, 1},  {100, 80, 2},  {100, 100, 3}, {100, 120, 4}, {100, 140, 5},
      {600, 60, 6},  {600, 80, 7},  {600, 100, 8}, {600, 120, 9}, {600, 140, 10},
      {351, 1, 11},  {700, 50, 12}, {60, 50, 13},  // rows 19, 20 and 21
  };
  for (const auto& c : cases) {
    readerState.currentSection = c.section == 1 ? 2 : 1;
    readerState.transition = 0;
    Click(c.x, c.y);
    EXPECT_EQ(readerState.currentSection, c.section) << c.x << "," << c.y;
    EXPECT_EQ(readerState.transition, 1) << c.x << "," << c.y;
  }
}

TEST_F(HotspotTest, GlowFadesTwoAFrameAndGrowsThirteen) {
  // The first step: every row fades from full glow, the hovered one stays full.
  NotePointerMove(100, 140);  // section 5
  ReaderTestFrame();
  for (int32_t i = 1; i <= kHotspotCount; ++i) EXPECT_EQ(hotspotTable.glow[i], i == 5 ? 125 : 123) << i;
  // A glow rectangle is drawn at alpha 123 over the exit row, inclusively:
  // (255, 100, 70) over (10, 20, 30) at 123/256.
  EXPECT_EQ(Pixel(28, 60), PackColour(127, 58, 49));
  EXPECT_EQ(Pixel(49, 74), PackColour(127, 58, 49));
  EXPECT_EQ(Pixel(50, 60), kMarker);
  EXPECT_EQ(Pixel(28, 75), kMarker);
  NotePointerMove(5, 300);
  RunFrames(62);
  EXPECT_EQ(hotspotTable.glow[1], 0);  // out after 63 frames
  EXPECT_EQ(hotspotTable.glow[5], 1);  // 125 - 2 * 62
  ReaderTestFrame();
  for (int32_t i = 1; i <= kHotspotCount; ++i) EXPECT_EQ(hotspotTable.glow[i], 0) << i;
  EXPECT_EQ(Pixel(28, 60), kMarker);  // no glow, no rectangle
  NotePointerMove(100, 140);
  // From 0 the first frame gains the whole 15; then 13 a frame.
  const int32_t rising[] = {15, 28, 41, 54, 67, 80, 93, 106, 119, 125, 125};
  for (const int32_t expected : rising) {
    ReaderTestFrame();
    EXPECT_EQ(hotspotTable.glow[5], expected);
  }
  NotePointerMove(5, 300);
  ReaderTestFrame();
  EXPECT_EQ(hotspotTable.glow[5], 123);
}

TEST_F(HotspotTest, HighlightsMarkSectionTuneAndSoundOff) {
  // Alpha 100 over the marker (10, 20, 30).
  const uint32_t kSectionMark = PackColour(52, 27, 33);  // (120, 40, 40)
  const uint32_t kRedMark = PackColour(80, 35, 41);      // (190, 60, 60)
  const uint32_t kTuneMark = PackColour(72, 35, 41);     // (170, 60, 60)
  struct Mark {
    int32_t x, y;
    uint32_t colour;
  };
  const struct {
    int32_t section, tune, soundOff;
    std::vector<Mark> marks;
  } cases[] = {
      {1, 1, 0, {{72, 58, kSectionMark}, {241, 75, kSectionMark}, {339, 17, kTuneMark}, {360, 32, kTuneMark}}},
      {10, 4, 0, {{539, 135, kSectionMark}, {414, 17, kTuneMark}}},
      {11, 3, 1, {{351, 1, kRedMark}, {730, 61, kRedMark}, {751, 75, kRedMark}, {389, 17, kTuneMark}}},
      {12, 2, 0, {{695, 45, kRedMark}, {723, 56, kRedMark}, {364, 17, kTuneMark}}},
      {13, 1, 1, {{730, 61, kRedMark}, {751, 75, kRedMark}, {339, 17, kTuneMark}, {360, 32, kTuneMark}}},
  };
  // Section 13 has no mark. Probes: a corner of every row that can be marked, section 13's, and pixels just
  // outside row 1 and row 19.
  const std::pair<int32_t, int32_t> probes[] = {
      {72, 58},  {72, 77},   {72, 97},   {72, 116}, {72, 136}, {539, 58}, {539, 77}, {539, 96}, {539, 115},
      {539, 135}, {730, 61}, {751, 75}, {351, 1},  {352, 1},  {351, 2},  {695, 45}, {723, 56}, {57, 45},
      {339, 17}, {360, 32},  {364, 17}, {389, 17}, {414, 17}, {241, 75}, {242, 75}, {241, 76}};
  for (const auto& c : cases) {
    readerState.currentSection = c.section;
    tuneTable.currentTune = c.tune;
    tuneTable.soundOff = c.soundOff;
    CopyBackground();
    DrawHighlights();
    for (const auto& at : probes) {
      uint32_t expected = kMarker;
      for (const Mark& m : c.marks)
        if (m.x == at.first && m.y == at.second) expected = m.colour;
      EXPECT_EQ(Pixel(at.first, at.second), expected) << "section " << c.section << " at " << at.first << ","
                                                      << at.second;
    }
  }
}

TEST_F(HotspotTest, SoundAndTuneClicksShareALockOfFifteenFrames) {
  // Held on the sound switch: toggles at frames 0, 15 and 30.
  NotePointerMove(735, 65);
  NoteLeftButton(true);
  for (int32_t frame = 0; frame <= 30; ++frame) {
    ReaderTestFrame();
    EXPECT_EQ(tuneTable.soundOff, frame < 15 || frame == 30 ? 1 : 0) << "frame " << frame;
  }
  NoteLeftButton(false);
  ReaderTestFrame();  // lock 13 after this frame
  // A tune click is ignored until fifteen frames after the last accepted click.
  NotePointerMove(370, 20);  // tune 2
  NoteLeftButton(true);
  int32_t acceptedAt = -1;
  for (int32_t frame = 1; frame <= 16 && acceptedAt < 0; ++frame) {
    ReaderTestFrame();
    if (tuneTable.currentTune == 2) acceptedAt = frame;
  }
  EXPECT_EQ(acceptedAt, 14);  // 1 frame released + 14 = 15 frames after frame 30
  EXPECT_EQ(tuneTable.soundOff, 0);
  NoteLeftButton(false);
  // Section clicks are not locked.
  tuneTable.clickLock = 0;
  Click(735, 65);
  EXPECT_EQ(tuneTable.clickLock, 14);
  Click(100, 120);  // section 4
  EXPECT_EQ(readerState.currentSection, 4);
  EXPECT_EQ(readerState.transition, 1);
}

// A click whose press and release both come between two frames.
TEST_F(HotspotTest, AClickShorterThanAFrameCountsOnce) {
  NotePointerMove(100, 120);  // section 4
  NoteLeftButton(true);
  NoteLeftButton(false);
  ReaderTestFrame();
  EXPECT_EQ(readerState.currentSection, 4);
  RunFrames(30);
  EXPECT_EQ(readerState.currentSection, 4);
  // On the sound switch: one toggle, where a held button toggles every fifteen frames.
  NotePointerMove(735, 65);
  NoteLeftButton(true);
  NoteLeftButton(false);
  NoteLeftButton(true);
  NoteLeftButton(false);
  RunFrames(20);  // held, the button would toggle it at frames 0 and 15
  EXPECT_EQ(tuneTable.soundOff, 1);
  // On the exit button: the reader ends after the frame of the click.
  NotePointerMove(35, 65);
  NoteLeftButton(true);
  NoteLeftButton(false);
  EXPECT_TRUE(ReaderTestFrame());
  EXPECT_FALSE(ReaderTestFrame());
}

TEST_F(HotspotTest, EachTuneButtonSelectsItsTuneAndSlidingOntoOneCounts) {
  const struct {
    int32_t x, tune;
  } cases[] = {{370, 2}, {395, 3}, {420, 4}, {345, 1}};
  for (const auto& c : cases) {
    tuneTable.clickLock = 0;
    Click(c.x, 20);
    EXPECT_EQ(tuneTable.currentTune, c.tune) << c.x;
    EXPECT_EQ(tuneTable.clickLock, 14) << c.x;
  }
  // The current tune's button does not switch silenced music back on.
  tuneTable.clickLock = 0;
  tuneTable.soundOff = 1;
  Click(345, 20);
  EXPECT_EQ(tuneTable.soundOff, 1);
  EXPECT_EQ(tuneTable.clickLock, 0);
  // Pressed on the background and slid onto tune 3's button with the button held.
  NotePointerMove(5, 300);
  NoteLeftButton(true);
  ReaderTestFrame();
  NotePointerMove(400, 25);
  ReaderTestFrame();
  EXPECT_EQ(tuneTable.currentTune, 3);
  EXPECT_EQ(tuneTable.soundOff, 0);
}

TEST_F(HotspotTest, TheExitButtonRequestsTheEnd) {
  ReaderTestFrame();
  EXPECT_EQ(exitRequested, 0);
  Click(40, 70);
  EXPECT_EQ(exitRequested, 1);
  NotePointerMove(5, 300);
  const int32_t presented = platformDouble.presentCount;
  EXPECT_FALSE(ReaderTestFrame());  // the loop ends before drawing another frame
  EXPECT_EQ(platformDouble.presentCount, presented);
  EXPECT_EQ(exitRequested, 1);
}

TEST_F(HotspotTest, ArrowButtonsStepAlsoDuringASectionChange) {
  ShowLongScratchSection(200);
  readerState.topLine = 50;
  readerState.lineOffset = 0;
  readerState.transition = 1;
  readerState.transitionExtent = 1;
  readerState.currentSection = 3;
  NotePointerMove(770, 560);  // down arrow
  NoteLeftButton(true);
  RunFrames(2);
  EXPECT_EQ(readerState.lineOffset, -6);
  NotePointerMove(770, 110);  // up arrow
  RunFrames(3);
  EXPECT_EQ(readerState.lineOffset, 3);
  EXPECT_EQ(readerState.topLine, 50);
}

TEST_F(HotspotTest, ThePointerSpriteFollowsWhatItIsOver) {
  ShowLongScratchSection(200);
  NotePointerMove(5, 300);
  ReaderTestFrame();
  EXPECT_TRUE(SpriteShownAt(kArrowSprite, 5, 300));
  NotePointerMove(100, 60);
  ReaderTestFrame();
  EXPECT_TRUE(SpriteShownAt(kActiveSprite, 100, 60));
  NotePointerMove(300, 300);
  ReaderTestFrame();
  EXPECT_EQ(pointerState, kPointerOverText);
  EXPECT_TRUE(SpriteShownAt(kScrollSprite, 300, 300));
  NoteLeftButton(true);
  ReaderTestFrame();
  NotePointerMove(500, 400);
  ReaderTestFrame();
  EXPECT_TRUE(SpriteShownAt(kGrabSprite, 300, 300));
  EXPECT_TRUE(SpriteShownAt(kPullSprite, 500, 400));
}

TEST_F(HotspotTest, SpritesAreCutAtTheScreenEdgesAndNeverDrawColumnOrRowZero) {
  const std::pair<int32_t, int32_t> places[] = {{0, 0}, {-5, 300}, {400, -3}, {792, 592}, {799, 599}, {1, 1}};
  for (int32_t sprite = 0; sprite < kSpriteCount; ++sprite)
    for (const auto& at : places) {
      std::fill(std::begin(readerScreen.pixel), std::end(readerScreen.pixel), kMarker);
      DrawSprite(sprite, at.first, at.second);
      int32_t expected = 0;
      for (int32_t r = 0; r < kSpriteSize; ++r)
        for (int32_t c = 0; c < kSpriteSize; ++c) {
          const int32_t x = at.first + c, y = at.second + r;
          if (spriteColours[sprite][r * kSpriteSize + c] != 0 && x >= 1 && x <= 799 && y >= 1 && y <= 599) ++expected;
        }
      int32_t drawn = 0;
      for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x)
          if (Pixel(x, y) != kMarker) {
            ++drawn;
            EXPECT_TRUE(x >= 1 && y >= 1) << "sprite " << sprite << " at " << x << "," << y;
          }
      EXPECT_EQ(drawn, expected) << "sprite " << sprite << " at " << at.first << "," << at.second;
    }
}

}  // namespace
}  // namespace reader_test
