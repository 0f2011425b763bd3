// The 8520 CIA's two interval timers and interrupt control register, as a
// replay reads them: timers A and B count down at the E clock (a tenth of
// the CPU's clock), reload from their latches when they underflow, stop
// there in one-shot mode, and flag each underflow in the ICR, which reading
// clears. Time is given with each access, in E-clock ticks since the track
// started; nothing runs between accesses, and no interrupt reaches the CPU.
// The ports, the serial register and the time-of-day counter are the
// machine's (or read $FF).
#pragma once
#include <cstdint>

namespace kit {

class Cia8520 {
 public:
  static constexpr int kCpuCyclesPerTick = 10;  // the E clock: 709,379 Hz on PAL

  // Register numbers (address bits 8..11).
  enum Register : int { TALO = 4, TAHI = 5, TBLO = 6, TBHI = 7, ICR = 0xD, CRA = 0xE, CRB = 0xF };

  // As after power-on: both timers stopped, latches and counters $FFFF, no
  // event flagged, every interrupt masked.
  void reset();
  // A register that is not a timer's or the ICR reads $FF; writes to it are ignored.
  uint8_t read(int reg, int64_t tick);
  void write(int reg, uint8_t value, int64_t tick);

 private:
  struct Timer {
    uint16_t latch = 0xFFFF;
    uint16_t counter = 0xFFFF;  // at tick `since`
    int64_t since = 0;
    uint8_t control = 0;        // CRA/CRB as written, START kept up to date
  };
  void catchUp(Timer& t, int flag, int64_t tick);

  Timer timers_[2];
  uint8_t events_ = 0;  // ICR's data: bit 0 timer A, bit 1 timer B underflowed
  uint8_t mask_ = 0;
};

}  // namespace kit
