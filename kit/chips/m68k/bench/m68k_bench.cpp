// Emulated 68000 speed on a typical replay routine's mix: a loop over four
// voices that loads pointers with (An)+, pokes lengths, periods and volumes
// into memory-mapped custom registers, shifts, adds, tests and branches,
// calls a subroutine and counts down with DBRA; and on a loop of register
// ALU instructions. Reported as instructions a second and as a multiple of
// the real machine's 7.09 MHz clock.
//
// For instruction counts under valgrind (count.sh beside this file):
//   m68k_bench --count=replay|alu --frames=N
// runs N PAL frames of the mix by clock budget, as a machine drives the CPU,
// and prints the 68000 instructions and clocks it ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kit/chips/m68k/m68k.h"

namespace {

constexpr double kPalCpuClock = 7093790.0;  // the PAL Amiga's 68000 clock, Hz
constexpr uint32_t kRamSize = 1 << 20;
constexpr uint32_t kCustomBase = 0xDFF000;
constexpr uint32_t kProgram = 0x1000;

// Chip RAM and a page of write-only custom registers.
struct ReplayBus {
  std::vector<uint8_t> ram = std::vector<uint8_t>(kRamSize, 0);
  uint16_t custom[256] = {};

  // Reads of RAM have no side effects (as on the machines' RAM bus).
  static constexpr uint32_t kDirectReadSize = kRamSize;
  const uint8_t* directReads() const { return ram.data(); }

  uint8_t read8(uint32_t address) { return address < kRamSize ? ram[address] : 0; }
  uint16_t read16(uint32_t address) {
    return address < kRamSize ? m68k::LoadBig16(&ram[address]) : 0;
  }
  void write8(uint32_t address, uint8_t value) {
    if (address < kRamSize) ram[address] = value;
  }
  // A long wholly in RAM at once (as on the machines' RAM bus).
  bool writeRam32(uint32_t address, uint32_t value) {
    if (address > kRamSize - 4) return false;
    m68k::StoreBig32(&ram[address], value);
    return true;
  }
  void write16(uint32_t address, uint16_t value) {
    if (address < kRamSize) {
      m68k::StoreBig16(&ram[address], value);
    } else if (address >= kCustomBase) {
      custom[(address - kCustomBase) >> 1 & 0xFF] = value;
    }
  }
  void exceptionTaken(int) {}
};

// The replay loop, assembled by hand (address: words ; instruction).
constexpr uint16_t kReplayLoop[] = {
    0x4BF9, 0x00DF, 0xF0A0,  // 1000: lea     $dff0a0,a5
    0x41FA, 0x0030,          // 1006: lea     voices(pc),a0
    0x7E03,                  // 100a: moveq   #3,d7
    0x2018,                  // 100c: move.l  (a0)+,d0
    0x2A80,                  // 100e: move.l  d0,(a5)        ; AUDxLC
    0x3B58, 0x0004,          // 1010: move.w  (a0)+,4(a5)    ; AUDxLEN
    0x3218,                  // 1014: move.w  (a0)+,d1
    0xE549,                  // 1016: lsl.w   #2,d1
    0xD441,                  // 1018: add.w   d1,d2
    0x5342,                  // 101a: subq.w  #1,d2
    0x3B41, 0x0006,          // 101c: move.w  d1,6(a5)       ; AUDxPER
    0x4A42,                  // 1020: tst.w   d2
    0x6602,                  // 1022: bne.s   $1026
    0x5243,                  // 1024: addq.w  #1,d3
    0x610A,                  // 1026: bsr.s   $1032
    0x4BED, 0x0010,          // 1028: lea     16(a5),a5
    0x51CF, 0xFFDE,          // 102c: dbra    d7,$100c
    0x60CE,                  // 1030: bra.s   $1000
    0x3B43, 0x0008,          // 1032: move.w  d3,8(a5)       ; AUDxVOL
    0x4E75,                  // 1036: rts
    // 1038: voices: four of (sample pointer, length, period)
    0x0002, 0x0000, 0x0800, 0x01AC,  //
    0x0002, 0x1000, 0x0400, 0x0140,  //
    0x0002, 0x2000, 0x0200, 0x00D6,  //
    0x0002, 0x3000, 0x0100, 0x00A0,  //
};

// Register ALU work: adds, subtracts, logic, a shift, a compare, counted
// down with DBRA (address: words ; instruction).
constexpr uint16_t kAluLoop[] = {
    0xD441,          // 1000: add.w   d1,d2
    0x9883,          // 1002: sub.l   d3,d4
    0xB545,          // 1004: eor.w   d2,d5
    0xC886,          // 1006: and.l   d6,d4
    0x8041,          // 1008: or.w    d1,d0
    0xE24D,          // 100a: lsr.w   #1,d5
    0x5283,          // 100c: addq.l  #1,d3
    0xB041,          // 100e: cmp.w   d1,d0
    0x51CF, 0xFFEE,  // 1010: dbra    d7,$1000
    0x60EA,          // 1014: bra.s   $1000
};

template <size_t N>
void Load(ReplayBus& bus, m68k::Cpu<ReplayBus>& cpu, const uint16_t (&program)[N]) {
  uint32_t address = kProgram;
  for (uint16_t word : program) {
    bus.ram[address++] = uint8_t(word >> 8);
    bus.ram[address++] = uint8_t(word);
  }
  cpu.setSr(0x2700);
  cpu.setSsp(0x80000);
  cpu.setUsp(0x70000);
  cpu.setD(1, 0x1234);
  cpu.setD(6, 0x0F0F0F0F);
  cpu.jump(kProgram);
}
void LoadReplay(ReplayBus& bus, m68k::Cpu<ReplayBus>& cpu) { Load(bus, cpu, kReplayLoop); }
void LoadAlu(ReplayBus& bus, m68k::Cpu<ReplayBus>& cpu) { Load(bus, cpu, kAluLoop); }

// One instruction a step, counted exactly.
void BM_ReplayLoopSteps(benchmark::State& state) {
  ReplayBus bus;
  m68k::Cpu<ReplayBus> cpu(bus);
  LoadReplay(bus, cpu);
  constexpr int kInstructions = 10000;
  uint64_t cycles = 0;
  for (auto _ : state) {
    for (int i = 0; i < kInstructions; ++i) cycles += uint64_t(cpu.step());
    benchmark::DoNotOptimize(bus.custom[0]);
  }
  double instructions = double(state.iterations()) * kInstructions;
  state.SetItemsProcessed(int64_t(instructions));
  state.counters["instructions_per_s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  state.counters["x_real_7.09MHz"] = benchmark::Counter(double(cycles) / kPalCpuClock, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayLoopSteps);

constexpr int64_t kFrameClocks = 141876;  // one PAL frame of the 68000's clock

// Average clocks per instruction of a loaded loop, measured by stepping a
// copy of the CPU's state on a copy of its bus.
double ClocksPerInstruction(void (*load)(ReplayBus&, m68k::Cpu<ReplayBus>&)) {
  ReplayBus bus;
  m68k::Cpu<ReplayBus> cpu(bus);
  load(bus, cpu);
  uint64_t cycles = 0;
  constexpr int kProbe = 400000;
  for (int i = 0; i < kProbe; ++i) cycles += uint64_t(cpu.step());
  return double(cycles) / kProbe;
}

// Runs by clock budget, as the machine drives the CPU (one PAL frame of
// 141,876 clocks per call).
void FramesBenchmark(benchmark::State& state, void (*load)(ReplayBus&, m68k::Cpu<ReplayBus>&)) {
  double clocksPerInstruction = ClocksPerInstruction(load);
  ReplayBus bus;
  m68k::Cpu<ReplayBus> cpu(bus);
  load(bus, cpu);
  double cycles = 0;
  for (auto _ : state) {
    cycles += double(cpu.execute(kFrameClocks));
    benchmark::DoNotOptimize(bus.custom[0]);
  }
  state.counters["instructions_per_s"] =
      benchmark::Counter(cycles / clocksPerInstruction, benchmark::Counter::kIsRate);
  state.counters["x_real_7.09MHz"] = benchmark::Counter(cycles / kPalCpuClock, benchmark::Counter::kIsRate);
}
void BM_ReplayLoopFrames(benchmark::State& state) { FramesBenchmark(state, LoadReplay); }
void BM_AluLoopFrames(benchmark::State& state) { FramesBenchmark(state, LoadAlu); }
BENCHMARK(BM_ReplayLoopFrames);
BENCHMARK(BM_AluLoopFrames);

// --count=replay|alu --frames=N: N frames by clock budget, then the
// instructions (clocks over the loop's clocks per instruction) and clocks.
int Count(const std::string& mix, long frames) {
  void (*load)(ReplayBus&, m68k::Cpu<ReplayBus>&) = mix == "alu" ? LoadAlu : LoadReplay;
  double clocksPerInstruction = ClocksPerInstruction(load);
  ReplayBus bus;
  m68k::Cpu<ReplayBus> cpu(bus);
  load(bus, cpu);
  int64_t cycles = 0;
  for (long i = 0; i < frames; ++i) cycles += cpu.execute(kFrameClocks);
  uint32_t pc = cpu.pc();
  const uint32_t end = kProgram + 2 * uint32_t(mix == "alu" ? std::size(kAluLoop) : std::size(kReplayLoop));
  if (pc < kProgram || pc >= end) {
    std::fprintf(stderr, "m68k_bench: the %s loop left its code (pc $%06X)\n", mix.c_str(), pc);
    return 1;
  }
  std::printf("instructions %.0f clocks %lld\n", double(cycles) / clocksPerInstruction, (long long)cycles);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mix;
  long frames = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count=", 8) == 0) mix = argv[i] + 8;
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::strtol(argv[i] + 9, nullptr, 10);
  }
  if (!mix.empty()) {
    if ((mix != "replay" && mix != "alu") || frames <= 0) {
      std::fprintf(stderr, "usage: m68k_bench --count=replay|alu --frames=N\n");
      return 2;
    }
    return Count(mix, frames);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
