// The reader's tunes are as loud as the intro tune, so the sound does not drop when
// the reader opens: the RMS level of each embedded module's first 45 s as libxmp
// renders it, against the kit's render of the intro tune, within 1 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "embedded/introTune.h"
#include "kit/api68/api68.h"
#include "music/tune_table.h"
#include "platform/audio_output.h"
#include "tests/unit/xm_offline.h"

namespace {

constexpr int32_t kSeconds = 45;

void* Allocate(unsigned int size) { return std::malloc(size); }
void Release(void* ptr) { std::free(ptr); }

// RMS of the samples, in dB of full scale.
double LevelDb(const std::vector<int16_t>& pcm) {
  double sum = 0.0;
  for (int16_t s : pcm) sum += double(s) * s;
  return 20.0 * std::log10(std::sqrt(sum / double(pcm.size())) / 32768.0);
}

std::vector<int16_t> RenderIntroTune(int32_t frames) {
  api68_init_t init = {};
  init.alloc = Allocate;
  init.free = Release;
  api68_t* kit = api68_init(&init);
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  EXPECT_NE(kit, nullptr);
  if (!kit) return out;
  EXPECT_EQ(api68_load_mem(kit, introTune, introTuneSize), 0);
  EXPECT_EQ(api68_play(kit, 1), 0);
  for (int32_t at = 0; at < frames; ++at) api68_process(kit, out.data() + 2 * at, 1);
  api68_shutdown(kit);
  return out;
}

TEST(Loudness, EachReaderTuneIsWithinOneDecibelOfTheIntroTune) {
  SetTuneTitles();
  SetTuneByteCounts();
  const double intro = LevelDb(RenderIntroTune(kSeconds * kAudioRate));
  EXPECT_GT(intro, -30.0) << "the intro tune's render is nearly silent";
  for (int32_t n = 1; n <= kTuneCount; ++n) {
    const double tune = LevelDb(RenderWithLibxmp(tuneTable.module[n], tuneTable.byteCount[n], kSeconds * kAudioRate));
    EXPECT_NEAR(tune, intro, 1.0) << "tune " << n << " at " << tune << " dB, the intro tune at " << intro << " dB";
  }
}

}  // namespace
