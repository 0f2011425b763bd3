#include "kit/sc68/amiga_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/m68k/m68k.h"

namespace kit {

struct AmigaMachine::CpuHolder {
  explicit CpuHolder(Bus& bus) : cpu(bus) {}
  m68k::Cpu<Bus> cpu;
};

namespace {

constexpr uint32_t kAddressMask = 0xFFFFFF;
constexpr uint32_t kCustomSize = 0x1000;
constexpr uint32_t kVPOSR = 0x004;
constexpr uint32_t kVHPOSR = 0x006;
constexpr int64_t kLineCycles = 512;
constexpr int64_t kLinesPerFrame = 313;
constexpr int64_t kBeamSteps = 227;  // horizontal positions a line

// value * num / den without overflow for any time a track can reach.
int64_t Scale(int64_t value, int64_t num, int64_t den) { return value / den * num + value % den * num / den; }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%06X", value);
  return text;
}

const char* VectorName(int vector) {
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

}  // namespace

void AmigaMachine::Release::operator()(uint8_t* p) const { std::free(p); }

AmigaMachine::AmigaMachine(int sampleRate)
    : memory_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))), paula_(sampleRate), bus_{this},
      sampleRate_(sampleRate) {
  if (!memory_) throw std::bad_alloc();
  paula_.attachChipMemory(memory_.get(), kMemorySize);
  cpu_ = std::make_unique<CpuHolder>(bus_);
}

AmigaMachine::~AmigaMachine() = default;

void AmigaMachine::setSampleRate(int sampleRate) {
  paula_.setSampleRate(sampleRate);
  sampleRate_ = paula_.sampleRate();
}

std::string AmigaMachine::CheckPlacement(size_t size, uint32_t loadAddress) {
  if (loadAddress & 1) return "the load address " + Hex(loadAddress) + " is odd";
  if (loadAddress < 0x400) return "the load address " + Hex(loadAddress) + " is inside the vector table";
  if (loadAddress >= kDataLimit || size > kDataLimit - loadAddress)
    return "the data (" + std::to_string(size) + " bytes at " + Hex(loadAddress) + ") does not fit in memory";
  if (size < 10) return "the data is too short to hold a replay";
  return "";
}

int64_t AmigaMachine::now() const {
  if (passes_ == 0) return 0;  // init sets up before the first pass sounds
  int64_t spent = static_cast<int64_t>(cpu_->cpu.clock() - callClock_);
  return passStart_ + std::min(spent, cyclesPerPass_ - 1);
}

uint16_t AmigaMachine::readCustom(uint32_t offset) {
  if (offset == kVPOSR || offset == kVHPOSR) {
    // The beam moves with the CPU's clock, so a loop waiting for a line ends.
    int64_t cycles = passStart_ + static_cast<int64_t>(cpu_->cpu.clock() - callClock_);
    int64_t line = (cycles / kLineCycles) % kLinesPerFrame;
    int64_t position = (cycles % kLineCycles) * kBeamSteps / kLineCycles;
    if (offset == kVPOSR) return static_cast<uint16_t>(line >> 8);
    return static_cast<uint16_t>((line & 0xFF) << 8 | position);
  }
  paula_.advanceTo(Scale(now(), Paula::kClock, kCpuClock));
  return paula_.read(offset);
}

void AmigaMachine::writeCustom(uint32_t offset, uint16_t value) {
  paula_.advanceTo(Scale(now(), Paula::kClock, kCpuClock));
  paula_.write(offset, value);
}

uint8_t AmigaMachine::Bus::read8(uint32_t address) {
  address &= kAddressMask;
  if (address < kMemorySize) return machine->memory_[address];
  if (address - kCustomBase < kCustomSize) {
    uint16_t word = machine->readCustom((address - kCustomBase) & ~1u);
    return static_cast<uint8_t>((address & 1) ? word : word >> 8);
  }
  return (address >> 16) == 0xBF ? 0xFF : 0;  // the CIAs idle high
}

uint16_t AmigaMachine::Bus::read16(uint32_t address) {
  address &= kAddressMask & ~1u;
  if (address < kMemorySize) return static_cast<uint16_t>(machine->memory_[address] << 8 | machine->memory_[address + 1]);
  if (address - kCustomBase < kCustomSize) return machine->readCustom(address - kCustomBase);
  return (address >> 16) == 0xBF ? 0xFFFF : 0;
}

void AmigaMachine::Bus::write8(uint32_t address, uint8_t value) {
  address &= kAddressMask;
  if (address < kMemorySize) {
    machine->memory_[address] = value;
    machine->markDirty(address);
  } else if (address - kCustomBase < kCustomSize) {
    // The 68000 puts a byte on both halves of the data bus.
    machine->writeCustom((address - kCustomBase) & ~1u, static_cast<uint16_t>(value << 8 | value));
  }
}

void AmigaMachine::Bus::write16(uint32_t address, uint16_t value) {
  address &= kAddressMask & ~1u;
  if (address < kMemorySize) {
    machine->memory_[address] = static_cast<uint8_t>(value >> 8);
    machine->memory_[address + 1] = static_cast<uint8_t>(value);
    machine->markDirty(address);
  } else if (address - kCustomBase < kCustomSize) {
    machine->writeCustom(address - kCustomBase, value);
  }
}

void AmigaMachine::Bus::exceptionTaken(int vector) {
  if (machine->exception_ < 0) machine->exception_ = vector;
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
  callClock_ = cpu.clock();
  cpu.jump(address);
  for (;;) {
    if (exception_ >= 0) {
      error = std::string("the replay took an unexpected ") + VectorName(exception_) + " (vector " +
              std::to_string(exception_) + ")";
      break;
    }
    uint32_t pc = cpu.pc() & kAddressMask;
    if (pc == kReturnAddress) {
      cpuCyclesUsed_ += cpu.clock() - callClock_;
      return true;
    }
    if (pc >= kMemorySize) {
      error = "the replay jumped to " + Hex(pc) + ", outside memory";
      break;
    }
    if (cpu.halted()) {
      error = "the CPU halted";
      break;
    }
    if (cpu.stopped()) {
      error = "the replay stopped the CPU";
      break;
    }
    if (static_cast<int64_t>(cpu.clock() - callClock_) > budget) {
      error = "the replay did not return within " + std::to_string(budget * 1000 / kCpuClock) + " ms";
      break;
    }
    cpu.step();
  }
  cpuCyclesUsed_ += cpu.clock() - callClock_;
  return false;
}

bool AmigaMachine::start(const Track& track, std::string& error) {
  std::string misplaced = CheckPlacement(track.size, track.loadAddress);
  if (!misplaced.empty()) {
    error = misplaced;
    return false;
  }
  constexpr uint32_t kPage = 1u << kPageShift;
  for (uint32_t page = 0; page < (kMemorySize >> kPageShift); ++page) {
    if (dirty_[page]) std::memset(memory_.get() + page * kPage, 0, kPage);
    dirty_[page] = 0;
  }
  std::memcpy(memory_.get() + track.loadAddress, track.data, track.size);
  for (uint32_t page = track.loadAddress >> kPageShift; page <= (track.loadAddress + track.size - 1) >> kPageShift; ++page)
    dirty_[page] = 1;
  loadAddress_ = track.loadAddress;
  uint32_t rate = std::clamp<uint32_t>(track.rate, 1, 1000);
  cyclesPerPass_ = kCyclesPerPassAt50 * 50 / rate;
  frames_.assign(static_cast<size_t>(2 * (cyclesPerPass_ * sampleRate_ / kCpuClock + 2)), 0);
  frameCount_ = 0;
  passes_ = 0;
  passStart_ = 0;
  framesDone_ = 0;
  cpuCyclesUsed_ = 0;
  paula_.reset();
  cpu_ = std::make_unique<CpuHolder>(bus_);  // a CPU halted by the last track starts afresh
  auto& cpu = cpu_->cpu;
  for (int n = 0; n < 8; ++n) {
    cpu.setD(n, 0);
    cpu.setA(n, 0);
  }
  cpu.setD(0, track.d0);
  cpu.setD(1, 1);
  cpu.setD(2, static_cast<uint32_t>(track.size));
  cpu.setA(0, track.loadAddress);
  if (!call(track.loadAddress, kInitBudgetCycles, error)) {
    error = "init: " + error;
    return false;
  }
  return true;
}

bool AmigaMachine::runPass(std::string& error) {
  ++passes_;
  passStart_ = (passes_ - 1) * cyclesPerPass_;
  if (!call(loadAddress_ + 8, kPlayBudgetCycles, error)) {
    error = "pass " + std::to_string(passes_) + ": " + error;
    frameCount_ = 0;
    return false;
  }
  int64_t end = Scale(passes_ * cyclesPerPass_, sampleRate_, kCpuClock);
  frameCount_ = static_cast<int>(end - framesDone_);
  if (frames_.size() < 2 * static_cast<size_t>(frameCount_)) frames_.resize(2 * static_cast<size_t>(frameCount_));
  paula_.pull(frames_.data(), frameCount_);
  framesDone_ = end;
  return true;
}

}  // namespace kit
