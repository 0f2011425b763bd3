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
