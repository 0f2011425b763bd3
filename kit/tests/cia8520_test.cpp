// The CIA's timers as a replay reads them: counting down at the E clock,
// reloading or stopping at the underflow, flagging it in the ICR.
#include "kit/chips/cia8520/cia8520.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kit::Cia8520;

constexpr uint8_t kStart = 0x01, kOneShot = 0x08, kLoad = 0x10;

uint16_t CounterA(Cia8520& cia, int64_t tick) {
  const uint8_t low = cia.read(Cia8520::TALO, tick);
  return static_cast<uint16_t>(cia.read(Cia8520::TAHI, tick) << 8 | low);
}

// A period is latch + 1 ticks: from 16 the counter reaches 0 at tick 16 and
// is back at 16, with the underflow flagged, at tick 17; reading the ICR
// clears it, and the mask decides bit 7.
TEST(Cia8520, ATimerCountsDownReloadsAndFlagsItsUnderflow) {
  Cia8520 cia;
  cia.reset();
  cia.write(Cia8520::TALO, 16, 0);
  cia.write(Cia8520::TAHI, 0, 0);  // loads the stopped timer
  EXPECT_EQ(CounterA(cia, 100), 16) << "stopped: no counting";
  cia.write(Cia8520::CRA, kStart, 100);
  EXPECT_EQ(CounterA(cia, 105), 11);
  EXPECT_EQ(CounterA(cia, 116), 0);
  EXPECT_EQ(cia.read(Cia8520::ICR, 116), 0);
  EXPECT_EQ(CounterA(cia, 117), 16);
  EXPECT_EQ(cia.read(Cia8520::ICR, 117), 0x01) << "flagged, masked: bit 7 clear";
  EXPECT_EQ(cia.read(Cia8520::ICR, 117), 0) << "reading cleared it";
  cia.write(Cia8520::ICR, 0x81, 117);  // unmask timer A
  EXPECT_EQ(cia.read(Cia8520::ICR, 134), 0x81);
  cia.write(Cia8520::ICR, 0x01, 134);  // mask it again
  EXPECT_EQ(cia.read(Cia8520::ICR, 151), 0x01);
}

// One-shot: the timer stops at its underflow with the latch loaded; writing
// the high byte of a stopped one-shot timer starts it.
TEST(Cia8520, AOneShotTimerStopsAtItsUnderflowAndItsHighByteStartsIt) {
  Cia8520 cia;
  cia.reset();
  cia.write(Cia8520::CRB, kOneShot, 0);
  cia.write(Cia8520::TBLO, 9, 0);
  EXPECT_EQ(cia.read(Cia8520::CRB, 0) & kStart, 0);
  cia.write(Cia8520::TBHI, 0, 0);  // starts it
  EXPECT_EQ(cia.read(Cia8520::CRB, 0) & kStart, kStart);
  EXPECT_EQ(cia.read(Cia8520::TBLO, 4), 5);
  EXPECT_EQ(cia.read(Cia8520::ICR, 50), 0x02);
  EXPECT_EQ(cia.read(Cia8520::CRB, 50) & kStart, 0) << "stopped";
  EXPECT_EQ(cia.read(Cia8520::TBLO, 500), 9) << "holding the latch";
  EXPECT_EQ(cia.read(Cia8520::ICR, 500), 0) << "one underflow only";
  // The LOAD strobe puts the latch in at once and is not kept.
  cia.write(Cia8520::TBLO, 3, 500);
  cia.write(Cia8520::CRB, kLoad, 500);
  EXPECT_EQ(cia.read(Cia8520::TBLO, 500), 3);
  EXPECT_EQ(cia.read(Cia8520::CRB, 500), 0);
}

// However long between reads, the counter and the flags are what reading
// every tick gives.
TEST(Cia8520, ReadingRarelySeesWhatReadingEveryTickSees) {
  for (uint16_t latch : {0, 1, 9, 300, 0xFFFF}) {
    SCOPED_TRACE(latch);
    Cia8520 everyTick, rarely;
    for (Cia8520* cia : {&everyTick, &rarely}) {
      cia->reset();
      cia->write(Cia8520::TALO, static_cast<uint8_t>(latch), 0);
      cia->write(Cia8520::TAHI, static_cast<uint8_t>(latch >> 8), 0);
      cia->write(Cia8520::CRA, kStart, 0);
    }
    bool flagged = false;
    for (int64_t tick = 1; tick <= 70000; ++tick) {
      flagged = (everyTick.read(Cia8520::ICR, tick) & 1) || flagged;
      if (tick % 7919 == 0 || tick == 70000) {
        ASSERT_EQ(CounterA(rarely, tick), CounterA(everyTick, tick)) << "at tick " << tick;
        ASSERT_EQ((rarely.read(Cia8520::ICR, tick) & 1) != 0, flagged) << "at tick " << tick;
        flagged = false;
      }
    }
  }
}

}  // namespace
