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

Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes bytes;
  for (uint16_t w : words) bytes.push_back(static_cast<uint8_t>(w >> 8)), bytes.push_back(static_cast<uint8_t>(w));
  return bytes;
}

// The ACIAs: a replay that waits for a transmit register to empty goes on;
// one that sends notes to the MIDI port is refused with the reason at its
// first byte, before any pass is heard.
TEST(StFaults, AciasAnswerAndMidiMusicIsRefused) {
  struct Case {
    const char* name;
    Bytes play;
    const char* reason;  // nullptr: plays
  } cases[] = {
      // 1: btst #1,$fffffc00.w; beq.s 1b; move.b #$12,$fffffc02.w (the keyboard: no mouse)
      {"keyboard", Words({0x0838, 0x0001, 0xFC00, 0x67F8, 0x11FC, 0x0012, 0xFC02}), nullptr},
      // 1: btst #1,$fffffc04.w; beq.s 1b; move.b #$90,$fffffc06.w (a note on)
      {"MIDI", Words({0x0838, 0x0001, 0xFC04, 0x67F8, 0x11FC, 0x0090, 0xFC06}), "MIDI port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes code = Words({0x4E75, 0x4E71, 0x4E71, 0x4E71});  // init: rts; play at +8
    code.insert(code.end(), c.play.begin(), c.play.end());
    code.push_back(0x4E), code.push_back(0x75);
    StMachine machine(kRate);
    StMachine::Track track;
    track.data = code.data();
    track.size = code.size();
    std::string error;
    ASSERT_TRUE(machine.start(track, error)) << error;
    const bool played = machine.runPass(error) && machine.runPass(error);
    if (!c.reason) {
      EXPECT_TRUE(played) << error;
    } else {
      EXPECT_FALSE(played);
      EXPECT_EQ(machine.passesRun(), 1);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

}  // namespace
