// The part of TOS the ST machine gives its replays: the system's memory
// layout, the cookie jar, and the GEMDOS, BIOS and XBIOS calls replays make.
#include <algorithm>
#include <iterator>

#include "kit/machines/st/big_endian.h"
#include "kit/machines/st/st_cpu_holder.h"
#include "kit/machines/st/tos_layout.h"

namespace kit {

namespace {

using namespace tos;
constexpr auto Peek16 = big_endian::Peek16<StMachine::kMemorySize>;
constexpr auto Peek32 = big_endian::Peek32<StMachine::kMemorySize>;
constexpr auto Poke16 = big_endian::Poke16<StMachine::kMemorySize>;
constexpr auto Poke32 = big_endian::Poke32<StMachine::kMemorySize>;
using machine::Scale;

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

// TRAP #14: the call is reported, then, when the call was Supexec, its
// routine runs in supervisor mode before the RTE.
constexpr uint16_t kXbiosCode[] = {
    0x13FC, 0x000E, 0x00F0, 0x0001,  // move.b  #14,kOsPort+1
    0x4AB8, 0x06F0,                  // tst.l   supexec.w
    0x670A,                          // beq.s   done
    0x2078, 0x06F0,                  // movea.l supexec.w,a0
    0x42B8, 0x06F0,                  // clr.l   supexec.w
    0x4E90,                          // jsr     (a0)
    0x4E73,                          // done: rte
};

// Line A: $A000 answers the variables' address in D0 and A0 (the font and
// routine tables in A1 and A2); every call returns past its opcode.
constexpr uint16_t kLineACode[] = {
    0x203C, 0x0000, 0x05C0,  // move.l  #kLineAVariables,d0
    0x2040,                  // movea.l d0,a0
    0x2240,                  // movea.l d0,a1
    0x2440,                  // movea.l d0,a2
    0x54AF, 0x0002,          // addq.l  #2,2(sp)
    0x4E73,                  // rte
};

void PokeCode(uint8_t* m, uint32_t at, const uint16_t* code, size_t words) {
  for (size_t i = 0; i < words; ++i) Poke16(m, at + 2 * static_cast<uint32_t>(i), code[i]);
}

// GEMDOS error codes.
constexpr int32_t kEinvfn = -32;  // invalid function

}  // namespace

void StMachine::refuse(const std::string& what) {
  if (refused_.empty()) refused_ = "the replay called " + what + ", which this machine does not answer";
  cpu_->cpu.requestBreak();  // the call ends at this system call
}

void StMachine::setUpSystem(const Track& track) {
  static_assert(kSupexecRoutine == 0x6F0 && kLineAVariables == 0x5C0, "the code above names these");
  uint8_t* m = memory_.data();
  Poke16(m, kRte, 0x4E73);
  Poke16(m, kFatal, 0x4E73);
  for (uint32_t v = 2; v < 256; ++v) Poke32(m, v * 4, kRte);
  // What ends the track: bus and address errors, illegal and privileged
  // instructions, trace, line F, spurious and uninitialised interrupts. After
  // these the 68000 cannot simply go on (an RTE repeats the instruction or
  // returns into the middle of one), and the system's handler shows its
  // bombs and ends the program.
  //
  // Division by zero, CHK and TRAPV are traps raised by an instruction that
  // has finished: the frame's PC is the next instruction, the destination is
  // left as it was, and an RTE goes on exactly where the program would. The
  // player takes them with a handler that returns, as the programs these
  // replays came from did: a replay that divides 0 by 0 in every play call
  // was heard by its composer, so the program it ran in went on past it.
  for (uint32_t v : {2u, 3u, 4u, 8u, 9u, 11u, 14u, 15u, 24u}) Poke32(m, v * 4, kFatal);
  PokeCode(m, kLineAHandler, kLineACode, std::size(kLineACode));
  Poke32(m, 10 * 4, kLineAHandler);
  // GEMDOS and BIOS stubs: move.b #trap,kOsPort+1 then rte.
  const uint32_t stubs[2] = {kGemdosStub, kBiosStub};
  const int traps[2] = {1, 13};
  for (int i = 0; i < 2; ++i) {
    Poke16(m, stubs[i], 0x13FC);
    Poke16(m, stubs[i] + 2, static_cast<uint16_t>(traps[i]));
    Poke32(m, stubs[i] + 4, kOsPort + 1);
    Poke16(m, stubs[i] + 8, 0x4E73);
    Poke32(m, (32 + static_cast<uint32_t>(traps[i])) * 4, stubs[i]);
  }
  PokeCode(m, kXbiosStub, kXbiosCode, std::size(kXbiosCode));
  Poke32(m, (32 + 14) * 4, kXbiosStub);
  PokeCode(m, kVblHandler, kVblCode, std::size(kVblCode));
  Poke32(m, kVblVector, kVblHandler);
  Poke16(m, kVblsem, 1);
  Poke16(m, kNvbls, 8);
  Poke32(m, kVblqueue, kVblList);
  // The loop calls return to: stop #$2300, bra.s back to the stop.
  Poke16(m, kIdle, 0x4E72);
  Poke16(m, kIdle + 2, 0x2300);
  Poke16(m, kIdle + 4, 0x60FA);
  // System variables: memory, screen, the system header.
  Poke32(m, 0x42E, kMemorySize);        // phystop
  Poke32(m, 0x432, 0x800);              // _membot
  Poke32(m, 0x436, kScreen);            // _memtop
  Poke32(m, 0x44E, kScreen);            // _v_bas_ad
  Poke16(m, 0x448, 0);                  // palmode: PAL
  // Reads of $000000..$000007 answer with the ROM's first eight bytes, as
  // the ST's bus maps them (the 68000 fetches its reset SSP and PC there).
  // A TOS ROM begins with its header: a branch over it and the version (the
  // reset SSP, which TOS replaces at once), then os_start, the reset PC just
  // past the 48-byte header. The STE's TOS 1.62 (the release that soon
  // replaced its first, 1.06) sits at $E00000, the ST's 1.04 at $FC0000.
  // Replays read them (a word at 0 used as a period, a null pointer's
  // bytes taken as notes); a write there, which the ST's bus does not let
  // through to RAM, is not modelled.
  const uint32_t rom = track.ste ? 0xE00000 : 0xFC0000;
  Poke16(m, 0, 0x602E);
  Poke16(m, 2, track.ste ? 0x0162 : 0x0104);
  Poke32(m, 4, rom + 0x30);
  Poke32(m, kSysbase, kOsHeader);
  Poke16(m, kOsHeader, 0x602E);         // bra over the header
  Poke16(m, kOsHeader + 2, track.ste ? 0x0162 : 0x0104);  // the system's version
  Poke32(m, kOsHeader + 4, kOsHeader);  // os_start
  Poke32(m, kOsHeader + 8, kOsHeader);  // os_base
  Poke32(m, kOsHeader + 12, 0x800);     // os_membot
  // The cookie jar, as the STE's system fills it: a 68000, the STE's video
  // and machine, the YM and 8-bit stereo DMA sound. The ST's system has none.
  if (track.ste) {
    const uint32_t cookies[][2] = {
        {0x5F435055, 0},           // "_CPU": 68000
        {0x5F56444F, 0x00010000},  // "_VDO": STE
        {0x5F4D4348, 0x00010000},  // "_MCH": STE
        {0x5F534E44, 0x00000003},  // "_SND": the YM, 8-bit DMA sound
    };
    uint32_t at = kCookies;
    for (const auto& cookie : cookies) {
      Poke32(m, at, cookie[0]);
      Poke32(m, at + 4, cookie[1]);
      at += 8;
    }
    Poke32(m, at, 0);
    Poke32(m, at + 4, kCookieSlots);
    Poke32(m, kCookieJar, kCookies);
  }
  // GEMDOS's free memory: from just above the track's data (1 KiB above the
  // next 16-byte boundary past its end, the room other ST players of SNDH
  // files leave there: a replay's buffers it asks for then sit where theirs
  // do) up to the stacks.
  const uint32_t end = track.loadAddress + static_cast<uint32_t>(track.size);
  pool_.reset(std::min((end & ~15u) + 16 + kUnaskedRoom, kDataLimit), kDataLimit);
  dosound_ = 0;
  dosoundWait_ = 0;
  dosoundTemp_ = 0;
}

// A trap's stub reports here. The trap's frame (SR, PC) is on the supervisor
// stack; the caller's arguments follow it, or sit on the user stack when the
// caller ran in user mode. The result goes to D0; the stub's RTE returns.
void StMachine::osCall(int trap) {
  auto& cpu = cpu_->cpu;
  uint8_t* m = memory_.data();
  const uint32_t frame = cpu.a(7);
  const uint16_t callerSr = Peek16(m, frame);
  const uint32_t args = (callerSr & 0x2000) ? frame + 6 : cpu.usp();
  const int function = Peek16(m, args);
  ym_.advanceTo(Scale(now(), Ym2149::kClock, kCpuClock));
  if (trap == 1) {
    if (function == 0x20) {  // Super(stack)
      uint32_t stack = Peek32(m, args + 2);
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
    if (!gemdos(function, args)) refuse("GEMDOS function " + std::to_string(function));
    return;
  }
  if (trap == 13) {
    if (function == 5) {  // Setexc(number, vector)
      uint32_t address = (Peek16(m, args + 2) & 0xFF) * 4u;
      uint32_t vector = Peek32(m, args + 4);
      cpu.setD(0, Peek32(m, address));
      if (vector != 0xFFFFFFFF) Poke32(m, address, vector);
      return;
    }
    return refuse("BIOS function " + std::to_string(function));
  }
  if (!xbios(function, args)) refuse("XBIOS function " + std::to_string(function));
}

bool StMachine::gemdos(int function, uint32_t args) {
  auto& cpu = cpu_->cpu;
  const uint8_t* m = memory_.data();
  auto result = [&](int64_t value) { cpu.setD(0, static_cast<uint32_t>(value)); };
  switch (function) {
    case 0x48: {  // Malloc(size): -1 asks for the largest free block
      const uint32_t size = Peek32(m, args + 2);
      result(size == 0xFFFFFFFF ? pool_.largest() : pool_.allocate(size));
      return true;
    }
    case 0x44: {  // Mxalloc(size, mode): all of this machine's memory is ST RAM
      const uint32_t size = Peek32(m, args + 2);
      const int mode = Peek16(m, args + 6) & 7;
      if (mode > 3) result(kEinvfn);
      else result(size == 0xFFFFFFFF ? pool_.largest() : pool_.allocate(size));
      return true;
    }
    case 0x49:  // Mfree(block)
      result(pool_.release(Peek32(m, args + 2)));
      return true;
    case 0x30:  // Sversion(): GEMDOS 0.15, as TOS 1.04 and 1.62 have it
      result(0x1500);
      return true;
    case 0x4A:  // Mshrink(0, block, size)
      result(pool_.shrink(Peek32(m, args + 4), Peek32(m, args + 8)));
      return true;
    default: return false;
  }
}

bool StMachine::xbios(int function, uint32_t args) {
  auto& cpu = cpu_->cpu;
  uint8_t* m = memory_.data();
  auto word = [&](int n) { return Peek16(m, args + 2 + 2 * static_cast<uint32_t>(n)); };
  auto longAt = [&](int byteOffset) { return Peek32(m, args + 2 + static_cast<uint32_t>(byteOffset)); };
  switch (function) {
    case 28: {  // Giaccess(data, register)
      int reg = word(1);
      ym_.select(static_cast<uint8_t>(reg & 0x0F));
      if (reg & 0x80) ym_.writeData(static_cast<uint8_t>(word(0)));
      cpu.setD(0, ym_.readData());
      return true;
    }
    case 29:    // Offgibit(mask): port A and mask
    case 30: {  // Ongibit(mask): port A or mask
      ym_.select(14);
      uint8_t a = ym_.readData();
      ym_.writeData(static_cast<uint8_t>(function == 29 ? (a & word(0)) : (a | word(0))));
      return true;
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
      scheduleTimers();
      updateInterrupt();
      return true;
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
      scheduleTimers();
      updateInterrupt();
      return true;
    }
    case 32:  // Dosound(commands): the old pointer; -1 only asks
      cpu.setD(0, dosound_);
      if (longAt(0) != 0xFFFFFFFF) {
        dosound_ = longAt(0) & Bus::kAddressMask;
        dosoundWait_ = 0;
      }
      return true;
    case 38:  // Supexec(routine): the stub runs it
      Poke32(m, kSupexecRoutine, longAt(0));
      return true;
    default: return false;
  }
}

// The system's sound interpreter, run at each vertical blank on what
// Dosound gave it: register and value pairs ($00-$0F), $80 a value to keep,
// $81 a register, a step and an end to sweep the kept value through (one
// step a blank), $82 a wait of n blanks (0 ends), and anything above ends.
void StMachine::soundInterpreter() {
  if (!dosound_) return;
  if (dosoundWait_ > 0) {
    --dosoundWait_;
    return;
  }
  const uint8_t* m = memory_.data();
  auto byte = [&](uint32_t at) { return m[at & (kMemorySize - 1)]; };
  ym_.advanceTo(Scale(now(), Ym2149::kClock, kCpuClock));
  for (int guard = 0; guard < 4096; ++guard) {
    const uint8_t command = byte(dosound_);
    if (command < 0x80) {
      ym_.write(command & 15, byte(dosound_ + 1));
      dosound_ += 2;
    } else if (command == 0x80) {
      dosoundTemp_ = byte(dosound_ + 1);
      dosound_ += 2;
    } else if (command == 0x81) {
      const uint8_t reg = byte(dosound_ + 1), step = byte(dosound_ + 2), end = byte(dosound_ + 3);
      ym_.write(reg & 15, dosoundTemp_);
      dosoundTemp_ = static_cast<uint8_t>(dosoundTemp_ + step);
      if (dosoundTemp_ == end) dosound_ += 4;
      return;
    } else if (command == 0x82 && byte(dosound_ + 1) != 0) {
      dosoundWait_ = byte(dosound_ + 1) - 1;
      dosound_ += 2;
      return;
    } else {
      dosound_ = 0;
      return;
    }
  }
}

}  // namespace kit
