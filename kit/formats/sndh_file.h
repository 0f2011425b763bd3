// SNDH: Atari ST music as the replay's own code with a tagged header. The
// file is the code: init at +0 (D0 = the sub-tune, from 1), exit at +4, play
// at +8, each normally a branch, then "SNDH" at +12 and tags up to "HDNS":
//   TITL, COMM (composer), RIPP (ripper), CONV (converter), YEAR: text to a NUL
//   ##nn      the number of sub-tunes (two digits)
//   !#nn, #!nn  the default sub-tune (two digits)
//   !#SN, #!SN  sub-tune names: a word per sub-tune, the offset of its name
//             (text to a NUL) from the tag
//   TAnnn, TBnnn, TCnnn, TDnnn, !Vnnn: play is called by that timer, or the
//             vertical blank, nnn times a second (digits to a NUL)
//   TIME      one big-endian word of seconds per sub-tune
//   FRMS      one big-endian long per sub-tune: its length in play calls
//             (0: it does not end, or nobody measured it)
//   FLAG      the hardware a sub-tune uses, as letters: '~' and the letters
//             to a NUL for every sub-tune, or a word per sub-tune, the offset
//             of its letters from the tag. y: the YM-2149, e: STE DMA sound,
//             a/b/c/d: MFP timers, l: the STE's LMC1992 mixer, h: the
//             horizontal blank (and a few for other machines)
// Older files end the tags without HDNS; their header ends where the code
// begins: at the nearest target of the three entry branches.
// A file packed with ICE ("ICE!") is unpacked first (see ice_depack.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/formats/sc68_file.h"
#include "kit/formats/ice_depack.h"

namespace kit {

// Where an SNDH file's data goes: a player's buffer a quarter of the way up
// a 1 MiB machine, where other ST players of SNDH files put it too, so that
// the addresses a replay writes into the DMA sound's registers (of buffers
// inside its own data) read the same in their traces.
constexpr uint32_t kSndhLoadAddress = 0x40000;
// The most an ICE-packed SNDH file may unpack to: what fits in the ST's 4 MiB.
constexpr size_t kSndhMaxUnpacked = 4 * 1024 * 1024;

struct SndhInfo {
  std::string title, composer, ripper, converter, year;
  int tunes = 1;
  int defaultTune = 1;          // 1-based
  char timer = 'V';             // 'A'..'D', or 'V' for the vertical blank
  uint32_t rate = 50;           // play calls a second, as the tag says (TC16: 16)
  bool packed = false;          // the file was ICE-packed
  bool endsWithHdns = true;     // false: the header ended at the first code
  // Per sub-tune, where the file says (shorter, or empty, where it does not).
  std::vector<uint16_t> seconds;    // TIME
  std::vector<uint32_t> frames;     // FRMS, in play calls
  std::vector<std::string> flags;   // FLAG letters
  std::vector<std::string> names;   // !#SN

  // The FLAG letters of sub-tune `tune` (1-based), "" when the file has none.
  std::string flagsOf(int tune) const;
  // The sub-tune asks for the STE's DMA sound.
  bool usesDma(int tune) const { return flagsOf(tune).find('e') != std::string::npos; }
};

// True when the bytes look like an SNDH file, packed or not.
bool LooksLikeSndh(const uint8_t* bytes, size_t size);

// Reads an SNDH file into the form the kit plays: one data block and a track
// per sub-tune, with its length (FRMS, else TIME) and hardware (the YM-2149,
// and the STE's DMA sound when FLAG says 'e'). False (with a reason) when it
// is not one or is damaged.
bool ParseSndh(const uint8_t* bytes, size_t size, Sc68File& file, SndhInfo& info, std::string& error);

}  // namespace kit
