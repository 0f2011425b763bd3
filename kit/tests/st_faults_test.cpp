// What the ST machine does where replays of the SNDH archive go astray: the
// exceptions a replay goes on after, two MFP timers whose interrupts meet,
// and the level of the loudest mixes; 68000 probes for each, and real tunes
// from the test data (sndh/ and sndh-faults/, skipped without them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/machines/st/st_machine.h"
#include "kit_test_support.h"

namespace {

using kit::StMachine;
using Bytes = std::vector<uint8_t>;

constexpr int kRate = 44100;

Bytes Replay(const std::string& name) {
  Bytes replay = kit_test::TestReplay(name);
  if (replay.empty()) ADD_FAILURE() << "the test replay " << name << ".bin was not assembled";
  return replay;
}

uint32_t LongAt(const uint8_t* at) { return uint32_t(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3]; }

// A division by zero, CHK out of bounds and TRAPV with V set each return to
// the next instruction, the destination unchanged, and the play call goes on
// to its end (st_trap_probe.s).
TEST(StFaults, ReplayGoesOnAfterDivisionByZeroChkAndTrapv) {
  Bytes probe = Replay("st_trap_probe");
  ASSERT_FALSE(probe.empty());
  StMachine machine(kRate);
  StMachine::Track track;
  track.data = probe.data();
  track.size = probe.size();
  std::string error;
  ASSERT_TRUE(machine.start(track, error)) << error;
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(machine.runPass(error)) << error;
  const uint8_t* results = machine.memory() + track.loadAddress + 0x40;
  EXPECT_EQ(LongAt(results), 7u) << "the dividend changed";
  EXPECT_EQ(LongAt(results + 4), 9u) << "CHK changed its register";
  EXPECT_EQ(LongAt(results + 8), 3u) << "play calls that reached their end";
  int loud = 0;
  for (int i = 0; i < 2 * machine.frameCount(); ++i) loud += machine.frames()[i] != 0;
  EXPECT_GT(loud, 0) << "the volume the call set after the traps is not heard";
}

// Two timers' interrupts meeting (st_timers_meet.s): play restarts timer A
// while timer B runs, then waits with interrupts open; timer A's handler
// restarts its own timer for the other half of its wave, 80 and 240 MFP
// clocks in turn. Timer B runs free all through (244 clocks), so its count
// is the wait's clock: timer A's periods are 160 clocks on average plus the
// time its handler takes to restart it (under 80 clocks), and neither timer
// may lose its interrupts where the other's come.
TEST(StFaults, TwoTimersInterruptAtTheirRatesWhereTheyMeet) {
  Bytes probe = Replay("st_timers_meet");
  ASSERT_FALSE(probe.empty());
  StMachine machine(kRate);
  StMachine::Track track;
  track.data = probe.data();
  track.size = probe.size();
  std::string error;
  ASSERT_TRUE(machine.start(track, error)) << error;
  ASSERT_TRUE(machine.runPass(error)) << error;
  const uint8_t* results = machine.memory() + track.loadAddress + 0x40;
  const double a = LongAt(results), b = LongAt(results + 4);
  std::printf("timer A %.0f, timer B %.0f interrupts\n", a, b);
  EXPECT_GT(b, 60) << "timer B's interrupts (some 70,000 cycles of 796)";
  EXPECT_GT(a, 60) << "timer A's interrupts";
  EXPECT_LE(a / b, 244.0 / 160.0) << a << " against " << b;
  EXPECT_GE(a / b, 244.0 / 240.0) << a << " against " << b;
}

}  // namespace
