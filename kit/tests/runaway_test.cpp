// Replays that run away: the machine cuts them off after a fixed CPU time, and
// the fuzz target, like the intro's replay, does not keep restarting them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/fuzz/fuzz_load.h"
#include "kit/sc68/amiga_machine.h"
#include "kit_test_support.h"

namespace {

std::vector<uint8_t> RunawayReplay() {
  std::vector<uint8_t> replay = kit_test::TestReplay("runaway");
  if (replay.empty()) ADD_FAILURE() << "the test replay runaway.bin was not assembled";
  return replay;
}

// The watchdog counts CPU cycles, not passes: at 1 Hz a pass is 50 times
// longer than at 50 Hz, a runaway is not.
TEST(Runaway, IsCutOffAfterTheSameCpuTimeAtAnyReplayRate) {
  const std::vector<uint8_t> replay = RunawayReplay();
  ASSERT_FALSE(replay.empty());
  for (uint32_t rate : {1u, 50u, 200u, 1000u}) {
    SCOPED_TRACE(rate);
    kit::AmigaMachine machine(44100);
    kit::AmigaMachine::Track track;
    track.data = replay.data();
    track.size = replay.size();
    track.d0 = 0;  // the first pass runs away
    track.rate = rate;
    std::string error;
    ASSERT_TRUE(machine.start(track, error)) << error;
    const uint64_t afterInit = machine.cpuCyclesUsed();
    EXPECT_FALSE(machine.runPass(error));
    EXPECT_NE(error.find("did not return"), std::string::npos) << error;
    const uint64_t spent = machine.cpuCyclesUsed() - afterInit;
    EXPECT_GE(spent, static_cast<uint64_t>(kit::AmigaMachine::kPlayBudgetCycles));
    EXPECT_LT(spent, static_cast<uint64_t>(kit::AmigaMachine::kPlayBudgetCycles) + 64);
  }
}

// A file of ten tracks that all run away: the fuzz target meets each at most
// once, instead of restarting track 1 after every failed call (which took it
// minutes per input).
TEST(Runaway, TheFuzzTargetMeetsEachRunawayTrackAtMostOnce) {
  const std::vector<uint8_t> replay = RunawayReplay();
  ASSERT_FALSE(replay.empty());
  const std::vector<kit_test::TrackSpec> tracks(10, kit_test::TrackSpec{.hasD0 = true, .d0 = 0});
  const std::vector<uint8_t> file = kit_test::AmigaFile(replay, tracks);
  const int failed = FuzzLoadAndRender(file.data(), file.size());
  EXPECT_GE(failed, 1);
  EXPECT_LE(failed, 10);
}

}  // namespace
