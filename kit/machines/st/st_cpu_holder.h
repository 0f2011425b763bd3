// The ST machine's 68000 and its call loop, for the machine's own sources.
#pragma once
#include "kit/chips/m68k/m68k.h"
#include "kit/machines/call_runner.h"
#include "kit/machines/st/st_machine.h"

namespace kit {

struct StMachine::CpuHolder {
  CpuHolder(StMachine& machine, Bus& bus) : cpu(bus), calls(machine, cpu) {}
  m68k::Cpu<Bus> cpu;
  machine::CallRunner<StMachine> calls;
};

}  // namespace kit
