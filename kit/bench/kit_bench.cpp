// The kit's speed. "x_realtime" is seconds of audio made per second of CPU:
// the multiple of real time. Rendering uses the four-channel test replay
// (kit/tests/asm/four.s: four looping notes, a volume change on every
// channel each pass and about 3,000 cycles of replay work a pass).
//   kit_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/chips/m68k/m68k.h"
#include "kit/chips/paula/paula.h"
#include "kit/machines/amiga/amiga_machine.h"
#include "kit/formats/sc68_file.h"
#include "kit/machines/st/st_machine.h"

namespace {

constexpr int kRate = 44100;

std::vector<uint8_t> TestReplay(const char* name) {
  std::ifstream in(std::string(KIT_REPLAY_DIR) + "/" + name + ".bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FourChannelFile() {
  std::vector<uint8_t> replay = TestReplay("four");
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
void RenderSecond(benchmark::State& state, int framesPerCall, const std::vector<uint8_t>& file, int track = 1) {
  api68_t* kit = OpenKit();
  if (!kit || api68_load_mem(kit, file.data(), static_cast<int>(file.size())) != 0) {
    state.SkipWithError("the kit does not take the test replay");
    if (kit) api68_shutdown(kit);
    return;
  }
  api68_play(kit, track);
  std::vector<int16_t> buffer(2 * kRate);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += framesPerCall) {
      int flags = api68_process(kit, buffer.data() + 2 * done, framesPerCall);
      if (flags & (API68_END_BIT | API68_IDLE_BIT)) api68_play(kit, track);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  api68_shutdown(kit);
}

void BM_RenderOneFrameCalls(benchmark::State& state) { RenderSecond(state, 1, FourChannelFile()); }
void BM_RenderQuarterSecondCalls(benchmark::State& state) { RenderSecond(state, kRate / 4, FourChannelFile()); }
BENCHMARK(BM_RenderOneFrameCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderQuarterSecondCalls)->Unit(benchmark::kMillisecond);

// The Atari ST: the SNDH test tune (kit/tests/asm/st_timer.s). Sub-tune 1
// plays a digi-drum from timer A, 2,498 interrupts a second flipping a
// volume; sub-tune 2 holds a plain tone.
void BM_StRenderOneFrameCallsTimerDrum(benchmark::State& state) { RenderSecond(state, 1, TestReplay("st_timer"), 1); }
void BM_StRenderOneFrameCallsTone(benchmark::State& state) { RenderSecond(state, 1, TestReplay("st_timer"), 2); }
BENCHMARK(BM_StRenderOneFrameCallsTimerDrum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StRenderOneFrameCallsTone)->Unit(benchmark::kMillisecond);

// The 68000 on each machine's bus, the same program on both: a replay-like
// loop over 64 records in RAM (long and word moves, a shift, an add, DBRA),
// with no sound chip touched. "emulated_mhz" is the CPU's clock rate reached;
// the ST's bus should cost the CPU no more than a tenth of the Amiga's rate.
constexpr uint16_t kBusLoop[] = {
    0x4BF9, 0x0002, 0x0000,  // 8000: lea     $20000,a5
    0x41F9, 0x0003, 0x0000,  // 8006: lea     $30000,a0
    0x7E3F,                  // 800c: moveq   #63,d7
    0x2018,                  // 800e: move.l  (a0)+,d0
    0x2A80,                  // 8010: move.l  d0,(a5)
    0x3B58, 0x0004,          // 8012: move.w  (a0)+,4(a5)
    0x3218,                  // 8016: move.w  (a0)+,d1
    0xE549,                  // 8018: lsl.w   #2,d1
    0xD441,                  // 801a: add.w   d1,d2
    0x3B41, 0x0006,          // 801c: move.w  d1,6(a5)
    0x4BED, 0x0010,          // 8020: lea     16(a5),a5
    0x51CF, 0xFFE8,          // 8024: dbf     d7,$800e
    0x60D6,                  // 8028: bra.s   $8000
};

// A machine with the bus loop in its memory and a 68000 of its own on its bus.
template <class Machine>
struct CpuOn {
  std::unique_ptr<Machine> machine = std::make_unique<Machine>(kRate);
  typename Machine::Bus bus{machine.get()};
  m68k::Cpu<typename Machine::Bus> cpu{bus};
  CpuOn() {
    uint8_t* memory = machine->memory();
    uint32_t at = 0x8000;
    for (uint16_t word : kBusLoop) {
      memory[at++] = static_cast<uint8_t>(word >> 8);
      memory[at++] = static_cast<uint8_t>(word);
    }
    cpu.setSr(0x2700);
    cpu.jump(0x8000);
  }
};

constexpr int64_t kSlice = 1000000;

template <class Machine>
void CpuOnBus(benchmark::State& state) {
  CpuOn<Machine> on;
  for (auto _ : state) benchmark::DoNotOptimize(on.cpu.execute(kSlice));
  state.counters["emulated_mhz"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSlice / 1e6, benchmark::Counter::kIsRate);
}
void BM_CpuOnAmigaBus(benchmark::State& state) { CpuOnBus<kit::AmigaMachine>(state); }
void BM_CpuOnStBus(benchmark::State& state) { CpuOnBus<kit::StMachine>(state); }
BENCHMARK(BM_CpuOnAmigaBus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuOnStBus)->Unit(benchmark::kMillisecond);

// The two side by side: each iteration runs a slice on the Amiga's bus, then
// one on the ST's, each timed by the thread's CPU clock, so both meet the same
// load. "st_over_amiga" is the ST's emulated rate over the Amiga's: 0.9 or more
// keeps the ST's bus within a tenth of the Amiga's.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_CpuStBusOverAmigaBus(benchmark::State& state) {
  CpuOn<kit::AmigaMachine> amiga;
  CpuOn<kit::StMachine> st;
  double amigaSeconds = 0, stSeconds = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(amiga.cpu.execute(kSlice));
    double t1 = ThreadSeconds();
    benchmark::DoNotOptimize(st.cpu.execute(kSlice));
    double t2 = ThreadSeconds();
    amigaSeconds += t1 - t0;
    stSeconds += t2 - t1;
  }
  double cycles = static_cast<double>(state.iterations()) * kSlice;
  state.counters["amiga_mhz"] = cycles / amigaSeconds / 1e6;
  state.counters["st_mhz"] = cycles / stSeconds / 1e6;
  state.counters["st_over_amiga"] = amigaSeconds / stSeconds;
}
BENCHMARK(BM_CpuStBusOverAmigaBus)->Unit(benchmark::kMillisecond);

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
