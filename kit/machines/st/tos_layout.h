// Where the ST machine keeps the operating system's variables, vectors and
// its own small pieces of 68000 code in the low 2 KiB of memory, below the
// lowest load address. The system variables are at the addresses TOS gives
// them; the code and tables are this machine's own.
#pragma once
#include <cstdint>

namespace kit::tos {

// System variables replays read.
constexpr uint32_t kVblsem = 0x452;     // the queue is walked while this is above 0
constexpr uint32_t kNvbls = 0x454;      // slots in the queue
constexpr uint32_t kVblqueue = 0x456;   // where the queue is
constexpr uint32_t kVbclock = 0x462;
constexpr uint32_t kFrclock = 0x466;
constexpr uint32_t kHz200 = 0x4BA;
constexpr uint32_t kVblList = 0x4CE;    // the system's own queue of 8 slots
constexpr uint32_t kSysbase = 0x4F2;
constexpr uint32_t kCookieJar = 0x5A0;  // _p_cookies
constexpr uint32_t kVblVector = 0x70;   // the level 4 autovector

// This machine's pieces.
constexpr uint32_t kLineAVariables = 0x5C0;  // what line A $A000 points at: zeros
constexpr uint32_t kXbiosStub = 0x600;       // 26 bytes, Supexec runs its routine from here
constexpr uint32_t kLineAHandler = 0x620;    // 18 bytes
constexpr uint32_t kCookies = 0x6A0;         // the jar: 8 cookies of 8 bytes
constexpr int kCookieSlots = 8;
constexpr uint32_t kSupexecRoutine = 0x6F0;  // the routine Supexec was given, until it runs
constexpr uint32_t kRte = 0x700;             // an RTE: the vectors nothing handles
constexpr uint32_t kFatal = 0x702;           // an RTE too, but reaching it ends the track
constexpr uint32_t kGemdosStub = 0x710;      // each stub reports its trap at the OS port
constexpr uint32_t kBiosStub = 0x720;
constexpr uint32_t kVblHandler = 0x740;      // the system's vertical blank handler, 60 bytes
constexpr uint32_t kOsHeader = 0x7A0;        // the system header _sysbase points at, 48 bytes

}  // namespace kit::tos
