// The kit's speed. "x_realtime" is seconds of audio made per second of CPU:
// the multiple of real time. Rendering uses the four-channel test replay
// (kit/tests/asm/four.s: four looping notes, a volume change on every
// channel each pass and about 3,000 cycles of replay work a pass).
//   kit_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/paula/paula.h"
#include "kit/sc68/sc68_file.h"

namespace {

constexpr int kRate = 44100;

std::vector<uint8_t> FourChannelFile() {
  std::ifstream in(std::string(KIT_REPLAY_DIR) + "/four.bin", std::ios::binary);
  std::vector<uint8_t> replay((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kit::Sc68File file;
  file.data.push_back(replay);
  kit::Sc68Track track;
  track.data = 0;
  track.hardware = kit::kHardwareAmiga;
  file.tracks.push_back(track);
  return kit::WriteSc68(file);
}

api68_t* OpenKit() {
  static api68_init_t init{};
  init.sampling_rate = kRate;
  init.alloc = [](unsigned int size) { return std::malloc(size); };
  init.free = std::free;
  init.user_path = "";
  init.shared_path = "";
  return api68_init(&init);
}

// Renders `frames` frames per call, a second of audio per iteration.
void RenderSecond(benchmark::State& state, int framesPerCall) {
  std::vector<uint8_t> file = FourChannelFile();
  api68_t* kit = OpenKit();
  if (!kit || api68_load_mem(kit, file.data(), static_cast<int>(file.size())) != 0) {
    state.SkipWithError("the kit does not take the test replay");
    if (kit) api68_shutdown(kit);
    return;
  }
  std::vector<int16_t> buffer(2 * kRate);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += framesPerCall) {
      int flags = api68_process(kit, buffer.data() + 2 * done, framesPerCall);
      if (flags & (API68_END_BIT | API68_IDLE_BIT)) api68_restart(kit);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  api68_shutdown(kit);
}

void BM_RenderOneFrameCalls(benchmark::State& state) { RenderSecond(state, 1); }
void BM_RenderQuarterSecondCalls(benchmark::State& state) { RenderSecond(state, kRate / 4); }
BENCHMARK(BM_RenderOneFrameCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderQuarterSecondCalls)->Unit(benchmark::kMillisecond);

// Paula alone: four channels of 32-byte loops at typical periods, one 50 Hz
// pass (882 frames) an iteration.
void BM_PaulaMixPass(benchmark::State& state) {
  std::vector<uint8_t> chip(4096);
  for (int i = 0; i < 64; ++i) chip[0x100 + i] = static_cast<uint8_t>(i * 29);
  kit::Paula paula(kRate);
  paula.attachChipMemory(chip.data(), static_cast<uint32_t>(chip.size()));
  const uint16_t periods[4] = {320, 254, 202, 160};
  for (int x = 0; x < 4; ++x) {
    paula.pokeAUDxLCL(x, 0x100);
    paula.pokeAUDxLEN(x, 32);
    paula.pokeAUDxPER(x, periods[x]);
    paula.pokeAUDxVOL(x, 48);
  }
  paula.pokeDMACON(0x820F);
  std::vector<int16_t> out(2 * 882);
  for (auto _ : state) {
    paula.pull(out.data(), 882);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(state.iterations() / 50.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaulaMixPass)->Unit(benchmark::kMicrosecond);

// The baseline for the line above: copying a pass's frames.
void BM_CopyPass(benchmark::State& state) {
  std::vector<int16_t> from(2 * 882, 1), to(2 * 882);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPass)->Unit(benchmark::kMicrosecond);

}  // namespace
