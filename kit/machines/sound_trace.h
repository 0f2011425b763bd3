// What a machine tells a watcher of its sound: when init and each play call
// begin, and every write to a sound chip's registers, at the CPU cycle it was
// made. Nobody watches unless a handler is set; the machines test for it on
// their (out-of-line) register paths only.
#pragma once
#include <cstdint>

namespace kit::machine {

struct SoundTrace {
  enum Kind : char {
    kInit = 'I',   // init is called
    kPlay = 'P',   // play is called
    kYm = 'Y',     // a YM-2149 register: reg 0..15, value as written
    kSte = 'S',    // the STE's DMA sound or Microwire: reg the offset from $FF8900, size 1 or 2
    kPaula = 'A',  // Paula: reg the offset from $DFF000 (DMACON, ADKCON, AUDx), the word it hears
  };
  using Handler = void (*)(void* cookie, Kind kind, uint64_t cycle, uint32_t reg, uint32_t value, int size);

  Handler handler = nullptr;
  void* cookie = nullptr;

  explicit operator bool() const { return handler != nullptr; }
  void operator()(Kind kind, uint64_t cycle, uint32_t reg = 0, uint32_t value = 0, int size = 0) const {
    if (handler) handler(cookie, kind, cycle, reg, value, size);
  }
};

}  // namespace kit::machine
