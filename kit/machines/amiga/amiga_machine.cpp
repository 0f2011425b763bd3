#include "kit/machines/amiga/amiga_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/chips/m68k/m68k.h"
#include "kit/machines/call_runner.h"

namespace kit {

struct AmigaMachine::CpuHolder {
  CpuHolder(AmigaMachine& machine, Bus& bus) : cpu(bus), calls(machine, cpu) {}
  m68k::Cpu<Bus> cpu;
  machine::CallRunner<AmigaMachine> calls;
};

namespace {

constexpr uint32_t kCustomSize = 0x1000;
constexpr uint32_t kVPOSR = 0x004;
constexpr uint32_t kVHPOSR = 0x006;

using machine::Scale;

}  // namespace

AmigaMachine::AmigaMachine(int sampleRate)
    : paula_(sampleRate), bus_{this}, sampleRate_(sampleRate) {
  paula_.attachChipMemory(memory_.data(), kMemorySize);
  cpu_ = std::make_unique<CpuHolder>(*this, bus_);
}

AmigaMachine::~AmigaMachine() = default;

void AmigaMachine::setSampleRate(int sampleRate) {
  paula_.setSampleRate(sampleRate);
  sampleRate_ = paula_.sampleRate();
}

std::string AmigaMachine::CheckPlacement(size_t size, uint32_t loadAddress) {
  // The vector table fills the first KiB; a replay has init at +0 and play at +8.
  return machine::CheckPlacement(size, loadAddress, 0x400, "the vector table", kDataLimit, 10);
}

int64_t AmigaMachine::now() const {
  if (passes_ == 0) return 0;  // init sets up before the first pass sounds
  int64_t spent = static_cast<int64_t>(cpu_->cpu.clock() - cpu_->calls.callStart());
  return passStart_ + std::min(spent, passEnd_ - passStart_ - 1);
}

int64_t AmigaMachine::beamCycle() const {
  return passStart_ + static_cast<int64_t>(cpu_->cpu.clock() - cpu_->calls.callStart());
}

uint16_t AmigaMachine::readCustom(uint32_t offset) {
  if (offset == kVPOSR || offset == kVHPOSR) {
    // The beam moves with the CPU's clock, so a loop waiting for a line ends.
    int64_t cycles = beamCycle();
    int64_t line = (cycles / kLineCycles) % kLinesPerFrame;
    int64_t position = (cycles % kLineCycles) / 2;  // in colour clocks, 0..226
    if (offset == kVPOSR) return static_cast<uint16_t>(line >> 8);
    return static_cast<uint16_t>((line & 0xFF) << 8 | position);
  }
  paula_.advanceTo(Scale(now(), Paula::kClock, kCpuClock));
  return paula_.read(offset);
}

void AmigaMachine::writeCustom(uint32_t offset, uint16_t value) {
  if (offset == Paula::DMACON || (offset >= Paula::AUD0LCH && offset < Paula::kAudioEnd)) ++soundWrites_;
  if (trace_ && (offset == Paula::DMACON || offset == Paula::ADKCON || (offset >= Paula::AUD0LCH && offset < Paula::kAudioEnd)))
    trace_(machine::SoundTrace::kPaula, static_cast<uint64_t>(passes_ ? beamCycle() : 0), offset, value, 2);
  paula_.advanceTo(Scale(now(), Paula::kClock, kCpuClock));
  paula_.write(offset, value);
}

void AmigaMachine::writeCiaA(uint32_t address, uint8_t value) {
  // CIA-A answers on the low byte of the bus when A12 is low; its register
  // is picked by A8..A11. Port A's bit 1 drives the power light and with it
  // the LED filter: low (light on) switches the filter in.
  int reg = static_cast<int>((address >> 8) & 0xF);
  if (reg == 0) {
    ciaPra_ = value;
  } else if (reg == 2) {
    ciaDdra_ = value;
  } else {
    ciaA_.write(reg, value, ciaTick());
    return;
  }
  bool lightOn = (ciaDdra_ & 2) && !(ciaPra_ & 2);
  if (lightOn == paula_.ledFilter()) return;
  paula_.advanceTo(Scale(now(), Paula::kClock, kCpuClock));
  paula_.setLedFilter(lightOn);
}

void AmigaMachine::writeCiaB(uint32_t address, uint8_t value) {
  // CIA-B answers on the high byte when A13 is low; its ports are not wired here.
  ciaB_.write(static_cast<int>((address >> 8) & 0xF), value, ciaTick());
}

uint8_t AmigaMachine::readIo8(uint32_t address) {
  if (address - kCustomBase < kCustomSize) {
    uint16_t word = readCustom((address - kCustomBase) & ~1u);
    return static_cast<uint8_t>((address & 1) ? word : word >> 8);
  }
  if ((address >> 16) != 0xBF) return 0;
  const int reg = static_cast<int>((address >> 8) & 0xF);
  if ((address & 1) && !(address & 0x1000)) {  // CIA-A
    if (reg == 0) return static_cast<uint8_t>((ciaPra_ & ciaDdra_) | ~ciaDdra_);  // port A: its outputs as written
    return ciaA_.read(reg, ciaTick());
  }
  if (!(address & 1) && !(address & 0x2000)) return ciaB_.read(reg, ciaTick());  // CIA-B
  return 0xFF;  // the CIAs' bus idles high
}

uint16_t AmigaMachine::readIo16(uint32_t address) {
  if (address - kCustomBase < kCustomSize) return readCustom(address - kCustomBase);
  if ((address >> 16) != 0xBF) return 0;
  // A word access sees CIA-B on the high byte and CIA-A on the low byte.
  return static_cast<uint16_t>(readIo8(address & ~1u) << 8 | readIo8(address | 1));
}

void AmigaMachine::writeIo8(uint32_t address, uint8_t value) {
  if (address - kCustomBase < kCustomSize) {
    // The 68000 puts a byte on both halves of the data bus.
    writeCustom((address - kCustomBase) & ~1u, static_cast<uint16_t>(value << 8 | value));
  } else if ((address >> 16) == 0xBF && (address & 1) && !(address & 0x1000)) {
    writeCiaA(address, value);
  } else if ((address >> 16) == 0xBF && !(address & 1) && !(address & 0x2000)) {
    writeCiaB(address, value);
  }
}

void AmigaMachine::writeIo16(uint32_t address, uint16_t value) {
  if (address - kCustomBase < kCustomSize) {
    writeCustom(address - kCustomBase, value);
  } else if ((address >> 16) == 0xBF) {
    if (!(address & 0x2000)) writeCiaB(address, static_cast<uint8_t>(value >> 8));
    if (!(address & 0x1000)) writeCiaA(address, static_cast<uint8_t>(value));
  }
}

void AmigaMachine::Bus::exceptionTaken(int vector) {
  // Every exception ends the call: the CPU stops at once rather than run
  // the vector's handler (a faulting handler would fault again and again).
  if (machine->exception_ < 0) machine->exception_ = vector;
  machine->cpu_->cpu.requestBreak();
}

uint64_t AmigaMachine::cpuCyclesUsed() const { return cpu_->calls.callCycles(); }

bool AmigaMachine::faulted(std::string& error) {
  if (exception_ < 0) return false;
  error = machine::UnexpectedException(exception_);
  return true;
}

bool AmigaMachine::call(uint32_t address, int64_t budget, std::string& error) {
  auto& cpu = cpu_->cpu;
  uint32_t sp = kStackTop - 4;
  bus_.write16(sp, static_cast<uint16_t>(kReturnAddress >> 16));
  bus_.write16(sp + 2, static_cast<uint16_t>(kReturnAddress));
  bus_.write16(kReturnAddress, 0x60FE);  // bra.s to itself, should anything run on
  cpu.setSr(0x2300);
  cpu.setSsp(sp);
  cpu.setUsp(kUserStackTop);
  exception_ = -1;
  cpu_->calls.begin(budget);
  cpu.jump(address);
  using Outcome = machine::CallRunner<AmigaMachine>::Outcome;
  return cpu_->calls.run(UINT64_MAX, true, error) == Outcome::kReturned;
}

bool AmigaMachine::start(const Track& track, std::string& error) {
  std::string misplaced = CheckPlacement(track.size, track.loadAddress);
  if (!misplaced.empty()) {
    error = misplaced;
    return false;
  }
  memory_.clear();
  memory_.load(track.loadAddress, track.data, track.size);
  loadAddress_ = track.loadAddress;
  uint32_t rate = std::clamp<uint32_t>(track.rate, 1, 1000);
  rate_ = rate;
  cyclesPerPass_ = kCpuClock / rate_;
  frames_.assign(static_cast<size_t>(2 * (sampleRate_ / rate_ + 2)), 0);
  frameCount_ = 0;
  passes_ = 0;
  passStart_ = 0;
  passEnd_ = 0;
  framesDone_ = 0;
  soundWrites_ = 0;
  ciaPra_ = 0;
  ciaDdra_ = 0x03;
  ciaA_.reset();
  ciaB_.reset();
  paula_.reset(true);  // the system leaves the power light, and so the LED filter, on
  paula_.pokeDMACON(0x8000 | kSystemDmacon);
  paula_.pokeINTENA(0x8000 | kSystemIntena);
  cpu_ = std::make_unique<CpuHolder>(*this, bus_);  // a CPU halted by the last track starts afresh
  auto& cpu = cpu_->cpu;
  machine::SetInitRegisters(cpu, track.d0, static_cast<uint32_t>(track.size), track.loadAddress);
  trace_(machine::SoundTrace::kInit, 0);
  if (!call(track.loadAddress, kInitBudgetCycles, error)) {
    error = "init: " + error;
    return false;
  }
  return true;
}

bool AmigaMachine::runPass(std::string& error) {
  ++passes_;
  passStart_ = passCycle(passes_ - 1);
  passEnd_ = passCycle(passes_);
  trace_(machine::SoundTrace::kPlay, static_cast<uint64_t>(passStart_));
  if (!call(loadAddress_ + 8, kPlayBudgetCycles, error)) {
    error = "pass " + std::to_string(passes_) + ": " + error;
    frameCount_ = 0;
    return false;
  }
  int64_t end = passFrame(passes_);
  frameCount_ = static_cast<int>(end - framesDone_);
  if (frames_.size() < 2 * static_cast<size_t>(frameCount_)) frames_.resize(2 * static_cast<size_t>(frameCount_));
  paula_.pull(frames_.data(), frameCount_);
  framesDone_ = end;
  return true;
}

}  // namespace kit
