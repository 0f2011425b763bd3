// The STE's DMA sound: its four rates, mono and stereo frames, looping or
// playing once, the mixer's master volume over Microwire, and the end of each
// frame counted by the MFP's timer A.
#include "kit/st/ste_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/st/st_machine.h"
#include "kit_test_support.h"

namespace {

using kit::StMachine;

constexpr int kRate = 44100;

struct Render {
  std::vector<int16_t> frames;
  uint32_t framesEnded = 0;
};

// Passes 11..60 (a second) of the probe with the given D0.
Render Probe(uint32_t d0) {
  std::vector<uint8_t> probe = kit_test::TestReplay("ste_probe");
  EXPECT_FALSE(probe.empty()) << "the test replay ste_probe.bin was not assembled";
  Render result;
  if (probe.empty()) return result;
  StMachine machine(kRate);
  StMachine::Track track;
  track.data = probe.data();
  track.size = probe.size();
  track.d0 = d0;
  track.ste = true;
  std::string error;
  EXPECT_TRUE(machine.start(track, error)) << error;
  for (int n = 1; n <= 60; ++n) {
    if (!machine.runPass(error)) {
      ADD_FAILURE() << error;
      break;
    }
    if (n > 10) result.frames.insert(result.frames.end(), machine.frames(), machine.frames() + 2 * machine.frameCount());
  }
  const uint8_t* count = machine.memory() + track.loadAddress + 0x100;
  result.framesEnded = uint32_t(count[0]) << 24 | count[1] << 16 | count[2] << 8 | count[3];
  return result;
}

TEST(SteSound, RatesStereoAndTimerAEvents) {
  const double rates[4] = {8010612.0 / 1280, 8010612.0 / 640, 8010612.0 / 320, 8010612.0 / 160};
  for (uint32_t rate = 0; rate < 4; ++rate) {
    for (bool stereo : {false, true}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + (stereo ? ", stereo" : ", mono"));
      Render r = Probe(rate | (stereo ? 4 : 0) | 40 << 8);
      double expected = rates[rate] / (stereo ? 16 : 32);
      EXPECT_NEAR(kit_test::LoudestTone(r.frames, 0, kRate, expected * 0.9, expected * 1.1, 0.01), expected, 0.05);
      EXPECT_NEAR(kit_test::LoudestTone(r.frames, 1, kRate, expected * 0.9, expected * 1.1, 0.01), expected, 0.05);
      // Frames end 'expected' times a second; the count runs from the start (60 passes of 1/49.99 s).
      EXPECT_NEAR(r.framesEnded, expected * 60 * 160256 / 8010612.0, 2.0);
    }
  }
}

TEST(SteSound, MasterVolumeAndPlayingOnce) {
  Render full = Probe(3 | 40 << 8);
  Render quieter = Probe(3 | 34 << 8);  // -12 dB
  const double tone = 8010612.0 / 160 / 32;
  double ratio = kit_test::ToneStrength(quieter.frames, 0, tone, kRate) / kit_test::ToneStrength(full.frames, 0, tone, kRate);
  EXPECT_NEAR(20 * std::log10(ratio), -12.0, 0.1);
  EXPECT_GT(kit_test::ToneStrength(full.frames, 0, tone, kRate), 3000);

  Render once = Probe(3 | 8 | 40 << 8);
  EXPECT_EQ(once.framesEnded, 1u);
  for (int16_t sample : once.frames) ASSERT_EQ(sample, 0) << "a frame played once is over long before pass 11";
}

}  // namespace
