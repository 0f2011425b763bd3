// Our ICE 2.4 packer, for tests and for making packed test files: a greedy
// matcher writing the stream kit/formats/ice_depack.h reads. IceWriter is the
// stream's token level, open to tests that need streams no packer would make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Builds a stream in the order the unpacker reads it (from the file's end).
class IceWriter {
 public:
  IceWriter();
  void bit(unsigned b);
  void bits(uint32_t value, int count);
  void byte(uint8_t b) { bytes_.push_back(b); }
  // Tokens, coded as the unpacker reads them; the caller keeps them valid or not.
  void literals(const uint8_t* reversed, uint32_t count);  // the flag, the length, the bytes
  void noLiterals() { bit(0); }
  void string(uint32_t length, uint32_t distance);
  // The whole file: the mark, the lengths (the packed one from the stream) and the stream.
  std::vector<uint8_t> file(uint32_t unpacked, const char* mark = "ICE!") const;

 private:
  std::vector<uint8_t> bytes_;  // in reading order
  size_t slot_ = 0;             // the bit buffer being filled
  int used_ = 0;                // its bits so far
};

constexpr uint32_t kIceMaxLiteralRun = 270 + 32767;
constexpr uint32_t kIceMaxString = 10 + 1023;

// True when a string of `length` bytes may copy from `distance` back.
bool IceStringFits(uint32_t length, uint32_t distance);

// Packs `data` (not empty). With `picture`, the last 32,000 bytes are stored
// as apart bit planes and the flag asks the unpacker to put them back. False
// with a reason when the data has a stretch no literal run can carry.
bool IcePack(const std::vector<uint8_t>& data, bool picture, std::vector<uint8_t>& out, std::string& error);

}  // namespace kit
