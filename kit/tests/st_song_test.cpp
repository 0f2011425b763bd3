// The SC68 test tune for the ST (kit/tests/asm/st_song.s, wrapped into
// kit/fuzz/corpus/st_song.sc68 and kept up to date by a test of its own),
// played through api68: its tracks and lengths, the notes it opens with,
// and its short track ending at its last pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/chips/ym2149/ym2149.h"
#include "kit_test_support.h"

namespace {

constexpr int kRate = 44100;
constexpr double kClockHz = static_cast<double>(kit::Ym2149::kClock);

class StSong : public testing::Test {
 protected:
  void SetUp() override {
    api_ = kit_test::OpenKit(home_, kRate);
    ASSERT_NE(api_, nullptr) << api68_error(nullptr);
    std::vector<uint8_t> song = kit_test::ReadBytes(std::string(KIT_FUZZ_CORPUS) + "/st_song.sc68");
    ASSERT_FALSE(song.empty());
    ASSERT_EQ(api68_load_mem(api_, song.data(), static_cast<int>(song.size())), 0) << api68_error(api_);
  }
  void TearDown() override {
    if (api_) api68_shutdown(api_);
  }
  kit_test::ScratchDir home_;
  api68_t* api_ = nullptr;
};

TEST_F(StSong, TracksAndLengths) {
  api68_music_info_t info{};
  for (int track : {1, 2}) {
    ASSERT_EQ(api68_music_info(api_, &info, track), 0);
    EXPECT_EQ(info.tracks, 2);
    EXPECT_STREQ(info.hardware, "YM-2149");
    EXPECT_STREQ(info.author, "Kit Tests");
    EXPECT_EQ(info.rate, 50u);
  }
  ASSERT_EQ(api68_music_info(api_, &info, 1), 0);
  EXPECT_STREQ(info.title, "Glacier Run");
  EXPECT_EQ(info.time_ms, 7680u);
  ASSERT_EQ(api68_music_info(api_, &info, 2), 0);
  EXPECT_STREQ(info.title, "Glacier Run (sting)");
  EXPECT_EQ(info.time_ms, 1920u);
}

// The first row: the lead's A4 (period 284) over the bass's A2 (period 1136),
// each at kClock / (16 period) Hz.
TEST_F(StSong, OpensWithTheLeadOverTheBass) {
  ASSERT_EQ(api68_play(api_, 1), 0);
  std::vector<int16_t> frames(2 * static_cast<size_t>(kRate) * 46 / 100);
  ASSERT_NE(api68_process(api_, frames.data(), static_cast<int>(frames.size() / 2)), API68_ERROR) << api68_error(api_);
  frames.erase(frames.begin(), frames.begin() + 2 * kRate / 50);  // the first pass's attack
  for (int side : {0, 1}) {
    EXPECT_NEAR(kit_test::LoudestTone(frames, side, kRate, 400, 480, 0.01), kClockHz / (16 * 284), 0.2);
    EXPECT_NEAR(kit_test::LoudestTone(frames, side, kRate, 95, 125, 0.01), kClockHz / (16 * 1136), 0.2);
  }
  EXPECT_GT(kit_test::ToneStrength(frames, 0, kClockHz / (16 * 284), kRate), 1000);
}

// The sting lasts 96 passes: the end flag comes within the 96th.
TEST_F(StSong, StingEndsAfterItsPasses) {
  ASSERT_EQ(api68_play(api_, 2), 0);
  int16_t frame[2];
  int64_t frames = 0;
  int flags = 0;
  while (frames < 3 * kRate) {
    flags = api68_process(api_, frame, 1);
    ASSERT_NE(flags, API68_ERROR) << api68_error(api_);
    ++frames;
    if (flags & API68_END_BIT) break;
  }
  ASSERT_TRUE(flags & API68_END_BIT);
  const double passFrames = 160256.0 * kRate / 8021247;
  EXPECT_GT(frames, static_cast<int64_t>(95 * passFrames));
  EXPECT_LE(frames, static_cast<int64_t>(96 * passFrames) + 1);
}

}  // namespace
