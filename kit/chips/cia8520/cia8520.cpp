#include "kit/chips/cia8520/cia8520.h"

namespace kit {
namespace {

constexpr uint8_t kStart = 0x01;    // CRx bit 0: the timer runs
constexpr uint8_t kOneShot = 0x08;  // CRx bit 3: it stops at its underflow
constexpr uint8_t kLoad = 0x10;     // CRx bit 4: a strobe that loads the latch

}  // namespace

void Cia8520::reset() {
  timers_[0] = Timer{};
  timers_[1] = Timer{};
  events_ = mask_ = 0;
}

// Brings a timer to `tick`: it counts one down a tick, and the tick after it
// reached 0 it underflows (a period is latch + 1 ticks), flags `flag` and
// starts again from the latch, or stops there in one-shot mode.
void Cia8520::catchUp(Timer& t, int flag, int64_t tick) {
  const int64_t elapsed = tick - t.since;
  t.since = tick;
  if (!(t.control & kStart) || elapsed <= 0) return;
  if (elapsed <= t.counter) {
    t.counter = static_cast<uint16_t>(t.counter - elapsed);
    return;
  }
  events_ |= static_cast<uint8_t>(flag);
  const int64_t after = elapsed - t.counter - 1;  // ticks since the first underflow
  if (t.control & kOneShot) {
    t.control &= static_cast<uint8_t>(~kStart);
    t.counter = t.latch;
    return;
  }
  const int64_t period = static_cast<int64_t>(t.latch) + 1;
  t.counter = static_cast<uint16_t>(t.latch - after % period);
}

uint8_t Cia8520::read(int reg, int64_t tick) {
  switch (reg) {
    case TALO:
    case TAHI:
    case TBLO:
    case TBHI: {
      Timer& t = timers_[(reg - TALO) >> 1];
      catchUp(t, reg < TBLO ? 1 : 2, tick);
      return static_cast<uint8_t>((reg & 1) ? t.counter >> 8 : t.counter);
    }
    case ICR: {
      catchUp(timers_[0], 1, tick);
      catchUp(timers_[1], 2, tick);
      const uint8_t value = static_cast<uint8_t>(events_ | ((events_ & mask_) ? 0x80 : 0));
      events_ = 0;
      return value;
    }
    case CRA:
    case CRB: {
      Timer& t = timers_[reg - CRA];
      catchUp(t, reg == CRA ? 1 : 2, tick);
      return t.control;
    }
    default: return 0xFF;
  }
}

void Cia8520::write(int reg, uint8_t value, int64_t tick) {
  switch (reg) {
    case TALO:
    case TAHI:
    case TBLO:
    case TBHI: {
      Timer& t = timers_[(reg - TALO) >> 1];
      catchUp(t, reg < TBLO ? 1 : 2, tick);
      if (reg & 1) {
        t.latch = static_cast<uint16_t>((t.latch & 0x00FF) | value << 8);
        // The high byte loads a stopped timer, and starts one in one-shot mode.
        if (!(t.control & kStart)) {
          t.counter = t.latch;
          if (t.control & kOneShot) t.control |= kStart;
        }
      } else {
        t.latch = static_cast<uint16_t>((t.latch & 0xFF00) | value);
      }
      return;
    }
    case ICR:
      if (value & 0x80)
        mask_ |= value & 0x1F;
      else
        mask_ &= static_cast<uint8_t>(~value);
      return;
    case CRA:
    case CRB: {
      Timer& t = timers_[reg - CRA];
      catchUp(t, reg == CRA ? 1 : 2, tick);
      t.control = static_cast<uint8_t>(value & ~kLoad);
      if (value & kLoad) t.counter = t.latch;
      return;
    }
    default: return;
  }
}

}  // namespace kit
