// The loop both machines run their replays in. The 68000 runs in slices up
// to the machine's next device event; after each slice the machine catches
// its devices up and the loop looks for what ends a call: the replay
// returning, an exception or a system call the machine does not answer, a
// halt, a jump out of memory, or the watchdog. The watchdog counts emulated
// CPU time from the start of the call (init or play), so a slow replay rate
// does not make a runaway slower to cut off, nor a fast one quicker.
//
// Only the machines' own sources include this (it brings in the 68000). A
// machine makes CallRunner<Machine> its friend and gives it:
//   using Bus;                                the bus its 68000 runs on
//   static constexpr uint32_t kMemorySize;    code must run below this address
//   static constexpr int64_t kCpuClock;       Hz, for the watchdog's message
//   static constexpr bool kStepwise;          one instruction a slice, so a return
//                                             is seen at the instruction that made it
//   static constexpr bool kIdles;             a STOP waits for an interrupt; when
//                                             false it ends the call
//   uint64_t nextEvent() const;               the clock of its next device event
//   void afterSlice();                        devices caught up, interrupt lines set
//   bool faulted(std::string& error);         an exception or a refused call, named
//   bool returnedTo(uint32_t pc) const;       the current call has returned (pc reached)
// A machine whose bus sees an exception or a call that ends the replay asks
// the 68000 for a break (requestBreak): the slice ends after that instruction,
// however far away the next event is, and faulted() ends the call there.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/chips/m68k/m68k.h"
#include "kit/machines/ram_bus.h"

namespace kit::machine {

// value * num / den without overflow for any time a track can reach.
inline int64_t Scale(int64_t value, int64_t num, int64_t den) { return value / den * num + value % den * num / den; }

inline const char* VectorName(int vector) {
  switch (vector) {
    case m68k::kVectorBusError: return "bus error";
    case m68k::kVectorAddressError: return "address error";
    case m68k::kVectorIllegal: return "illegal instruction";
    case m68k::kVectorZeroDivide: return "division by zero";
    case m68k::kVectorChk: return "CHK";
    case m68k::kVectorTrapv: return "TRAPV";
    case m68k::kVectorPrivilege: return "privilege violation";
    case m68k::kVectorTrace: return "trace";
    case m68k::kVectorLineA: return "line A";
    case m68k::kVectorLineF: return "line F";
    default: break;
  }
  if (vector >= m68k::kVectorTrap && vector < m68k::kVectorTrap + 16) return "TRAP";
  if (vector > m68k::kVectorAutovector && vector < m68k::kVectorAutovector + 8) return "interrupt";
  return "exception";
}

inline std::string UnexpectedException(int vector) {
  return std::string("the replay took an unexpected ") + VectorName(vector) + " (vector " + std::to_string(vector) + ")";
}

template <class Machine>
class CallRunner {
 public:
  using Cpu = m68k::Cpu<typename Machine::Bus>;
  enum class Outcome { kReachedTime, kReturned, kFailed };

  CallRunner(Machine& machine, Cpu& cpu) : machine_(machine), cpu_(cpu) {}

  // A call starts at the CPU's clock; it may take `budget` cycles.
  void begin(int64_t budget) {
    inCall_ = true;
    start_ = cpu_.clock();
    budget_ = budget;
  }
  bool inCall() const { return inCall_; }
  uint64_t callStart() const { return start_; }
  // CPU cycles spent in calls so far, the current one included.
  uint64_t callCycles() const { return spent_ + (inCall_ ? cpu_.clock() - start_ : 0); }
  // Cycles the CPU spent stopped, waiting for an event.
  uint64_t idleCycles() const { return idle_; }

  // Runs the CPU until its clock reaches `until`, or, with `endAtReturn`,
  // until the current call returns. kFailed comes with the reason in `error`
  // and ends the call.
  Outcome run(uint64_t until, bool endAtReturn, std::string& error) {
    for (;;) {
      if (machine_.faulted(error)) return fail();
      if (cpu_.halted()) {
        error = "the CPU halted";
        return fail();
      }
      const uint32_t pc = cpu_.pc() & 0xFFFFFF;
      if (pc >= Machine::kMemorySize) {
        error = "the replay jumped to " + Hex(pc) + ", outside memory";
        return fail();
      }
      if (inCall_ && machine_.returnedTo(pc)) {
        end();
        if (endAtReturn) return Outcome::kReturned;
      }
      if (cpu_.clock() >= until) return Outcome::kReachedTime;
      uint64_t limit = std::min(until, machine_.nextEvent());
      if (inCall_) {
        const uint64_t deadline = start_ + static_cast<uint64_t>(budget_);
        if (cpu_.clock() > deadline) {
          const int64_t ms = (budget_ * 1000 + Machine::kCpuClock / 2) / Machine::kCpuClock;
          error = "the replay did not return within " + std::to_string(ms) + " ms";
          return fail();
        }
        limit = std::min(limit, deadline + 1);
      }
      if (cpu_.stopped() && cpu_.interruptLevel() <= ((cpu_.sr() >> 8) & 7)) {
        if (!Machine::kIdles) {
          error = "the replay stopped the CPU";
          return fail();
        }
        if (limit > cpu_.clock()) {  // time passes to the next event
          idle_ += limit - cpu_.clock();
          cpu_.idleUntil(limit);
        }
      } else if constexpr (Machine::kStepwise) {
        cpu_.execute(1);
      } else {
        cpu_.execute(limit > cpu_.clock() ? static_cast<int64_t>(limit - cpu_.clock()) : 1);
      }
      machine_.afterSlice();
    }
  }

 private:
  void end() {
    spent_ += cpu_.clock() - start_;
    inCall_ = false;
  }
  Outcome fail() {
    if (inCall_) end();
    return Outcome::kFailed;
  }

  Machine& machine_;
  Cpu& cpu_;
  bool inCall_ = false;
  uint64_t start_ = 0;  // the CPU's clock when the current call began
  int64_t budget_ = 0;
  uint64_t spent_ = 0;
  uint64_t idle_ = 0;
};

}  // namespace kit::machine
