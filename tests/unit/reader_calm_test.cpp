// Calm mode: still rainbow, instant section changes, a ticker that waits for an arrow.
#include "tests/unit/reader_frame_helper.h"

#include "reader/calm.h"

namespace reader_test {
namespace {

class CalmTest : public ReaderTest {
 protected:
  void TearDown() override { SetCalmMode(0); }
};

void PressKey(Key key) {
  NoteKey(key, true);
  ReaderTestFrame();
  NoteKey(key, false);
}

TEST_F(CalmTest, SectionChangeIsInstantAndTheRainbowStands) {
  SetCalmMode(1);
  RunFrames(2);
  const int32_t phase = rainbowPhase;
  PressKey(kKeyTab);  // the frame that starts the change
  EXPECT_EQ(readerState.currentSection, 2);
  ReaderTestFrame();  // the next frame already shows section 2, unmasked
  EXPECT_EQ(readerState.shownSection, 2);
  EXPECT_EQ(readerState.transition, 0);
  EXPECT_EQ(readerState.topLine, 1);
  EXPECT_EQ(readerState.lineOffset, 1);
  // No black mask rows over the text window: the row just below its top shows text or background.
  const TextWindow& w = readerState.textWindow;
  int32_t black = 0;
  for (int32_t x = w.x; x <= w.x + w.width; ++x) black += Pixel(x, w.y + 2) == 0 ? 1 : 0;
  EXPECT_LT(black, w.width);
  RunFrames(20);
  EXPECT_EQ(rainbowPhase, phase);
}

TEST_F(CalmTest, TickerStandsUntilAnArrowStartsIt) {
  SetCalmMode(1);
  RunFrames(3);
  const int32_t pos = tickerPos, x = tickerX;
  RunFrames(30);
  EXPECT_EQ(tickerPos, pos);
  EXPECT_EQ(tickerX, x);
  PressKey(kKeyLeft);
  EXPECT_EQ(readerState.tickerSpeed, -1);
  RunFrames(30);
  EXPECT_NE(tickerX + 8 * tickerPos, x + 8 * pos);
  // Switching calm off again lets a stopped ticker run at its usual speed.
  SetCalmMode(1);
  EXPECT_EQ(readerState.tickerSpeed, 0);
  SetCalmMode(0);
  EXPECT_EQ(readerState.tickerSpeed, -1);
}

TEST_F(CalmTest, OffChangesNothing) {
  RunFrames(2);
  const int32_t phase = rainbowPhase;
  PressKey(kKeyTab);
  RunFrames(10);
  EXPECT_EQ(readerState.transition, 1);  // still closing, as always
  EXPECT_EQ(readerState.shownSection, 1);
  EXPECT_EQ(rainbowPhase, phase + 11 * 14);
}

}  // namespace
}  // namespace reader_test
