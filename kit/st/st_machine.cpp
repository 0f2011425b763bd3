#include "kit/st/st_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "kit/m68k/m68k.h"
#include "kit/machine/call_runner.h"

namespace kit {

struct StMachine::CpuHolder {
  CpuHolder(StMachine& machine, Bus& bus) : cpu(bus), calls(machine, cpu) {}
  m68k::Cpu<Bus> cpu;
  machine::CallRunner<StMachine> calls;
};

namespace {

constexpr uint32_t kYmBase = 0xFF8800;   // select at +0, data at +2, mirrored every 4 bytes up to $FF88FF
constexpr uint32_t kMfpBase = 0xFFFA00;  // registers on the odd bytes up to $FFFA2F
constexpr uint32_t kSteBase = 0xFF8900;  // the STE's DMA sound and Microwire, up to $FF893F
constexpr int kMfpLevel = 6;
constexpr int kVblLevel = 4;             // the vertical blank's autovectored interrupt

// Where the system's own code and tables live in low memory.
constexpr uint32_t kRte = 0x700;         // an RTE: the vectors nobody set
constexpr uint32_t kGemdosStub = 0x710;  // each stub reports its trap at kOsPort, then returns
constexpr uint32_t kBiosStub = 0x720;
constexpr uint32_t kXbiosStub = 0x730;
constexpr uint32_t kVblHandler = 0x740;  // the system's vertical blank handler, 60 bytes
constexpr uint32_t kOsHeader = 0x7A0;    // the system header _sysbase points at
constexpr uint32_t kCookies = 0x7C0;     // the cookie jar of an STE

// System variables replays read.
constexpr uint32_t kFrclock = 0x466;
constexpr uint32_t kVbclock = 0x462;
constexpr uint32_t kHz200 = 0x4BA;
constexpr uint32_t kVblsem = 0x452;      // the queue is walked while this is above 0
constexpr uint32_t kNvbls = 0x454;       // slots in the queue
constexpr uint32_t kVblqueue = 0x456;    // where the queue is
constexpr uint32_t kVblList = 0x4CE;     // the system's own queue of 8 slots
constexpr uint32_t kVblVector = 0x70;    // the level 4 autovector

// The vertical blank handler: it counts the blank in _frclock and, while
// vblsem lets it, in _vbclock, and calls each routine in the queue with the
// registers saved, as the system's own does.
constexpr uint16_t kVblCode[] = {
    0x52B8, 0x0466,          // addq.l  #1,_frclock.w
    0x5378, 0x0452,          // subq.w  #1,vblsem.w
    0x6B2C,                  // bmi.s   done
    0x48E7, 0xFFFE,          // movem.l d0-d7/a0-a6,-(sp)
    0x52B8, 0x0462,          // addq.l  #1,_vbclock.w
    0x3E38, 0x0454,          // move.w  nvbls.w,d7
    0x671A,                  // beq.s   restore
    0x5347,                  // subq.w  #1,d7
    0x2078, 0x0456,          // movea.l _vblqueue.w,a0
    0x2018,                  // loop: move.l (a0)+,d0
    0x670C,                  // beq.s   next
    0x2240,                  // movea.l d0,a1
    0x48E7, 0x0180,          // movem.l d7/a0,-(sp)
    0x4E91,                  // jsr     (a1)
    0x4CDF, 0x0180,          // movem.l (sp)+,d7/a0
    0x51CF, 0xFFEE,          // next: dbra d7,loop
    0x4CDF, 0x7FFF,          // restore: movem.l (sp)+,d0-d7/a0-a6
    0x5278, 0x0452,          // done: addq.w #1,vblsem.w
    0x4E73,                  // rte
};

using machine::Hex;
using machine::Scale;

}  // namespace

void StMachine::Release::operator()(uint8_t* p) const { std::free(p); }

StMachine::StMachine(int sampleRate)
    : memory_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))), ym_(sampleRate), ste_(sampleRate), bus_{this},
      sampleRate_(sampleRate) {
  if (!memory_) throw std::bad_alloc();
  ste_.attachMemory(memory_.get(), kMemorySize);
  cpu_ = std::make_unique<CpuHolder>(*this, bus_);
}

StMachine::~StMachine() = default;

void StMachine::setSampleRate(int sampleRate) {
  ym_.setSampleRate(sampleRate);
  ste_.setSampleRate(sampleRate);
  sampleRate_ = ym_.sampleRate();
}

std::string StMachine::CheckPlacement(size_t size, uint32_t loadAddress) {
  if (loadAddress & 1) return "the load address " + Hex(loadAddress) + " is odd";
  if (loadAddress < 0x800) return "the load address " + Hex(loadAddress) + " is inside the system's memory";
  if (loadAddress >= kDataLimit || size > kDataLimit - loadAddress)
    return "the data (" + std::to_string(size) + " bytes at " + Hex(loadAddress) + ") does not fit in memory";
  if (size < 12) return "the data is too short to hold a replay";
  return "";
}

uint64_t StMachine::cpuCyclesUsed() const { return cpu_->cpu.clock() - cpu_->calls.idleCycles(); }

int64_t StMachine::now() const {
  if (!started_) return 0;  // init sets up before time starts
  return static_cast<int64_t>(cpu_->cpu.clock() - origin_);
}

// ------------------------------------------------------------------ MFP

void StMachine::syncMfp() { mfp_.advanceTo(Scale(now(), Mfp68901::kClock, kCpuClock) + 1); }

int64_t StMachine::nextSteCycle() const {
  if (!steMachine_ || !started_) return INT64_MAX;
  int64_t end = ste_.nextFrameEnd();
  return end == INT64_MAX ? end : static_cast<int64_t>(origin_) + end + 1;
}

int64_t StMachine::nextMfpCycle() const {
  int64_t timeout = mfp_.nextTimeout();
  if (timeout == Mfp68901::kNever || !started_) return INT64_MAX;
  // The first CPU cycle whose MFP time reaches the timeout.
  int64_t cycles = (timeout / Mfp68901::kClock) * kCpuClock + ((timeout % Mfp68901::kClock) * kCpuClock + Mfp68901::kClock - 1) / Mfp68901::kClock;
  return static_cast<int64_t>(origin_) + cycles;
}

void StMachine::syncSte() {
  if (!steMachine_) return;
  for (int ends = ste_.advanceTo(now()); ends > 0; --ends) {
    syncMfp();
    mfp_.event(0);
  }
  updateInterrupt();
}

void StMachine::updateInterrupt() {
  int level = mfp_.requesting() ? kMfpLevel : vblPending_ ? kVblLevel : 0;
  if (cpu_->cpu.interruptLevel() != level) cpu_->cpu.setInterruptLevel(level);
}

int StMachine::Bus::interruptVector(int level) {
  StMachine& m = *machine;
  if (level == kVblLevel) {  // acknowledged, the blank's request is dropped
    m.vblPending_ = false;
    m.updateInterrupt();
  }
  if (level != kMfpLevel) return m68k::kVectorAutovector + level;
  m.syncMfp();
  int vector = m.mfp_.acknowledge();
  m.updateInterrupt();
  return vector >= 0 ? vector : m68k::kVectorAutovector;  // nothing left to acknowledge: spurious
}

// ------------------------------------------------------------------- bus

uint8_t StMachine::readIo(uint32_t address) {
  if ((address & 0xFFFF00) == kYmBase) {
    ym_.advanceTo(Scale(now(), Ym2149::kClock, kCpuClock));
    return (address & 1) ? 0xFF : ym_.readData();
  }
  if (steMachine_ && (address & 0xFFFFC0) == kSteBase) {
    syncSte();
    return ste_.read(address & 0x3F);
  }
  if ((address & 0xFFFFC0) == kMfpBase) {
    if (!(address & 1)) return 0xFF;
    syncMfp();
    return mfp_.read(static_cast<int>((address & 0x3F) >> 1));
  }
  return 0;
}

void StMachine::writeIo(uint32_t address, uint8_t value) {
  if ((address & 0xFFFF00) == kYmBase) {
    if (address & 1) return;
    ++soundWrites_;
    ym_.advanceTo(Scale(now(), Ym2149::kClock, kCpuClock));
    if (address & 2)
      ym_.writeData(value);
    else
      ym_.select(value);
    return;
  }
  if (steMachine_ && (address & 0xFFFFC0) == kSteBase) {
    ++soundWrites_;
    syncSte();
    ste_.write(address & 0x3F, value);
    return;
  }
  if ((address & 0xFFFFC0) == kMfpBase) {
    if (!(address & 1)) return;
    syncMfp();
    mfp_.write(static_cast<int>((address & 0x3F) >> 1), value);
    updateInterrupt();
    return;
  }
  if (address == kOsPort + 1) osCall(value);
}

uint16_t StMachine::readIo16(uint32_t address) {
  return static_cast<uint16_t>(readIo(address) << 8 | readIo(address + 1));
}

void StMachine::writeIo16(uint32_t address, uint16_t value) {
  if (steMachine_ && (address & 0xFFFFC0) == kSteBase) {
    ++soundWrites_;
    syncSte();
    ste_.writeWord(address & 0x3F, value);  // Microwire takes whole words
    return;
  }
  // The sound chip and the MFP sit on the upper and lower byte of the bus.
  writeIo(address, static_cast<uint8_t>(value >> 8));
  writeIo(address + 1, static_cast<uint8_t>(value));
}

void StMachine::Bus::exceptionTaken(int vector) {
  // Interrupts and traps are the machine's business; anything else ends the track.
  if (vector >= m68k::kVectorAutovector && vector < m68k::kVectorAutovector + 8) return;
  if (vector >= m68k::kVectorTrap && vector < m68k::kVectorTrap + 16) return;
  if (vector >= 64) return;  // the MFP's vectors
  if (machine->exception_ < 0) machine->exception_ = vector;
  machine->cpu_->cpu.requestBreak();  // the slice ends here, not at the next event
}

// ------------------------------------------------------- operating system

void StMachine::refuse(const std::string& what) {
  if (refused_.empty()) refused_ = "the replay called " + what + ", which this machine does not answer";
  cpu_->cpu.requestBreak();
}

namespace {

uint16_t Peek16(const uint8_t* m, uint32_t a) {
  a &= StMachine::kMemorySize - 2;
  return static_cast<uint16_t>(m[a] << 8 | m[a + 1]);
}
uint32_t Peek32(const uint8_t* m, uint32_t a) { return static_cast<uint32_t>(Peek16(m, a)) << 16 | Peek16(m, a + 2); }
void Poke16(uint8_t* m, uint32_t a, uint16_t v) {
  a &= StMachine::kMemorySize - 2;
  m[a] = static_cast<uint8_t>(v >> 8);
  m[a + 1] = static_cast<uint8_t>(v);
}
void Poke32(uint8_t* m, uint32_t a, uint32_t v) {
  Poke16(m, a, static_cast<uint16_t>(v >> 16));
  Poke16(m, a + 2, static_cast<uint16_t>(v));
}

}  // namespace

// A trap's stub reports here. The trap's frame (SR, PC) is on the supervisor
// stack; the caller's arguments follow it, or sit on the user stack when the
// caller ran in user mode. The result goes to D0; the stub's RTE returns.
void StMachine::osCall(int trap) {
  auto& cpu = cpu_->cpu;
  uint8_t* m = memory_.get();
  const uint32_t frame = cpu.a(7);
  const uint16_t callerSr = Peek16(m, frame);
  const uint32_t args = (callerSr & 0x2000) ? frame + 6 : cpu.usp();
  const int function = Peek16(m, args);
  auto word = [&](int n) { return Peek16(m, args + 2 + 2 * static_cast<uint32_t>(n)); };
  auto longAt = [&](int byteOffset) { return Peek32(m, args + 2 + static_cast<uint32_t>(byteOffset)); };
  ym_.advanceTo(Scale(now(), Ym2149::kClock, kCpuClock));
  if (trap == 1) {
    if (function == 0x20) {  // Super(stack)
      uint32_t stack = longAt(0);
      if (stack == 1) {
        cpu.setD(0, (callerSr & 0x2000) ? 0xFFFFFFFF : 0);
      } else if (!(callerSr & 0x2000)) {
        // From user mode: the caller goes on in supervisor mode on its own stack.
        uint32_t usp = cpu.usp();
        uint32_t returnPc = Peek32(m, frame + 2);
        uint32_t oldSsp = frame + 6;
        Poke16(m, usp - 6, static_cast<uint16_t>(callerSr | 0x2000));
        Poke32(m, usp - 4, returnPc);
        cpu.setA(7, usp - 6);
        cpu.setD(0, oldSsp);
      } else {
        cpu.setD(0, frame + 6);  // already in supervisor mode: it stays there
      }
      return;
    }
    return refuse("GEMDOS function " + std::to_string(function));
  }
  if (trap == 13) {
    if (function == 5) {  // Setexc(number, vector)
      uint32_t address = (word(0) & 0xFF) * 4u;
      uint32_t vector = longAt(2);
      cpu.setD(0, Peek32(m, address));
      if (vector != 0xFFFFFFFF) Poke32(m, address, vector);
      return;
    }
    return refuse("BIOS function " + std::to_string(function));
  }
  // XBIOS
  switch (function) {
    case 28: {  // Giaccess(data, register)
      int reg = word(1);
      ym_.select(static_cast<uint8_t>(reg & 0x0F));
      if (reg & 0x80) ym_.writeData(static_cast<uint8_t>(word(0)));
      cpu.setD(0, ym_.readData());
      return;
    }
    case 29:    // Offgibit(mask): port A and mask
    case 30: {  // Ongibit(mask): port A or mask
      ym_.select(14);
      uint8_t a = ym_.readData();
      ym_.writeData(static_cast<uint8_t>(function == 29 ? (a & word(0)) : (a | word(0))));
      return;
    }
    case 31: {  // Xbtimer(timer, control, data, vector)
      int timer = word(0) & 3;
      static constexpr int kChannel[4] = {Mfp68901::kTimerA, Mfp68901::kTimerB, Mfp68901::kTimerC, Mfp68901::kTimerD};
      int channel = kChannel[timer];
      syncMfp();
      uint32_t vector = longAt(6);
      Poke32(m, ((mfp_.read(Mfp68901::VR) & 0xF0) + static_cast<uint32_t>(channel)) * 4u, vector);
      int ier = channel >= 8 ? Mfp68901::IERA : Mfp68901::IERB;
      int imr = channel >= 8 ? Mfp68901::IMRA : Mfp68901::IMRB;
      uint8_t bit = static_cast<uint8_t>(1 << (channel & 7));
      if (timer == 2 || timer == 3) {
        uint8_t both = mfp_.read(Mfp68901::TCDCR);
        int shift = timer == 2 ? 4 : 0;
        mfp_.write(Mfp68901::TCDCR, static_cast<uint8_t>(both & ~(7 << shift)));
        mfp_.write(Mfp68901::TADR + timer, static_cast<uint8_t>(word(2)));
        mfp_.write(Mfp68901::TCDCR, static_cast<uint8_t>((both & ~(7 << shift)) | ((word(1) & 7) << shift)));
      } else {
        mfp_.write(Mfp68901::TACR + timer, 0);
        mfp_.write(Mfp68901::TADR + timer, static_cast<uint8_t>(word(2)));
        mfp_.write(Mfp68901::TACR + timer, static_cast<uint8_t>(word(1)));
      }
      mfp_.write(ier, static_cast<uint8_t>(mfp_.read(ier) | bit));
      mfp_.write(imr, static_cast<uint8_t>(mfp_.read(imr) | bit));
      updateInterrupt();
      return;
    }
    case 13:    // Mfpint(number, vector)
    case 26:    // Jdisint(number)
    case 27: {  // Jenabint(number)
      int channel = word(0) & 15;
      syncMfp();
      int ier = channel >= 8 ? Mfp68901::IERA : Mfp68901::IERB;
      int imr = channel >= 8 ? Mfp68901::IMRA : Mfp68901::IMRB;
      uint8_t bit = static_cast<uint8_t>(1 << (channel & 7));
      if (function == 13) {
        mfp_.write(ier, static_cast<uint8_t>(mfp_.read(ier) & ~bit));
        Poke32(m, ((mfp_.read(Mfp68901::VR) & 0xF0) + static_cast<uint32_t>(channel)) * 4u, longAt(2));
      } else if (function == 26) {
        mfp_.write(ier, static_cast<uint8_t>(mfp_.read(ier) & ~bit));
        mfp_.write(imr, static_cast<uint8_t>(mfp_.read(imr) & ~bit));
      } else {
        mfp_.write(ier, static_cast<uint8_t>(mfp_.read(ier) | bit));
        mfp_.write(imr, static_cast<uint8_t>(mfp_.read(imr) | bit));
      }
      updateInterrupt();
      return;
    }
    default: return refuse("XBIOS function " + std::to_string(function));
  }
}

// ---------------------------------------------------------------- running

void StMachine::setUpSystem(const Track& track) {
  uint8_t* m = memory_.get();
  Poke16(m, kRte, 0x4E73);
  for (uint32_t v = 2; v < 256; ++v) Poke32(m, v * 4, kRte);
  // Each stub: move.b #trap,kOsPort+1 then rte.
  const uint32_t stubs[3] = {kGemdosStub, kBiosStub, kXbiosStub};
  const int traps[3] = {1, 13, 14};
  for (int i = 0; i < 3; ++i) {
    Poke16(m, stubs[i], 0x13FC);
    Poke16(m, stubs[i] + 2, static_cast<uint16_t>(traps[i]));
    Poke32(m, stubs[i] + 4, kOsPort + 1);
    Poke16(m, stubs[i] + 8, 0x4E73);
    Poke32(m, (32 + static_cast<uint32_t>(traps[i])) * 4, stubs[i]);
  }
  for (uint32_t i = 0; i < std::size(kVblCode); ++i) Poke16(m, kVblHandler + 2 * i, kVblCode[i]);
  Poke32(m, kVblVector, kVblHandler);
  Poke16(m, kVblsem, 1);
  Poke16(m, kNvbls, 8);
  Poke32(m, kVblqueue, kVblList);
  // The loop calls return to: stop #$2300, bra.s back to the stop.
  Poke16(m, kIdle, 0x4E72);
  Poke16(m, kIdle + 2, 0x2300);
  Poke16(m, kIdle + 4, 0x60FA);
  // System variables: memory, screen, timers, the system header and cookies.
  Poke32(m, 0x42E, kMemorySize);        // phystop
  Poke32(m, 0x432, 0x800);              // _membot
  Poke32(m, 0x436, kScreen);            // _memtop
  Poke32(m, 0x44E, kScreen);            // _v_bas_ad
  Poke32(m, 0x4F2, kOsHeader);          // _sysbase
  Poke16(m, kOsHeader, 0x602E);         // bra over the header
  Poke16(m, kOsHeader + 2, track.ste ? 0x0106 : 0x0104);  // the system's version
  Poke32(m, kOsHeader + 8, kOsHeader);  // os_beg
  if (track.ste) {
    Poke32(m, kCookies, 0x5F4D4348);      // "_MCH"
    Poke32(m, kCookies + 4, 0x00010000);  // an STE
    Poke32(m, kCookies + 8, 0x5F534E44);  // "_SND"
    Poke32(m, kCookies + 12, 0x00000003); // the YM and 8-bit DMA sound
    Poke32(m, kCookies + 16, 0);
    Poke32(m, kCookies + 20, 8);          // room in the jar
    Poke32(m, 0x5A0, kCookies);           // _p_cookies
  }
}

bool StMachine::start(const Track& track, std::string& error) {
  std::string misplaced = CheckPlacement(track.size, track.loadAddress);
  if (!misplaced.empty()) {
    error = misplaced;
    return false;
  }
  std::memset(memory_.get(), 0, kMemorySize);
  setUpSystem(track);
  std::memcpy(memory_.get() + track.loadAddress, track.data, track.size);
  steMachine_ = track.ste;
  loadAddress_ = track.loadAddress;
  rate_ = std::clamp<uint32_t>(track.rate, 1, 1000);
  passes_ = 0;
  origin_ = 0;
  started_ = false;
  vblPending_ = false;
  framesDone_ = 0;
  frameCount_ = 0;
  frames_.assign(static_cast<size_t>(2 * (sampleRate_ / rate_ + 4)), 0);
  exception_ = -1;
  refused_.clear();
  soundWrites_ = 0;
  ym_.reset();
  mfp_.reset();
  ste_.reset();
  mfp_.write(Mfp68901::VR, 0x48);  // as the system leaves it: vectors from $40, software end of interrupt
  cpu_ = std::make_unique<CpuHolder>(*this, bus_);
  auto& cpu = cpu_->cpu;
  for (int n = 0; n < 8; ++n) {
    cpu.setD(n, 0);
    cpu.setA(n, 0);
  }
  cpu.setD(0, track.d0);
  cpu.setD(1, 1);
  cpu.setD(2, static_cast<uint32_t>(track.size));
  cpu.setA(0, track.loadAddress);
  cpu.setSr(0x2300);
  cpu.setUsp(kUserStackTop);
  cpu.setSsp(kStackTop - 4);
  Poke32(memory_.get(), kStackTop - 4, kIdle);
  cpu_->calls.begin(kInitBudgetCycles);
  cpu.jump(track.loadAddress);
  using Outcome = machine::CallRunner<StMachine>::Outcome;
  if (cpu_->calls.run(UINT64_MAX, true, error) != Outcome::kReturned) {
    error = "init: " + error;
    return false;
  }
  started_ = true;
  origin_ = cpu.clock();
  nextVbl_ = origin_;
  return true;
}

uint64_t StMachine::nextEvent() const {
  uint64_t devices = static_cast<uint64_t>(std::max<int64_t>(std::min(nextMfpCycle(), nextSteCycle()), 0));
  return started_ ? std::min(devices, nextVbl_) : devices;
}

void StMachine::afterSlice() {
  if (!started_) return;
  syncMfp();
  syncSte();
  while (cpu_->cpu.clock() >= nextVbl_) {
    verticalBlank();
    nextVbl_ += kCyclesPerVbl;
  }
  updateInterrupt();
}

// A replay that put a routine in the queue, or took the vector, gets the
// interrupt; otherwise nobody would see it, and the machine counts the blank
// itself as the handler would.
void StMachine::verticalBlank() {
  uint8_t* m = memory_.get();
  bool wanted = Peek32(m, kVblVector) != kVblHandler;
  const uint32_t queue = Peek32(m, kVblqueue);
  const int slots = std::min<int>(Peek16(m, kNvbls), 64);
  for (int i = 0; i < slots && !wanted; ++i) wanted = Peek32(m, queue + 4 * static_cast<uint32_t>(i)) != 0;
  if (wanted) {
    vblPending_ = true;
    return;
  }
  Poke32(m, kFrclock, Peek32(m, kFrclock) + 1);
  if (static_cast<int16_t>(Peek16(m, kVblsem)) > 0) Poke32(m, kVbclock, Peek32(m, kVbclock) + 1);
}

bool StMachine::faulted(std::string& error) {
  if (exception_ >= 0) {
    error = machine::UnexpectedException(exception_);
    return true;
  }
  if (!refused_.empty()) {
    error = refused_;
    return true;
  }
  return false;
}

// Runs the CPU up to `clock`, letting time pass in the STOP loop and
// delivering the MFP's interrupts on time.
bool StMachine::runUntil(uint64_t clock, std::string& error) {
  using Outcome = machine::CallRunner<StMachine>::Outcome;
  return cpu_->calls.run(clock, false, error) != Outcome::kFailed;
}

void StMachine::callPlay() {
  auto& cpu = cpu_->cpu;
  Poke32(memory_.get(), kStackTop - 4, kIdle);
  cpu.setSr(0x2300);
  cpu.setSsp(kStackTop - 4);
  cpu_->calls.begin(kPlayBudgetCycles);
  cpu.jump(loadAddress_ + 8);
}

bool StMachine::runPass(std::string& error) {
  ++passes_;
  const uint64_t passStart = origin_ + static_cast<uint64_t>(passCycle(passes_ - 1));
  const uint64_t passEnd = origin_ + static_cast<uint64_t>(passCycle(passes_));
  auto fail = [&](const std::string& why) {
    error = "pass " + std::to_string(passes_) + ": " + why;
    frameCount_ = 0;
    return false;
  };
  std::string why;
  if (!runUntil(passStart, why)) return fail(why);
  afterSlice();  // a vertical blank due now comes first
  uint8_t* m = memory_.get();
  Poke32(m, kHz200, static_cast<uint32_t>(Scale(passCycle(passes_ - 1), 200, kCpuClock)));
  // An interrupt handler still running finishes before play is called; a
  // play call still running from an earlier pass goes on, under its budget.
  auto& calls = cpu_->calls;
  while (!calls.inCall() && !cpu_->cpu.stopped() && cpu_->cpu.clock() < passEnd)
    if (!runUntil(cpu_->cpu.clock() + 1, why)) return fail(why);
  if (!calls.inCall()) callPlay();
  if (!runUntil(passEnd, why)) return fail(why);
  int64_t end = Scale(passCycle(passes_), sampleRate_, kCpuClock);
  frameCount_ = static_cast<int>(end - framesDone_);
  if (frames_.size() < 2 * static_cast<size_t>(frameCount_)) frames_.resize(2 * static_cast<size_t>(frameCount_));
  ym_.pull(frames_.data(), frameCount_);
  if (steMachine_) {
    // The mixer: the YM as the Microwire setting lets it through, the DMA
    // sound, then the master and side volumes, then bass and treble.
    syncSte();
    mix_.assign(2 * static_cast<size_t>(frameCount_), 0.0f);
    for (int ends = ste_.render(mix_.data(), frameCount_); ends > 0; --ends) mfp_.event(0);
    updateInterrupt();
    const float ym = ste_.ymGain(), master = ste_.masterGain();
    const float gain[2] = {master * ste_.sideGain(0), master * ste_.sideGain(1)};
    for (int j = 0; j < 2 * frameCount_; ++j)
      mix_[static_cast<size_t>(j)] = (frames_[static_cast<size_t>(j)] * ym + mix_[static_cast<size_t>(j)]) * gain[j & 1];
    if (!ste_.toneFlat()) ste_.applyTone(mix_.data(), frameCount_);
    for (int j = 0; j < 2 * frameCount_; ++j)
      frames_[static_cast<size_t>(j)] = static_cast<int16_t>(std::clamp(std::lrint(mix_[static_cast<size_t>(j)]), -32768L, 32767L));
  }
  framesDone_ = end;
  return true;
}

}  // namespace kit
