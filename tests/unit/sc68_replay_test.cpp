// The intro tune's replay over the wave output, pulled through the audio double as
// the device would pull it, against the kit's own renders of the embedded tune.
#include "music/sc68_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "embedded/introTune.h"
#include "kit/api68/api68.h"
#include "kit/tests/kit_test_support.h"
#include "platform/audio_output.h"
#include "platform/wave_output.h"
#include "tests/double/audio_double.h"
#include "tests/double/platform_double.h"

namespace {

constexpr int32_t kTunePasses = 2600;

void* Allocate(unsigned int size) { return std::malloc(size); }
void Release(void* ptr) { std::free(ptr); }

// The tune from its beginning, `frames` frames, rendered a frame a call by a kit of
// the test's own (the replay's kit must not be running); `finalPassFrame` gets the
// frame whose call ran the final pass (-1 if none did). Past the final pass the kit
// has no track left and renders silence.
std::vector<int16_t> RenderTune(int32_t frames, int32_t* finalPassFrame = nullptr) {
  api68_init_t init = {};
  init.sampling_rate = kSc68ReplayRate;
  init.alloc = Allocate;
  init.free = Release;
  init.user_path = "";  // no configuration: the reference is the kit's own sound
  init.shared_path = "";
  api68_t* kit = api68_init(&init);
  EXPECT_NE(kit, nullptr);
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  if (finalPassFrame) *finalPassFrame = -1;
  if (!kit) return out;
  EXPECT_EQ(api68_load_mem(kit, introTune, introTuneSize), 0);
  EXPECT_EQ(api68_play(kit, 1), 0);
  for (int32_t at = 0; at < frames; ++at) {
    const int32_t flags = api68_process(kit, out.data() + 2 * at, 1);
    EXPECT_NE(flags, API68_ERROR);
    if ((flags & API68_END_BIT) && finalPassFrame && *finalPassFrame < 0) *finalPassFrame = at;
  }
  api68_shutdown(kit);
  return out;
}

// A tune of `tracks` tracks of the kit's runaway test replay: each plays a note for
// `passes` passes, then its play routine never returns.
std::vector<uint8_t> RunawayTune(int32_t tracks, uint32_t passes) {
  const std::vector<uint8_t> replay = kit_test::TestReplay("runaway");
  if (replay.empty()) return replay;
  return kit_test::AmigaFile(replay, std::vector<kit_test::TrackSpec>(
                                         static_cast<size_t>(tracks), kit_test::TrackSpec{.hasD0 = true, .d0 = passes}));
}

// `frames` frames of `tune` from track 1, a frame a call, up to its first kit error
// (whose frame goes into `errorFrame`) and silence after it.
std::vector<int16_t> RenderUntilError(const std::vector<uint8_t>& tune, int32_t frames, int32_t* errorFrame) {
  api68_init_t init = {};
  init.sampling_rate = kSc68ReplayRate;
  init.alloc = Allocate;
  init.free = Release;
  init.user_path = "";
  init.shared_path = "";
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  *errorFrame = -1;
  api68_t* kit = api68_init(&init);
  EXPECT_NE(kit, nullptr);
  if (!kit) return out;
  EXPECT_EQ(api68_load_mem(kit, tune.data(), static_cast<int32_t>(tune.size())), 0);
  for (int32_t at = 0; at < frames; ++at) {
    if (api68_process(kit, out.data() + 2 * at, 1) == API68_ERROR) {
      *errorFrame = at;
      std::fill(out.begin() + 2 * at, out.end(), 0);
      break;
    }
  }
  api68_shutdown(kit);
  return out;
}

// Pulls `frames` frames the way the device does, a block at a time; a buffer that
// comes back is refilled within the pull, in its done notification.
std::vector<int16_t> Pull(int32_t frames, int32_t block = 4096) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (int32_t at = 0; at < frames; at += block) {
    PullAudioForTest(out.data() + 2 * at, std::min(block, frames - at));
    WaitForSc68RefillsForTest();
  }
  return out;
}

bool Silent(const std::vector<int16_t>& samples) {
  for (int16_t s : samples) {
    if (s != 0) return false;
  }
  return true;
}

class Sc68ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformDouble();
    SetAudioDeviceForTest(true);
    SetWaveOutOpenFailsForTest(false);
  }
  void TearDown() override {
    StopSc68Replay();
    SetWaveOutOpenFailsForTest(false);
    SetAudioDeviceForTest(true);
  }
};

TEST_F(Sc68ReplayTest, SilentUntilResumedThenPlaysTheTuneFromItsStart) {
  const std::vector<int16_t> tune = RenderTune(4 * kWaveBufferFrames);
  ASSERT_FALSE(Silent(tune));

  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  EXPECT_EQ(AudioSourceCountForTest(), 1);
  // Both buffers are queued, yet the paused output plays nothing and nothing comes back.
  EXPECT_TRUE(Silent(Pull(3 * kWaveBufferFrames)));
  EXPECT_EQ(Sc68RefillCountForTest(), 0);

  ResumeSc68Replay();
  EXPECT_EQ(Pull(4 * kWaveBufferFrames), tune);
  EXPECT_EQ(Sc68RefillCountForTest(), 4);
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
}

// A kit configuration in the user's directory that asks for another rate changes
// nothing: the intro plays at its own rate, note for note.
TEST_F(Sc68ReplayTest, TheUsersKitConfigurationDoesNotChangeTheIntro) {
  const std::vector<int16_t> tune = RenderTune(2 * kWaveBufferFrames);
  char pattern[] = "/tmp/sc68_home_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = pattern;
  const char* saved = std::getenv("SC68_HOME");
  const std::string savedHome = saved ? saved : "";
  setenv("SC68_HOME", home.c_str(), 1);
  FILE* config = std::fopen((home + "/config.txt").c_str(), "wb");
  ASSERT_NE(config, nullptr);
  std::fputs("sampling_rate = 22050\n", config);
  std::fclose(config);

  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  EXPECT_EQ(sc68Replay.init.sampling_rate, 44100u);
  ResumeSc68Replay();
  EXPECT_EQ(Pull(2 * kWaveBufferFrames), tune);
  StopSc68Replay();
  EXPECT_TRUE(platformDouble.errorBoxes.empty());

  if (saved) setenv("SC68_HOME", savedHome.c_str(), 1);
  else unsetenv("SC68_HOME");
  std::filesystem::remove_all(home);
}

// Over the seam: the final pass sounds for one frame only, then the tune starts again
// from its beginning, with no gap, all through the real refill path.
TEST_F(Sc68ReplayTest, RestartsTheTuneAfterItsFinalPassWithoutAGap) {
  // A pass is 160,256 cycles of the 8,010,612 Hz CPU: a little over 882 frames.
  const int32_t passFrames = kAudioRate / 50;
  const int32_t after = 3 * kWaveBufferFrames;
  int32_t finalPassStart = -1;
  const std::vector<int16_t> tune = RenderTune(kTunePasses * (passFrames + 1), &finalPassStart);
  ASSERT_GT(finalPassStart, (kTunePasses - 1) * passFrames);
  ASSERT_LT(finalPassStart, (kTunePasses - 1) * (passFrames + 1));

  std::vector<int16_t> expected(tune.begin(), tune.begin() + 2 * (finalPassStart + 1));
  expected.insert(expected.end(), tune.begin(), tune.begin() + 2 * after);

  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  ResumeSc68Replay();
  const std::vector<int16_t> heard = Pull(static_cast<int32_t>(expected.size() / 2), 6000);
  ASSERT_EQ(heard.size(), expected.size());
  // Compare in passes so a failure names where the two part.
  for (size_t at = 0; at < heard.size(); at += 2 * passFrames) {
    const size_t end = std::min(heard.size(), at + 2 * passFrames);
    ASSERT_TRUE(std::equal(heard.begin() + at, heard.begin() + end, expected.begin() + at))
        << "the output differs in frames " << at / 2 << ".." << end / 2 - 1 << " (the final pass starts at frame "
        << finalPassStart << ")";
  }
}

TEST_F(Sc68ReplayTest, StopEndsRefillsEvenForBuffersThatComeBackDuringTheReset) {
  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  ResumeSc68Replay();
  Pull(kWaveBufferFrames + 100);
  // Buffer A has come back and is being refilled while B plays: stop right now, with a
  // refill possibly under way and both buffers (A again, B) handed back by the reset.
  std::vector<int16_t> block(2 * kWaveBufferFrames);
  PullAudioForTest(block.data(), kWaveBufferFrames);
  StopSc68Replay();
  const int32_t refills = Sc68RefillCountForTest();
  EXPECT_LE(refills, 2);

  EXPECT_EQ(AudioSourceCountForTest(), 0) << "the output was not closed";
  for (const WaveBuffer* buffer : {&sc68Replay.bufferA, &sc68Replay.bufferB}) {
    EXPECT_EQ(buffer->hook.refill, nullptr);
    EXPECT_EQ(buffer->header.flags & kWaveHeaderInQueue, 0);
  }
  // A late done notification for a disarmed buffer starts nothing.
  OnWaveDone(nullptr, kWaveMessageDone, 0, &sc68Replay.bufferA.header, 0);
  WaitForSc68RefillsForTest();
  EXPECT_EQ(Sc68RefillCountForTest(), refills);
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
}

// A replay that runs away 30 passes in (in the third buffer): the rest of that buffer
// is silence, the next refill plays the tune again from its beginning, and so on.
TEST_F(Sc68ReplayTest, AKitErrorSilencesTheRestOfTheBufferAndTheNextRefillStartsAgain) {
  const std::vector<uint8_t> tune = RunawayTune(1, 30);
  ASSERT_FALSE(tune.empty()) << "the kit's test replay runaway.bin was not assembled";
  int32_t errorFrame = -1;
  const std::vector<int16_t> once = RenderUntilError(tune, 3 * kWaveBufferFrames, &errorFrame);
  ASSERT_GT(errorFrame, 2 * kWaveBufferFrames);
  ASSERT_LT(errorFrame, 3 * kWaveBufferFrames);
  ASSERT_FALSE(Silent(std::vector<int16_t>(once.begin(), once.begin() + 2 * kWaveBufferFrames)));
  std::vector<int16_t> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());

  ASSERT_EQ(StartSc68Replay(tune.data(), static_cast<int32_t>(tune.size()), 0), 1);
  ResumeSc68Replay();
  EXPECT_EQ(Pull(6 * kWaveBufferFrames), expected);
  EXPECT_EQ(sc68Replay.kitErrors, 2);
  EXPECT_EQ(sc68Replay.failedBuffers, 0) << "the buffers after each error played";
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
}

// Three tracks that run away at once: the kit meets each failure once a buffer, the
// replay gives up after kMaxFailedBuffers buffers, and its buffers stay silent
// without asking the kit again, so every refill (and the stop) is quick.
TEST_F(Sc68ReplayTest, RunawayTracksAreTriedOnceABufferThenGivenUp) {
  const std::vector<uint8_t> tune = RunawayTune(3, 0);
  ASSERT_FALSE(tune.empty()) << "the kit's test replay runaway.bin was not assembled";
  ASSERT_EQ(StartSc68Replay(tune.data(), static_cast<int32_t>(tune.size()), 0), 1);
  EXPECT_EQ(sc68Replay.kitErrors, 1) << "buffer B is not rendered after buffer A failed";
  ResumeSc68Replay();
  EXPECT_TRUE(Silent(Pull(8 * kWaveBufferFrames)));
  EXPECT_EQ(Sc68RefillCountForTest(), 8);
  EXPECT_EQ(sc68Replay.failedBuffers, kMaxFailedBuffers);
  EXPECT_EQ(sc68Replay.kitErrors, kMaxFailedBuffers);
  StopSc68Replay();
  EXPECT_EQ(AudioSourceCountForTest(), 0);
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
}

TEST_F(Sc68ReplayTest, DataTheKitRefusesFailsTheStart) {
  const std::vector<uint8_t> good(introTune, introTune + introTuneSize);
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damages;
  damages.push_back({"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  damages.push_back({"no bytes", {}});
  std::vector<uint8_t> banner = good;
  banner[0] = 'X';
  damages.push_back({"banner", banner});
  std::vector<uint8_t> noEnd = good;
  noEnd.resize(noEnd.size() - 8);  // the closing chunk is gone
  damages.push_back({"no end chunk", noEnd});

  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    EXPECT_EQ(StartSc68Replay(d.bytes.data(), static_cast<int32_t>(d.bytes.size()), 0), 0);
    EXPECT_EQ(AudioSourceCountForTest(), 0);
    StopSc68Replay();  // releases the kit the failed start left initialised
  }
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
  // The kit is free again: the good tune still starts.
  EXPECT_EQ(StartSc68Replay(good.data(), static_cast<int32_t>(good.size()), 0), 1);
}

TEST_F(Sc68ReplayTest, LoadsTheTuneFromAFile) {
  const std::string path = ::testing::TempDir() + "intro_from_file.sc68";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(introTune, 1, static_cast<size_t>(introTuneSize), out);
  std::fclose(out);
  EXPECT_EQ(StartSc68Replay(path.c_str(), 0, 1), 1);
  StopSc68Replay();
  EXPECT_EQ(StartSc68Replay((path + ".missing").c_str(), 0, 1), 0);
  std::remove(path.c_str());
}

TEST_F(Sc68ReplayTest, OutputThatCannotOpenShowsTwoErrorBoxesThenStaysSilent) {
  SetWaveOutOpenFailsForTest(true);
  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  ASSERT_EQ(platformDouble.errorBoxes.size(), 2u);
  for (const ErrorBoxShown& box : platformDouble.errorBoxes) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_FALSE(box.text.empty());
  }
  EXPECT_EQ(AudioSourceCountForTest(), 0);
  ResumeSc68Replay();
  EXPECT_TRUE(Silent(Pull(kWaveBufferFrames)));
  StopSc68Replay();
  EXPECT_EQ(platformDouble.errorBoxes.size(), 2u);
  EXPECT_EQ(Sc68RefillCountForTest(), 0);
}

TEST_F(Sc68ReplayTest, NoAudioDeviceStartsSilentlyWithoutAMessage) {
  SetAudioDeviceForTest(false);
  ASSERT_EQ(StartSc68Replay(introTune, introTuneSize, 0), 1);
  ResumeSc68Replay();
  StopSc68Replay();
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
  EXPECT_EQ(AudioSourceCountForTest(), 0);
}

// The wave output on its own: buffers play in order, each handed back once played.
struct DoneLog {
  std::vector<WaveHeader*> done;
};

void LogDone(WaveOutput*, int32_t message, uintptr_t instance, WaveHeader* header, uintptr_t) {
  if (message == kWaveMessageDone) reinterpret_cast<DoneLog*>(instance)->done.push_back(header);
}

TEST(WaveOutputTest, PlaysQueuedBuffersInOrderAndHandsEachBack) {
  SetAudioDeviceForTest(true);
  DoneLog log;
  WaveOutput* output = nullptr;
  const WaveFormat format = {kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
  ASSERT_EQ(WaveOutOpen(&output, format, LogDone, reinterpret_cast<uintptr_t>(&log)), kWaveNoError);
  int16_t first[2 * 3] = {1, -1, 2, -2, 3, -3};
  int16_t second[2 * 2] = {7, -7, 8, -8};
  WaveHeader a = {first, sizeof first, 0, nullptr, 0, 0};
  WaveHeader b = {second, sizeof second, 0, nullptr, 0, 0};
  EXPECT_EQ(WaveOutWrite(output, &a), kWaveErrorUnprepared);
  ASSERT_EQ(WaveOutPrepareHeader(output, &a), kWaveNoError);
  ASSERT_EQ(WaveOutPrepareHeader(output, &b), kWaveNoError);
  ASSERT_EQ(WaveOutWrite(output, &a), kWaveNoError);
  ASSERT_EQ(WaveOutWrite(output, &b), kWaveNoError);
  EXPECT_EQ(WaveOutUnprepareHeader(output, &a), kWaveErrorStillPlaying);

  int16_t out[2 * 4];
  PullAudioForTest(out, 2);
  EXPECT_TRUE(log.done.empty());
  PullAudioForTest(out, 4);  // the rest of a, all of b, then silence
  const int16_t expected[2 * 4] = {3, -3, 7, -7, 8, -8, 0, 0};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
  EXPECT_EQ(log.done, (std::vector<WaveHeader*>{&a, &b}));
  EXPECT_EQ(a.flags & (kWaveHeaderDone | kWaveHeaderInQueue), kWaveHeaderDone);

  // A reset hands back what is still queued, the close is then allowed.
  ASSERT_EQ(WaveOutWrite(output, &a), kWaveNoError);
  EXPECT_EQ(WaveOutClose(output), kWaveErrorStillPlaying);
  EXPECT_EQ(WaveOutReset(output), kWaveNoError);
  EXPECT_EQ(log.done.size(), 3u);
  EXPECT_EQ(WaveOutClose(output), kWaveNoError);
  EXPECT_EQ(AudioSourceCountForTest(), 0);
}

TEST(WaveOutputTest, RefusesFormatsItCannotPlay) {
  SetAudioDeviceForTest(true);
  const WaveFormat formats[] = {
      {kWaveFormatPcm, 1, 44100, 88200, 2, 16, 0},
      {kWaveFormatPcm, 2, 22050, 88200, 4, 16, 0},
      {kWaveFormatPcm, 2, 44100, 88200, 2, 8, 0},
      {3, 2, 44100, 352800, 8, 32, 0},
  };
  for (const WaveFormat& f : formats) {
    WaveOutput* output = reinterpret_cast<WaveOutput*>(&output);
    EXPECT_EQ(WaveOutOpen(&output, f, nullptr, 0), kWaveErrorBadFormat);
    EXPECT_EQ(output, nullptr);
  }
  EXPECT_EQ(AudioSourceCountForTest(), 0);
}

}  // namespace
