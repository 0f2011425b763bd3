// The Amiga that plays an SC68 track: 512 KiB of chip memory, a 68000 and
// Paula at $DFF000. A track's data sits at its load address; init is called at
// load + 0, then play at load + 8 once per replay pass. Each call returns to a
// fixed address near the top of memory, which ends it.
//
// Time is counted in CPU cycles of the PAL machine (7,093,790 Hz, twice
// Paula's colour clock) from the start of the track. Pass n starts at cycle
// n * clock / rate and output frame n * sampleRate / rate, both rounded down
// from the exact products, so a 50 Hz pass is 882 frames at 44,100 Hz and
// nothing drifts however long a track plays. The play routine runs at the
// start of its pass, and Paula hears each register write at the cycle the CPU
// made it. After the routine returns the pass's frames are pulled from Paula.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/chips/paula/paula.h"
#include "kit/chips/cia8520/cia8520.h"
#include "kit/machines/ram_bus.h"
#include "kit/machines/sound_trace.h"

namespace kit {
namespace machine {
template <class Machine>
class CallRunner;
}  // namespace machine

class AmigaMachine {
 public:
  static constexpr uint32_t kMemorySize = 512 * 1024;
  static constexpr int64_t kCpuClock = 2 * Paula::kClock;  // 7,093,790 Hz, PAL
  static constexpr int64_t kLineCycles = 2 * 227;           // a PAL line: 227 colour clocks
  static constexpr int64_t kLinesPerFrame = 313;
  static constexpr uint32_t kStackTop = 0x7FF00;          // the calls' stack grows down from here
  static constexpr uint32_t kReturnAddress = 0x7FFF8;     // reaching it ends a call
  static constexpr uint32_t kUserStackTop = 0x7F000;
  static constexpr uint32_t kDataLimit = 0x7E000;         // data must end below this
  static constexpr uint32_t kCustomBase = 0xDFF000;
  // A call that has not returned after this much CPU time has run away. The
  // budgets are time, not passes, so a slow replay rate does not make a
  // runaway slower to cut off.
  static constexpr int64_t kInitBudgetCycles = kCpuClock / 2;      // half a second
  static constexpr int64_t kPlayBudgetCycles = kCpuClock * 4 / 50;  // four 50 Hz frames, 80 ms
  // DMACON and INTENA as the system leaves them for a program it starts: the
  // master DMA bit (DMAEN) with the display's, copper's, blitter's, sprites'
  // and disk's DMA on, no audio channel; the interrupt master bit (INTEN)
  // with the external, vertical blank, ports and software interrupts. A
  // replay only ever switches its channels on and off.
  static constexpr uint16_t kSystemDmacon = 0x03F0;
  static constexpr uint16_t kSystemIntena = 0x602C;

  struct Track {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t loadAddress = 0x8000;
    uint32_t d0 = 1;
    uint32_t rate = 50;  // replay passes a second, 1..1000
  };

  explicit AmigaMachine(int sampleRate = 44100);
  ~AmigaMachine();
  AmigaMachine(const AmigaMachine&) = delete;
  AmigaMachine& operator=(const AmigaMachine&) = delete;

  void setSampleRate(int sampleRate);
  void setBlend(int blend) { paula_.setBlend(blend); }

  // Why a track cannot be placed in memory, or empty when it can.
  static std::string CheckPlacement(size_t size, uint32_t loadAddress);

  // Clears the machine, loads the data and runs init. False (with a reason)
  // when the data does not fit or init fails.
  bool start(const Track& track, std::string& error);
  // Runs the next pass and renders its frames. False (with a reason) when
  // the play routine runs away, leaves memory or takes an exception.
  bool runPass(std::string& error);

  const int16_t* frames() const { return frames_.data(); }
  int frameCount() const { return frameCount_; }
  int64_t passesRun() const { return passes_; }
  // The nominal length of a pass in cycles (clock / rate, rounded down); the
  // passes themselves take turns at the exact length.
  int64_t cyclesPerPass() const { return cyclesPerPass_; }
  // The cycle pass n (0-based) starts at, and the output frame it starts at.
  int64_t passCycle(int64_t n) const { return n * kCpuClock / rate_; }
  int64_t passFrame(int64_t n) const { return n * sampleRate_ / rate_; }
  // CPU cycles spent in init and play calls since the track started.
  uint64_t cpuCyclesUsed() const;
  // The replay's writes to Paula's audio registers and DMACON since the
  // track started.
  uint64_t soundWrites() const { return soundWrites_; }

  // Who hears of init, each play call and every write to Paula's DMACON,
  // ADKCON and audio registers; none by default. Init takes no time on the
  // machine's clock (Paula hears its writes at cycle 0, where the first pass
  // starts); a play call's writes are at the cycle its pass began plus the
  // cycles the call has run.
  void setTrace(const machine::SoundTrace& trace) { trace_ = trace; }

  Paula& paula() { return paula_; }
  uint8_t* memory() { return memory_.data(); }

  // Chip memory, zeroed by the system when it is first handed out; a track
  // start clears only the 4 KiB pages written since the last one.
  using Memory = machine::Ram<kMemorySize, true>;
  // The bus the 68000 sees; public for the CPU template only. Chip memory is
  // the hot path (ram_bus.h); the hardware registers are out of line.
  struct Bus : machine::RamBus<AmigaMachine, kMemorySize, true> {
    using RamBus::RamBus;
    void exceptionTaken(int vector);
  };

 private:
  struct CpuHolder;
  friend class machine::CallRunner<AmigaMachine>;
  friend struct machine::RamBus<AmigaMachine, kMemorySize, true>;
  // What the call loop asks of this machine: no device runs on its own, so
  // there are no events; calls run an instruction at a time and end at the
  // return address, and nothing can wake a stopped CPU.
  static constexpr bool kStepwise = true;
  static constexpr bool kIdles = false;
  static constexpr bool kQuietEnds = false;
  bool quietEnd() { return false; }
  uint64_t nextLoudEnd() const { return UINT64_MAX; }
  uint64_t nextEvent() const { return UINT64_MAX; }
  void afterSlice() {}
  bool faulted(std::string& error);
  bool returnedTo(uint32_t pc) const { return pc == kReturnAddress; }

  bool call(uint32_t address, int64_t budget, std::string& error);
  int64_t now() const;  // cycles since the track started
  [[gnu::noinline]] uint8_t readIo8(uint32_t address);
  [[gnu::noinline]] uint16_t readIo16(uint32_t address);
  [[gnu::noinline]] void writeIo8(uint32_t address, uint8_t value);
  [[gnu::noinline]] void writeIo16(uint32_t address, uint16_t value);
  uint16_t readCustom(uint32_t offset);
  void writeCustom(uint32_t offset, uint16_t value);
  void writeCiaA(uint32_t address, uint8_t value);
  void writeCiaB(uint32_t address, uint8_t value);
  int64_t beamCycle() const;  // cycles since the track started, as the beam and the CIAs see them
  int64_t ciaTick() const { return beamCycle() / Cia8520::kCpuCyclesPerTick; }

  Memory memory_;
  Paula paula_;
  Bus bus_;
  std::unique_ptr<CpuHolder> cpu_;
  int sampleRate_;
  uint32_t loadAddress_ = 0;
  int64_t rate_ = 50;           // replay passes a second
  int64_t cyclesPerPass_ = kCpuClock / 50;
  int64_t passes_ = 0;
  int64_t passStart_ = 0;       // cycle the current call's pass began
  int64_t passEnd_ = 0;         // cycle the next pass begins
  int64_t framesDone_ = 0;      // frames rendered since the track started
  uint8_t ciaPra_ = 0;     // CIA-A port A as written; bit 1 low lights the LED
  uint8_t ciaDdra_ = 0x03; // its direction: bits 0 and 1 are outputs
  Cia8520 ciaA_, ciaB_;    // their timers
  int exception_ = -1;          // vector taken during the current call, -1 for none
  uint64_t soundWrites_ = 0;
  machine::SoundTrace trace_;
  std::vector<int16_t> frames_;
  int frameCount_ = 0;
};

}  // namespace kit
