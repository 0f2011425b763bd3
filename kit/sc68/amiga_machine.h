// The Amiga that plays an SC68 track: 512 KiB of chip memory, a 68000 and
// Paula at $DFF000. A track's data sits at its load address; init is called at
// load + 0, then play at load + 8 once per replay pass. Each call returns to a
// fixed address near the top of memory, which ends it.
//
// Time is counted in CPU cycles from the start of the track. A pass lasts
// 313 lines of 512 cycles at 50 Hz (160,256 cycles; scaled for other replay
// rates); the play routine runs at the start of its pass, and Paula hears each
// register write at the cycle the CPU made it. After the routine returns the
// pass's frames are pulled from Paula.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/paula/paula.h"

namespace kit {

class AmigaMachine {
 public:
  static constexpr uint32_t kMemorySize = 512 * 1024;
  static constexpr int64_t kCpuClock = 8010612;         // Hz
  static constexpr int64_t kCyclesPerPassAt50 = 313 * 512;  // 160,256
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
  int64_t cyclesPerPass() const { return cyclesPerPass_; }
  // CPU cycles spent in init and play calls since the track started.
  uint64_t cpuCyclesUsed() const { return cpuCyclesUsed_; }

  Paula& paula() { return paula_; }
  uint8_t* memory() { return memory_.get(); }

  // The bus the 68000 sees; public for the CPU template only.
  struct Bus {
    AmigaMachine* machine;
    uint8_t read8(uint32_t address);
    uint16_t read16(uint32_t address);
    void write8(uint32_t address, uint8_t value);
    void write16(uint32_t address, uint16_t value);
    void exceptionTaken(int vector);
  };

 private:
  struct CpuHolder;
  bool call(uint32_t address, int64_t budget, std::string& error);
  int64_t now() const;  // cycles since the track started
  uint16_t readCustom(uint32_t offset);
  void writeCustom(uint32_t offset, uint16_t value);

  struct Release {
    void operator()(uint8_t* p) const;
  };
  // Chip memory, zeroed by the system when it is first handed out; a track
  // start clears only the 4 KiB pages written since the last one.
  static constexpr int kPageShift = 12;
  std::unique_ptr<uint8_t[], Release> memory_;
  uint8_t dirty_[kMemorySize >> kPageShift] = {};
  void markDirty(uint32_t address) { dirty_[address >> kPageShift] = 1; }
  Paula paula_;
  Bus bus_;
  std::unique_ptr<CpuHolder> cpu_;
  int sampleRate_;
  uint32_t loadAddress_ = 0;
  int64_t cyclesPerPass_ = kCyclesPerPassAt50;
  int64_t passes_ = 0;
  int64_t passStart_ = 0;       // cycle the current call's pass began
  uint64_t callClock_ = 0;      // CPU clock when the current call began
  uint64_t cpuCyclesUsed_ = 0;
  int64_t framesDone_ = 0;      // frames rendered since the track started
  int exception_ = -1;          // vector taken during the current call, -1 for none
  std::vector<int16_t> frames_;
  int frameCount_ = 0;
};

}  // namespace kit
