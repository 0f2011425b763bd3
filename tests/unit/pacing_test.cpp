#include <gtest/gtest.h>

#include "platform/pacing.h"

namespace {

using std::chrono::milliseconds;

TEST(Pacing, WaitsOnlyTheTimeThatRemains) {
  FramePacing pacing;
  const PacingClock::time_point t0{};
  EXPECT_EQ(TimeToWait(pacing, t0), PacingClock::duration::zero()) << "the first frame waits for nothing";
  NoteFrameShown(pacing, t0);

  // A frame that took 10 ms to draw waits the rest of the period, not another period.
  EXPECT_EQ(TimeToWait(pacing, t0 + milliseconds(10)), kFramePeriod - milliseconds(10));
  // A frame that took longer than the period waits for nothing.
  EXPECT_EQ(TimeToWait(pacing, t0 + milliseconds(20)), PacingClock::duration::zero());
}

TEST(Pacing, KeepsSixtyFramesASecondWithoutDrift) {
  FramePacing pacing;
  PacingClock::time_point now{};
  int frames = 0;
  // Each frame costs 3 ms to draw; the loop then waits what the pacing says.
  while (now < PacingClock::time_point{} + std::chrono::seconds(10)) {
    now += TimeToWait(pacing, now);
    NoteFrameShown(pacing, now);
    ++frames;
    now += milliseconds(3);
  }
  EXPECT_NEAR(frames, 600, 1);
}

TEST(Pacing, ALateFrameEarnsNoBurst) {
  FramePacing pacing;
  PacingClock::time_point now{};
  NoteFrameShown(pacing, now);
  now += milliseconds(100);  // a hitch
  EXPECT_EQ(TimeToWait(pacing, now), PacingClock::duration::zero());
  NoteFrameShown(pacing, now);
  EXPECT_EQ(TimeToWait(pacing, now + milliseconds(1)), kFramePeriod - milliseconds(1));
}

}  // namespace

// Refresh-driven pacing (the browser's animation frames): ten seconds of refreshes at
// each display rate, with the jitter a browser's refreshes have.
TEST(RefreshPacing, RunsEveryRefreshUpToSixtyASecond) {
  struct Case {
    double hz;
    double jitterMs;
    int minFrames;
    int maxFrames;
  };
  const Case cases[] = {
      {60.0, 0.0, 600, 600},   {60.0, 4.0, 600, 600},   {59.94, 2.0, 599, 600}, {50.0, 3.0, 500, 500},
      {56.0, 6.0, 560, 560},   {120.0, 0.0, 599, 601}, {120.0, 1.5, 590, 601}, {144.0, 1.0, 570, 601},
      {165.0, 0.5, 570, 601},  {240.0, 0.5, 590, 601},
  };
  for (const Case& c : cases) {
    RefreshPacing pacing;
    int frames = 0;
    for (int i = 0; i < int(c.hz * 10); ++i) {
      // A fixed pattern of early and late refreshes around the display's own times.
      const double jitter = c.jitterMs * ((i * 7919) % 11 - 5) / 5.0;
      if (RunFrameAtRefresh(pacing, 1000.0 + i * 1000.0 / c.hz + jitter)) ++frames;
    }
    EXPECT_GE(frames, c.minFrames) << c.hz << " Hz, jitter " << c.jitterMs << " ms";
    EXPECT_LE(frames, c.maxFrames) << c.hz << " Hz, jitter " << c.jitterMs << " ms";
  }
}

TEST(RefreshPacing, AHiddenTabsGapNeitherBurstsNorStalls) {
  RefreshPacing pacing;
  double now = 0.0;
  for (int i = 0; i < 240; ++i, now += 1000.0 / 120.0) RunFrameAtRefresh(pacing, now);
  // A second without refreshes, then 120 Hz again: the first refresh runs a frame, and
  // the next second holds 60 frames, with no burst to catch up.
  now += 1000.0;
  EXPECT_TRUE(RunFrameAtRefresh(pacing, now));
  int frames = 0;
  for (int i = 1; i <= 120; ++i)
    if (RunFrameAtRefresh(pacing, now + i * 1000.0 / 120.0)) ++frames;
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 61);
}
