#include "tests/unit/reader_frame_helper.h"

namespace reader_test {
namespace {

constexpr int32_t kLongLines = 233;  // last top line 200
constexpr int32_t kLastTop = kLongLines - kWindowLines;

class ScrollTest : public ReaderTest {
 protected:
  void ShowLong(int32_t topLine, int32_t offset) {
    ShowLongScratchSection(kLongLines);
    readerState.topLine = topLine;
    readerState.lineOffset = offset;
  }
  void HoldKey(Key key, int32_t frames) {
    NoteKey(key, true);
    RunFrames(frames);
    NoteKey(key, false);
  }
  // The pull sprite shows at (x, y): one of its pixels that the pointer sprite drawn
  // over it (the active one) leaves clear is on the screen.
  bool PullSpriteShownAt(int32_t x, int32_t y) {
    for (int32_t p = 0; p < kSpriteSize * kSpriteSize; ++p) {
      const uint32_t pull = spriteColours[kPullSprite][p];
      if (pull != 0 && spriteColours[kActiveSprite][p] == 0 &&
          Pixel(x + p % kSpriteSize, y + p / kSpriteSize) == pull)
        return true;
    }
    return false;
  }
};

TEST_F(ScrollTest, ArrowKeysStepThreePixelsAndRestAtBothEnds) {
  const struct {
    int32_t top, offset;
    Key key;
    int32_t frames, expectTop, expectOffset;
  } cases[] = {
      {1, 1, kKeyUp, 3, 1, 10},         // three steps: still on the same line
      {1, 1, kKeyUp, 4, 0, 1},          // the fourth step passes a line
      {1, 1, kKeyUp, 12, 0, 1},         // and the start holds it there
      {0, -5, kKeyUp, 3, 0, -5},        // resting at the start with any offset
      {1, 1, kKeyDown, 4, 1, -11},      //
      {1, 1, kKeyDown, 5, 2, -2},       //
      {kLastTop - 1, -6, kKeyDown, 3, kLastTop, -3},
      {kLastTop - 1, -6, kKeyDown, 9, kLastTop, -3},  // the end keeps its offset
      {kLastTop, -9, kKeyDown, 4, kLastTop, -9},
      {5, 0, kKeyUp, 4, 5, 12},         // from a line boundary, 12 is still this line
      {5, 0, kKeyUp, 5, 4, 3},          // and the fifth step rests 3 into the line above
  };
  for (const auto& c : cases) {
    ShowLong(c.top, c.offset);
    HoldKey(c.key, c.frames);
    EXPECT_EQ(readerState.topLine, c.expectTop) << "from " << c.top << "/" << c.offset << " for " << c.frames;
    EXPECT_EQ(readerState.lineOffset, c.expectOffset) << "from " << c.top << "/" << c.offset << " for " << c.frames;
  }
}

TEST_F(ScrollTest, RightAfterALoadFourUpStepsReachTheStart) {
  LoadSection(1);  // the editorial, topLine 1, offset 1
  NoteKey(kKeyUp, true);
  const int32_t offsets[] = {4, 7, 10, 1, 1, 1};
  for (const int32_t expected : offsets) {
    ReaderTestFrame();
    EXPECT_EQ(readerState.lineOffset, expected);
  }
  EXPECT_EQ(readerState.topLine, 0);
}

TEST_F(ScrollTest, EachPressOfATickerKeyChangesTheSpeedOnce) {
  ASSERT_EQ(readerState.tickerSpeed, -1);
  HoldKey(kKeyLeft, 6);
  EXPECT_EQ(readerState.tickerSpeed, -2);
  ReaderTestFrame();  // released
  HoldKey(kKeyLeft, 2);
  EXPECT_EQ(readerState.tickerSpeed, -3);
  for (int32_t i = 0; i < 4; ++i) {
    ReaderTestFrame();
    HoldKey(kKeyLeft, 1);
  }
  EXPECT_EQ(readerState.tickerSpeed, -5);
  // Right straight after left counts at once, and stops at 5.
  HoldKey(kKeyRight, 3);
  EXPECT_EQ(readerState.tickerSpeed, -4);
  for (int32_t i = 0; i < 12; ++i) {
    ReaderTestFrame();
    HoldKey(kKeyRight, 1);
  }
  EXPECT_EQ(readerState.tickerSpeed, 5);
}

TEST_F(ScrollTest, ASectionChangeCloses49FramesLoadsThenOpens49Frames) {
  ASSERT_EQ(readerState.shownSection, 1);
  NotePointerMove(100, 80);  // section 2's button
  NoteLeftButton(true);
  ReaderTestFrame();
  NoteLeftButton(false);
  EXPECT_EQ(readerState.currentSection, 2);  // at the click
  EXPECT_EQ(readerState.transition, 1);
  NotePointerMove(5, 300);

  // Pixels of the frames that show the last closing and the first opening mask.
  int32_t frame = 0;
  int32_t openRowsAtLastClose = -1, openRowsAtFirstOpen = -1;
  platformDouble.onPresent = [&](int32_t, const ScreenBuffer&) {
    if (frame != 49 && frame != 50) return;
    int32_t open = 0;
    for (int32_t y = kTextWindow.y; y <= kTextWindow.y + kTextWindow.height + 1; ++y)
      for (int32_t x = kTextWindow.x; x <= kTextWindow.x + kTextWindow.width; ++x)
        if (Pixel(x, y) != 0) {
          ++open;
          EXPECT_TRUE(y == kTextWindow.y + 1 || y == kTextWindow.y + kTextWindow.height) << x << "," << y;
        }
    (frame == 49 ? openRowsAtLastClose : openRowsAtFirstOpen) = open;
  };
  std::vector<int32_t> extents;
  for (frame = 1; frame <= 98; ++frame) {
    extents.push_back(readerState.transitionExtent);
    ReaderTestFrame();
    EXPECT_EQ(readerState.shownSection, frame < 49 ? 1 : 2) << "frame " << frame;
    EXPECT_EQ(readerState.transition, frame < 49 ? 1 : frame < 98 ? 2 : 0) << "frame " << frame;
    if (frame == 49) {
      EXPECT_EQ(readerState.topLine, 1);
      EXPECT_EQ(readerState.lineOffset, 1);
    }
    if (frame == 10) {
      // A click on another section, and the arrow keys, change nothing meanwhile.
      NotePointerMove(100, 100);
      NoteLeftButton(true);
      NoteKey(kKeyDown, true);
    }
    if (frame == 11) {
      NoteLeftButton(false);
      NotePointerMove(5, 300);
    }
    if (frame == 60) NoteKey(kKeyDown, false);
  }
  platformDouble.onPresent = nullptr;
  EXPECT_EQ(readerState.currentSection, 2);
  EXPECT_EQ(readerState.topLine, 1);
  EXPECT_EQ(readerState.lineOffset, 1);
  std::vector<int32_t> expected;
  for (int32_t e = 1; e <= 385; e += 8) expected.push_back(e);
  for (int32_t e = 386; e >= 2; e -= 8) expected.push_back(e);
  EXPECT_EQ(extents, expected);
  // The last closing frame leaves rows top + 1 and top + 386 open over the old text;
  // the first opening frame is fully covered.
  EXPECT_GT(openRowsAtLastClose, 0);
  EXPECT_EQ(openRowsAtFirstOpen, 0);
}

TEST_F(ScrollTest, ClickingTheCurrentSectionDoesNothing) {
  NotePointerMove(100, 60);  // section 1's button
  NoteLeftButton(true);
  RunFrames(3);
  EXPECT_EQ(readerState.transition, 0);
  EXPECT_EQ(readerState.currentSection, 1);
}

TEST_F(ScrollTest, AScrollbarPressJumpsToTheMatchingLine) {
  const struct {
    int32_t y, top;
  } cases[] = {{127, 1}, {323, 100}, {519, 199}, {520, kLastTop}, {530, kLastTop}, {541, kLastTop}};
  for (const auto& c : cases) {
    ShowLong(1, 1);
    NotePointerMove(770, c.y);
    NoteLeftButton(true);
    ReaderTestFrame();
    NoteLeftButton(false);
    ReaderTestFrame();
    EXPECT_EQ(readerState.topLine, c.top) << "y " << c.y;
    EXPECT_EQ(readerState.lineOffset, 0) << "y " << c.y;
  }
  // At the last top line the thumb stands at y = 520, covering rows 520 .. 550.
  NotePointerMove(5, 300);
  ReaderTestFrame();
  EXPECT_EQ(ThumbOffset(), 394);
  EXPECT_EQ(Pixel(770, 519), kMarker);
  EXPECT_NE(Pixel(770, 520), kMarker);
  EXPECT_NE(Pixel(778, 550), kMarker);
  EXPECT_EQ(Pixel(779, 550), kMarker);
  EXPECT_EQ(Pixel(770, 551), kMarker);
  // Outside the zone (its bounds are strict) a press does nothing.
  for (const auto& at : {std::pair{770, 542}, std::pair{765, 300}, std::pair{778, 300}, std::pair{770, 126}}) {
    ShowLong(50, 1);
    NotePointerMove(at.first, at.second);
    NoteLeftButton(true);
    ReaderTestFrame();
    NoteLeftButton(false);
    EXPECT_EQ(readerState.topLine, 50) << at.first << "," << at.second;
  }
}

TEST_F(ScrollTest, TheThumbStandsAtTheNearestPixelHalvesToEven) {
  const struct {
    int32_t lines, top, offset;
  } cases[] = {
      {37, 1, 98},    // 98.5
      {37, 3, 296},   // 295.5
      {233, 1, 2},    // 1.97
      {233, kLastTop, 394},
  };
  for (const auto& c : cases) {
    ShowLongScratchSection(c.lines);
    readerState.topLine = c.top;
    EXPECT_EQ(ThumbOffset(), c.offset) << c.lines << " lines, top " << c.top;
  }
}

TEST_F(ScrollTest, AThumbDragFollowsThePointerOutsideTheZone) {
  ShowLong(1, 1);
  NotePointerMove(770, 323);
  NoteLeftButton(true);
  ReaderTestFrame();
  EXPECT_EQ(readerState.thumbDragging, 1);
  EXPECT_EQ(readerState.thumbGlow, 10);
  NotePointerMove(300, 520);  // over the text, button still down
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, kLastTop);
  EXPECT_EQ(readerState.thumbGlow, 20);  // no fade while dragging
  NoteLeftButton(false);
  ReaderTestFrame();
  EXPECT_EQ(readerState.thumbDragging, 0);
  EXPECT_EQ(readerState.thumbGlow, 20);  // the frame of the release neither fades nor brightens
  // Hovering without a press: +5 a frame up to 125.
  NotePointerMove(770, 300);
  RunFrames(30);
  EXPECT_EQ(readerState.thumbGlow, 125);

  // Over the text, a thumb drag stays a thumb drag: grab-and-pull waits until it ends
  // (no pull sprite, no pulling).
  ShowLong(1, 1);
  NotePointerMove(770, 323);
  NoteLeftButton(true);
  ReaderTestFrame();
  NotePointerMove(300, 323);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 100);
  EXPECT_FALSE(PullSpriteShownAt(300, 323));
  NotePointerMove(300, 500);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 190);  // nearest(374 * 200 / 394)
  EXPECT_NE(pointerState, kPointerPulling);
  NoteLeftButton(false);
  ReaderTestFrame();
}

TEST_F(ScrollTest, GrabAndPullScrollsByTheDistanceFromTheGrabPoint) {
  const struct {
    int32_t distance, startTop, perFrame;
  } cases[] = {{25, 100, 0}, {60, 100, 1}, {75, 100, 2}, {-25, 100, 0}, {-60, 100, -1}, {-75, 100, -2}};
  for (const auto& c : cases) {
    ShowLong(c.startTop, 5);
    NotePointerMove(300, 300);
    NoteLeftButton(true);
    ReaderTestFrame();
    EXPECT_EQ(pointerState, kPointerPulling);
    NotePointerMove(300, 300 + c.distance);
    RunFrames(3);
    EXPECT_TRUE(PullSpriteShownAt(300, 300 + c.distance)) << "distance " << c.distance;
    EXPECT_EQ(readerState.topLine, c.startTop + 3 * c.perFrame) << "distance " << c.distance;
    EXPECT_EQ(anchorY, 300);
    NoteLeftButton(false);
    ReaderTestFrame();
    EXPECT_EQ(anchorY, 300 + c.distance);
  }
  // The window's edges are inside (inclusive ranges); one pixel beyond, a press grabs
  // nothing. The pull goes 75 pixels up: two lines a frame towards the start.
  const struct {
    int32_t x, y;
    bool grabs;
  } edges[] = {{752, 300, true}, {753, 300, false}, {24, 300, true}, {23, 300, false},
               {300, 555, true}, {300, 556, false}, {300, 169, true}, {300, 168, false}};
  for (const auto& e : edges) {
    ShowLong(100, 5);
    NotePointerMove(e.x, e.y);
    NoteLeftButton(true);
    ReaderTestFrame();
    NotePointerMove(e.x, e.y - 75);
    ReaderTestFrame();
    NoteLeftButton(false);
    ReaderTestFrame();
    EXPECT_EQ(readerState.topLine, e.grabs ? 98 : 100) << "grabbed at " << e.x << "," << e.y;
  }
  // Pulled past the start from line 1 (two lines a frame), the text stops at 0 with offset 0.
  ShowLong(1, 5);
  NotePointerMove(300, 300);
  NoteLeftButton(true);
  ReaderTestFrame();
  NotePointerMove(300, 200);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 0);
  EXPECT_EQ(readerState.lineOffset, 0);
  NoteLeftButton(false);
  ReaderTestFrame();
  // Pulled past either end, the text stops there with offset 0.
  ShowLong(kLastTop - 1, 5);
  NotePointerMove(300, 300);
  NoteLeftButton(true);
  ReaderTestFrame();
  NotePointerMove(300, 400);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, kLastTop);
  EXPECT_EQ(readerState.lineOffset, 0);
  NotePointerMove(300, 100);
  RunFrames(60);
  EXPECT_EQ(readerState.topLine, 0);
  EXPECT_EQ(readerState.lineOffset, 0);
  // The anchor stays in the text: a section button under the pointer is not clicked.
  NotePointerMove(100, 100);
  RunFrames(2);
  EXPECT_EQ(readerState.transition, 0);
  NoteLeftButton(false);
}

TEST_F(ScrollTest, EachWheelNotchMovesThreeLines) {
  ShowLong(100, 5);
  NoteWheel(-1);  // towards the user: towards the end
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 103);
  EXPECT_EQ(readerState.lineOffset, 5);
  NoteWheel(+1);
  NoteWheel(+1);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 97);
  // Clamped at both ends.
  readerState.topLine = 1;
  NoteWheel(+1);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 0);
  readerState.topLine = kLastTop - 1;
  NoteWheel(-1);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, kLastTop);
  EXPECT_EQ(readerState.wheelSeen, uint32_t(WheelCounter()));
}

TEST_F(ScrollTest, AWheelChangeUpwardsWaitsWhileAShortSectionIsShown) {
  LoadSection(8);
  readerState.shownSection = 8;
  NoteWheel(+1);  // away from the user: the counter rises to 1
  RunFrames(2);
  EXPECT_EQ(readerState.wheelSeen, 0u);
  EXPECT_EQ(readerState.topLine, 0);
  ShowLong(100, 0);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 97);
  EXPECT_EQ(readerState.wheelSeen, 1u);
  // A fall of the counter below the last seen value is taken on any section.
  LoadSection(8);
  readerState.shownSection = 8;
  NoteWheel(-1);
  ReaderTestFrame();
  EXPECT_EQ(readerState.wheelSeen, 0u);
  EXPECT_EQ(readerState.topLine, 0);
  // Towards the user from 0 the counter wraps to 0xFFFFFFFF: above, so it waits too,
  // and then moves a long section three lines towards the end.
  NoteWheel(-1);
  ReaderTestFrame();
  EXPECT_EQ(readerState.wheelSeen, 0u);
  ShowLong(100, 0);
  ReaderTestFrame();
  EXPECT_EQ(readerState.topLine, 103);
  EXPECT_EQ(readerState.wheelSeen, 0xFFFFFFFFu);
}

TEST_F(ScrollTest, SectionEightNeverScrolls) {
  LoadSection(8);
  readerState.shownSection = 8;
  readerState.currentSection = 8;
  ASSERT_EQ(readerState.lineCount, 21);
  auto pinned = [&](const char* what) {
    EXPECT_EQ(readerState.topLine, 0) << what;
    EXPECT_EQ(readerState.lineOffset, 0) << what;
  };
  ReaderTestFrame();
  pinned("after a frame");
  // No thumb in the track.
  for (int32_t y = 126; y <= 550; ++y) EXPECT_EQ(Pixel(770, y), kMarker) << y;
  HoldKey(kKeyDown, 5);
  pinned("down key");
  HoldKey(kKeyUp, 5);
  pinned("up key");
  NoteWheel(-1);
  RunFrames(2);
  pinned("wheel");
  NotePointerMove(770, 400);
  NoteLeftButton(true);
  RunFrames(2);
  pinned("scrollbar");
  EXPECT_EQ(readerState.thumbDragging, 0);
  NotePointerMove(300, 300);
  RunFrames(1);
  NotePointerMove(300, 500);
  RunFrames(3);
  pinned("pull");
  EXPECT_NE(pointerState, kPointerPulling);
  NoteLeftButton(false);
  NotePointerMove(770, 560);  // the down-arrow button
  NoteLeftButton(true);
  RunFrames(5);
  pinned("arrow button");
  NoteLeftButton(false);
  Press(kKeyEnd);
  Press(kKeyPageDown);
  pinned("end and page down");
}

TEST_F(ScrollTest, PageKeysAndHomeEndMoveOncePerPress) {
  ShowLong(100, 5);
  const struct {
    Key key;
    int32_t expected;
  } steps[] = {{kKeyPageDown, 133}, {kKeyPageUp, 100}, {kKeyEnd, kLastTop}, {kKeyPageDown, kLastTop},
               {kKeyHome, 0},       {kKeyPageUp, 0},   {kKeyPageDown, 33}};
  for (const auto& s : steps) {
    Press(s.key);
    EXPECT_EQ(readerState.topLine, s.expected);
    EXPECT_EQ(readerState.lineOffset, 5);
  }
  // Held down, a key moves only once.
  NoteKey(kKeyPageDown, true);
  RunFrames(4);
  EXPECT_EQ(readerState.topLine, 66);
  NoteKey(kKeyPageDown, false);
  readerState.topLine = kLastTop - 10;
  Press(kKeyPageDown);
  EXPECT_EQ(readerState.topLine, kLastTop);
  readerState.topLine = 10;
  Press(kKeyPageUp);
  EXPECT_EQ(readerState.topLine, 0);
}

TEST_F(ScrollTest, TabChoosesTheNextSectionAndShiftTabThePrevious) {
  const struct {
    int32_t from;
    bool shift;
    int32_t to;
  } cases[] = {{1, false, 2}, {12, false, 13}, {13, false, 1}, {1, true, 13}, {13, true, 12}, {5, true, 4}};
  for (const auto& c : cases) {
    readerState.currentSection = c.from;
    readerState.transition = 0;
    if (c.shift) NoteKey(kKeyShift, true);
    Press(kKeyTab);
    NoteKey(kKeyShift, false);
    EXPECT_EQ(readerState.currentSection, c.to) << c.from << (c.shift ? " back" : "");
    EXPECT_EQ(readerState.transition, 1);
  }
  // During a section change Tab and the page keys are ignored.
  ShowLong(100, 0);
  readerState.currentSection = 4;
  readerState.transition = 1;
  readerState.transitionExtent = 1;
  Press(kKeyTab);
  Press(kKeyPageDown);
  EXPECT_EQ(readerState.currentSection, 4);
  EXPECT_EQ(readerState.topLine, 100);

  // During a thumb drag too, and the presses are not kept for later: the next section
  // must open at its line 1, not at the dragged line.
  ShowLong(100, 0);
  readerState.currentSection = 4;
  readerState.transition = 0;
  NotePointerMove(770, 323);
  NoteLeftButton(true);
  ReaderTestFrame();
  ASSERT_EQ(readerState.thumbDragging, 1);
  for (const Key key : {kKeyTab, kKeyPageDown, kKeyPageUp, kKeyHome, kKeyEnd}) {
    Press(key);
    EXPECT_EQ(readerState.transition, 0) << key;
    EXPECT_EQ(readerState.topLine, 100) << key;
  }
  NoteLeftButton(false);
  NotePointerMove(5, 300);
  RunFrames(2);
  EXPECT_EQ(readerState.transition, 0);
  EXPECT_EQ(readerState.currentSection, 4);
  EXPECT_EQ(readerState.topLine, 100);
}

TEST_F(ScrollTest, ArrowKeysWaitWhileASectionChanges) {
  for (const Key key : {kKeyUp, kKeyDown}) {
    ShowLong(100, 5);
    StartSectionTransition(2);
    HoldKey(key, 6);
    EXPECT_EQ(readerState.transition, 1);
    EXPECT_EQ(readerState.topLine, 100) << key;
    EXPECT_EQ(readerState.lineOffset, 5) << key;
  }
}

// A finger pulls the text by whole pixels: the text's pixel position moves by exactly
// that much, within the first and the last top line; a section change and a short
// section hold it.
TEST_F(ScrollTest, AFingerPullMovesTheTextByItsPixelsWithinTheText) {
  struct Case {
    int32_t topLine, offset, pixels, wantTop, wantOffset;
  } cases[] = {
      {1, 1, 120, 11, 1},            // 11 -> 131: ten lines on, the same offset
      {1, 1, 5, 2, 8},               // 11 -> 16
      {11, 1, -120, 1, 1},           // back again
      {1, 1, -500, 0, 0},            // held at the start
      {kLastTop - 1, 0, 500, kLastTop, 0},  // held at the end
      {100, -11, 0, 100, -11},       // nothing to do: untouched
      {100, 5, -3, 100, 8},
  };
  for (const Case& c : cases) {
    ShowLong(c.topLine, c.offset);
    ScrollByPixels(c.pixels);
    EXPECT_EQ(readerState.topLine, c.wantTop) << c.topLine << " " << c.offset << " " << c.pixels;
    EXPECT_EQ(readerState.lineOffset, c.wantOffset) << c.topLine << " " << c.offset << " " << c.pixels;
  }
  ShowLong(100, 5);
  StartSectionTransition(2);
  ScrollByPixels(60);
  EXPECT_EQ(readerState.topLine, 100);
  EXPECT_EQ(readerState.lineOffset, 5);
  ShowLongScratchSection(kWindowLines);
  readerState.topLine = 1;
  readerState.lineOffset = 1;
  ScrollByPixels(60);
  EXPECT_EQ(readerState.topLine, 1);
}

}  // namespace
}  // namespace reader_test
