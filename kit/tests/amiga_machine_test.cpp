// The Amiga at its own clock: passes that last exactly their share of a
// second, the beam counters of a PAL machine, and the LED filter switched
// through CIA-A.
#include "kit/machines/amiga/amiga_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit_test_support.h"

namespace {

using kit::AmigaMachine;
using Bytes = std::vector<uint8_t>;

constexpr int kRate = 44100;
constexpr int64_t kPalClock = 7093790;  // the A500's 68000, Hz

Bytes Replay(const std::string& name) {
  Bytes replay = kit_test::TestReplay(name);
  if (replay.empty()) ADD_FAILURE() << "the test replay " << name << ".bin was not assembled";
  return replay;
}

AmigaMachine::Track TrackOf(const Bytes& replay, uint32_t rate, uint32_t d0 = 0) {
  AmigaMachine::Track track;
  track.data = replay.data();
  track.size = replay.size();
  track.d0 = d0;
  track.rate = rate;
  return track;
}

// Pass after pass, the frames add up to exactly the passes' time: 882 a pass
// at 50 Hz, and at rates that do not divide the output rate the remainder
// carries over instead of accumulating.
TEST(AmigaMachine, PassesLastExactlyTheirShareOfASecond) {
  Bytes replay = Replay("tone");
  ASSERT_FALSE(replay.empty());
  struct Case {
    uint32_t rate;
    int passes;
  } cases[] = {{50, 2600}, {11, 150}, {60, 600}, {200, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    AmigaMachine machine(kRate);
    std::string error;
    ASSERT_TRUE(machine.start(TrackOf(replay, c.rate, 2), error)) << error;
    int64_t frames = 0;
    for (int n = 1; n <= c.passes; ++n) {
      ASSERT_TRUE(machine.runPass(error)) << error;
      frames += machine.frameCount();
      ASSERT_EQ(frames, int64_t{n} * kRate / c.rate) << "after pass " << n;
    }
  }
}

// Each pass starts at its exact cycle of the 7,093,790 Hz clock, and the beam
// counters follow that clock: 313 lines of 227 colour clocks (two CPU cycles
// each). The replay records VPOSR:VHPOSR at the start of every play call.
TEST(AmigaMachine, BeamCountersRunAtThePalClock) {
  Bytes replay = Replay("beam");
  ASSERT_FALSE(replay.empty());
  AmigaMachine machine(kRate);
  std::string error;
  ASSERT_TRUE(machine.start(TrackOf(replay, 50), error)) << error;
  constexpr int kPasses = 1024;
  for (int n = 0; n < kPasses; ++n) ASSERT_TRUE(machine.runPass(error)) << error;
  const uint8_t* table = machine.memory() + 0x8000 + 0x100;
  auto beam = [&](int n) {  // colour clocks since the frame began
    const uint8_t* b = table + 4 * n;
    int line = (b[1] & 1) << 8 | b[2];
    int position = b[3];
    EXPECT_LT(position, 227) << "pass " << n;
    return line * 227 + position;
  };
  constexpr int kFrame = 313 * 227;
  const int64_t lead = 2 * beam(0);  // cycles from the pass's start to the read
  for (int n = 1; n < kPasses; ++n) {
    int64_t cycle = int64_t{n} * kPalClock / 50 + lead;
    int expected = static_cast<int>(cycle / 2 % kFrame);
    int difference = (beam(n) - expected + kFrame + kFrame / 2) % kFrame - kFrame / 2;
    ASSERT_LE(std::abs(difference), 1) << "pass " << n << ": line " << beam(n) / 227 << " position " << beam(n) % 227
                                       << ", expected line " << expected / 227 << " position " << expected % 227;
  }
}

// The LED filter is on as the system leaves it; setting bit 1 of CIA-A's
// port A switches it off, and a replay that flips the bit every pass is heard
// filtered and unfiltered by turns. At 5,991 Hz the two-pole filter takes
// about 11 dB off.
TEST(AmigaMachine, LedFilterFollowsCiaPortA) {
  Bytes replay = Replay("led");
  ASSERT_FALSE(replay.empty());
  const double tone = 3546895.0 / (148 * 4);
  auto render = [&](uint32_t d0, int passes) {
    AmigaMachine machine(kRate);
    machine.setBlend(0);
    std::string error;
    std::vector<std::vector<int16_t>> out;
    EXPECT_TRUE(machine.start(TrackOf(replay, 50, d0), error)) << error;
    for (int n = 0; n < passes; ++n) {
      EXPECT_TRUE(machine.runPass(error)) << error;
      out.emplace_back(machine.frames(), machine.frames() + 2 * machine.frameCount());
    }
    return out;
  };
  auto strength = [&](const std::vector<int16_t>& frames) {
    // The middle of the pass: the switch and the filters' settling lie outside it.
    std::vector<int16_t> middle(frames.begin() + 2 * 200, frames.begin() + 2 * 800);
    return kit_test::ToneStrength(middle, 0, tone, kRate);
  };
  double filtered = strength(render(0, 10).back());
  double open = strength(render(1, 10).back());
  ASSERT_GT(open, 1000);
  EXPECT_GT(open / filtered, 3.0) << "the filter takes less than 9.5 dB off";
  EXPECT_LT(open / filtered, 4.5) << "the filter takes more than 13 dB off";

  std::vector<std::vector<int16_t>> flipping = render(2, 12);
  for (int n = 4; n < 12; ++n) {
    // Play 1 switched the filter off, play 2 on again, and so on.
    double expected = n % 2 == 0 ? open : filtered;
    EXPECT_NEAR(strength(flipping[n]) / expected, 1.0, 0.05) << "pass " << n + 1;
  }
}

}  // namespace

namespace start_state {

// A replay finds DMACON and INTENA as the system leaves them: the master DMA
// bit on (real replays only switch their channels), the interrupt master bit
// and the system's interrupts on; no audio channel yet.
TEST(AmigaMachine, AReplayFindsTheSystemsDmaAndInterruptEnables) {
  const Bytes replay = {
      0x60, 0x0A,                                      // +0  bra.s +12 (init)
      0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71,              // +2  nops
      0x4E, 0x75,                                      // +8  play: rts
      0x4E, 0x71,                                      // +10 nop
      0x31, 0xF9, 0x00, 0xDF, 0xF0, 0x02, 0x01, 0x00,  // +12 move.w $dff002 (DMACONR),$100.w
      0x31, 0xF9, 0x00, 0xDF, 0xF0, 0x1C, 0x01, 0x02,  // +20 move.w $dff01c (INTENAR),$102.w
      0x4E, 0x75,                                      // +28 rts
  };
  AmigaMachine machine(kRate);
  std::string error;
  ASSERT_TRUE(machine.start(TrackOf(replay, 50), error)) << error;
  const uint8_t* m = machine.memory();
  EXPECT_EQ(m[0x100] << 8 | m[0x101], 0x03F0) << "DMACONR";
  EXPECT_EQ(m[0x102] << 8 | m[0x103], 0x602C) << "INTENAR";
  EXPECT_NE(machine.paula().peekDMACONR() & 0x0200, 0);
}

}  // namespace start_state

namespace cia_timers {

// CIA-B's timer A, on the high byte at $BFD400..: a replay that loads and
// starts it reads it counting down at the E clock (a tenth of the CPU's).
TEST(AmigaMachine, AReplayReadsTheCiaTimersItStarts) {
  const Bytes replay = {
      0x60, 0x0A,                                      // +0  bra.s +12 (init)
      0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71,              // +2  nops
      0x4E, 0x75,                                      // +8  play: rts
      0x4E, 0x71,                                      // +10 nop
      0x13, 0xFC, 0x00, 0xC8, 0x00, 0xBF, 0xD4, 0x00,  // +12 move.b #200,$bfd400 (TALO)
      0x13, 0xFC, 0x00, 0x00, 0x00, 0xBF, 0xD5, 0x00,  // +20 move.b #0,$bfd500 (TAHI)
      0x13, 0xFC, 0x00, 0x01, 0x00, 0xBF, 0xDE, 0x00,  // +28 move.b #1,$bfde00 (CRA: start)
      0x11, 0xF9, 0x00, 0xBF, 0xD4, 0x00, 0x01, 0x00,  // +36 move.b $bfd400,$100.w
      0x30, 0x3C, 0x00, 0xFF,                          // +44 move.w #255,d0
      0x51, 0xC8, 0xFF, 0xFE,                          // +48 dbf d0,+48: 2,570 cycles
      0x11, 0xF9, 0x00, 0xBF, 0xDD, 0x00, 0x01, 0x01,  // +52 move.b $bfdd00,$101.w (ICR)
      0x4E, 0x75,                                      // +60 rts
  };
  AmigaMachine machine(kRate);
  std::string error;
  ASSERT_TRUE(machine.start(TrackOf(replay, 50), error)) << error;
  const uint8_t* m = machine.memory();
  EXPECT_GE(m[0x100], 195) << "a few ticks after the start";
  EXPECT_LT(m[0x100], 200);
  EXPECT_EQ(m[0x101], 0x01) << "ICR: timer A underflowed within the loop's 257 ticks";
}

}  // namespace cia_timers
