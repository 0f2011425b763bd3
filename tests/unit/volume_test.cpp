// The music volume: eight steps, applied in the mixer to every source, the XM tunes
// and the intro tune alike. Each mixed sample is the sum of the sources times
// step / 8 (truncated towards zero), then saturated to 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "music/sc68_replay.h"
#include "music/tune_table.h"
#include "platform/wave_output.h"
#include "tests/double/audio_double.h"
#include "tests/double/platform_double.h"
#include "tests/unit/xm_offline.h"

extern const unsigned char introTune[];
extern const int32_t introTuneSize;

namespace {

using Pcm = std::vector<int16_t>;

// A source that gives the same sample on every channel.
void Constant(int16_t* out, int32_t frames, void* user) {
  std::fill_n(out, frames * kAudioChannels, *static_cast<int16_t*>(user));
}

Pcm Scaled(const Pcm& pcm, int32_t step) {
  Pcm out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = int16_t(int32_t(pcm[i]) * step / 8);
  return out;
}

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformDouble();
    SetAudioDeviceForTest(true);
    SetOutputVolume(8);
  }
  void TearDown() override {
    StopTune();
    StopSc68Replay();
    SetOutputVolume(8);
  }
};

TEST_F(VolumeTest, EveryStepScalesTheSumBeforeItIsSaturated) {
  AudioMixer mixer;
  int16_t a = 30000, b = 20001;
  AddMixerSource(mixer, Constant, &a);
  AddMixerSource(mixer, Constant, &b);
  const struct {
    int32_t step;
    int16_t sample;
  } cases[] = {
      {8, 32767},  // 50001 as mixed: saturated
      {7, 32767},  // 43750
      {5, 31250},  // 50001 * 5 / 8 = 31250.6, truncated
      {4, 25000},  // 25000.5, truncated
      {1, 6250},
      {0, 6250},   // held to step 1
      {9, 32767},  // held to step 8
  };
  for (const auto& c : cases) {
    SetOutputVolume(c.step);
    int16_t out[4] = {};
    MixAudio(mixer, out, 2);
    EXPECT_EQ(out[0], c.sample) << "step " << c.step;
    EXPECT_EQ(out[3], c.sample);
  }
  // Negative sums truncate towards zero as well.
  a = -7;
  b = 0;
  SetOutputVolume(3);
  int16_t out[2] = {};
  MixAudio(mixer, out, 1);
  EXPECT_EQ(out[0], -2);
  EXPECT_EQ(OutputVolume(), 3);
}

TEST_F(VolumeTest, AnXmTuneSoundsAtItsStep) {
  SetTuneTitles();
  SetTuneByteCounts();
  const int32_t frames = kAudioRate / 4;
  const Pcm reference = RenderWithLibxmp(tuneTable.module[2], tuneTable.byteCount[2], frames);
  for (const int32_t step : {8, 3, 1}) {
    SetOutputVolume(step);
    StartTune(2);
    Pcm out(size_t(frames) * 2);
    PullAudioForTest(out.data(), frames);
    EXPECT_EQ(out, Scaled(reference, step)) << "step " << step;
  }
}

TEST_F(VolumeTest, TheIntroTuneSoundsAtItsStepToo) {
  const int32_t frames = 4 * kWaveBufferFrames;
  const auto play = [&](int32_t step) {
    SetOutputVolume(step);
    EXPECT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
    ResumeSc68Replay();
    Pcm out(size_t(frames) * 2);
    for (int32_t at = 0; at < frames; at += 4096) {
      PullAudioForTest(out.data() + 2 * at, std::min(4096, frames - at));
      WaitForSc68RefillsForTest();
    }
    StopSc68Replay();
    return out;
  };
  const Pcm full = play(8);
  ASSERT_NE(std::count(full.begin(), full.end(), int16_t(0)), int64_t(full.size()));
  EXPECT_EQ(play(5), Scaled(full, 5));
}

}  // namespace
