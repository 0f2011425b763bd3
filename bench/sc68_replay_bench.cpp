// A refill of the intro tune's wave buffer (11,025 one-frame render calls) against
// the quarter second of sound it has to be ready in, and against one render call
// for the same frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "embedded/introTune.h"
#include "music/sc68_replay.h"
#include "tests/double/audio_double.h"


namespace {

constexpr double kBufferSeconds = static_cast<double>(kWaveBufferFrames) / 44100.0;

// The kit started on the tune with no output: only the rendering is timed.
bool StartKitOnly() {
  SetAudioDeviceForTest(false);
  const bool started = StartSc68Replay(introTune, introTuneSize, 0) == 1;
  SetAudioDeviceForTest(true);
  return started;
}

void BM_RefillOneFrameCalls(benchmark::State& state) {
  if (!StartKitOnly()) {
    state.SkipWithError("the kit does not start");
    return;
  }
  std::vector<int16_t> samples(2 * kWaveBufferFrames);
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    RenderRefillFrames(samples.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(samples.data());
  }
  // The share of the other buffer's quarter second that one refill takes.
  state.counters["budget_used"] = seconds / (static_cast<double>(state.iterations()) * kBufferSeconds);
  StopSc68Replay();
}
BENCHMARK(BM_RefillOneFrameCalls)->Unit(benchmark::kMillisecond);

void BM_RefillOneCall(benchmark::State& state) {
  if (!StartKitOnly()) {
    state.SkipWithError("the kit does not start");
    return;
  }
  std::vector<int16_t> samples(2 * kWaveBufferFrames);
  for (auto _ : state) {
    if (api68_process(sc68Replay.kit, samples.data(), kWaveBufferFrames) & API68_END_BIT) {
      api68_restart(sc68Replay.kit);
    }
    benchmark::DoNotOptimize(samples.data());
  }
  StopSc68Replay();
}
BENCHMARK(BM_RefillOneCall)->Unit(benchmark::kMillisecond);

}  // namespace
