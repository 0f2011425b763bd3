// The SC68 music file: a 56-byte banner, then "SC68" wrapping chunks of a
// 4-byte id ("SC" and two characters) and a 32-bit little-endian size, ending
// with "SCEF". File-wide chunks come first; each track opens with "SCMU".
// A gzip-packed file is unpacked and read again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

constexpr int kMaxTracks = 99;
constexpr size_t kSc68BannerSize = 56;
constexpr size_t kMaxUnpackedSize = 8u << 20;  // a packed file may not unpack beyond this
extern const char kSc68Banner[kSc68BannerSize];

// Hardware bits of "SCTY"; 0 means the YM chip.
enum HardwareBits : uint32_t {
  kHardwareYm = 1,
  kHardwareSte = 2,
  kHardwareAmiga = 4,
};

constexpr uint32_t kDefaultLoadAddress = 0x8000;
constexpr uint32_t kDefaultReplayRate = 50;

struct Sc68Track {
  std::string title;
  std::string author;
  std::string composer;
  std::string replay;  // external replay the data needs ("SCRE"), empty for none
  bool hasD0 = false;
  uint32_t d0 = 0;
  uint32_t loadAddress = kDefaultLoadAddress;
  uint32_t seconds = 0;  // "SCTI", 0 when absent
  uint32_t passes = 0;   // "SCFR", 0 when absent
  uint32_t rate = kDefaultReplayRate;
  char timer = 0;         // an SNDH file's: 'A'..'D' the MFP timer that calls play, 'V' the vertical blank
  uint32_t loops = 0;
  uint32_t loopPasses = 0;
  uint32_t hardware = 0;  // "SCTY" as written
  uint32_t features = 0;  // "SCFX"
  int data = -1;          // index into Sc68File::data

  // The hardware the track needs, with 0 read as the YM chip.
  uint32_t hardwareNeeded() const { return hardware ? hardware : kHardwareYm; }
};

struct Sc68File {
  std::string name;
  int defaultTrack = 0;  // 0-based
  std::vector<Sc68Track> tracks;
  std::vector<std::vector<uint8_t>> data;
};

// Reads an SC68 file (or a gzip-packed one). On failure returns false and
// says why in `error`; `file` is then unspecified.
bool ParseSc68(const uint8_t* bytes, size_t size, Sc68File& file, std::string& error);

// Unpacks a gzip stream of one or more members into `out`, refusing output
// beyond `limit` bytes and bytes after a member that are not a member.
bool Gunzip(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out, std::string& error);

// "YM-2149", "STE", "Paula", joined by '+'.
std::string HardwareName(uint32_t bits);

// Builds a file from its parts, for tests and tools: the banner, "SC68", the
// name ("SCFN") and default track ("SCDF", when not the first), then for each
// track "SCMU", its texts (title, author, composer, replay; empty ones left
// out), its numbers (D0 when set; load address and rate unless $8000 and
// 50 Hz; seconds, passes, loops, loop passes and features unless 0; hardware
// always) and its data ("SCDA"; a track whose data is the one before's, or -1,
// writes none and shares it), then "SCEF". ParseSc68 reads the tracks back.
std::vector<uint8_t> WriteSc68(const Sc68File& file);

}  // namespace kit
