// Replays that run away: the machine cuts them off after a fixed CPU time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
