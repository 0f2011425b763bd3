#include "kit/formats/ice_depack.h"

#include <cstring>

namespace kit {
namespace {

uint32_t Long(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// The stream, read backwards from `end` down to `start`, with its bit buffer.
// Every fetch checks the stream's start; a fetch past it sets `exhausted`.
struct Stream {
  const uint8_t* bytes;
  size_t start, at;  // the next byte read is bytes[at - 1]
  uint8_t buffer = 0;
  bool exhausted = false;

  uint8_t byte() {
    if (at <= start) {
      exhausted = true;
      return 0;
    }
    return bytes[--at];
  }
  unsigned bit() {
    unsigned shifted = static_cast<unsigned>(buffer) << 1;
    buffer = static_cast<uint8_t>(shifted);
    if (buffer != 0) return shifted >> 8;
    // The end mark went out: the next byte gives eight bits, and the mark
    // comes in below them.
    uint8_t next = byte();
    buffer = static_cast<uint8_t>(next << 1 | 1);
    return next >> 7;
  }
  uint32_t bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }
};

struct LiteralLevel {
  int bits;
  uint32_t base;
};
// After the first "1": each level's all-ones value moves on to the next.
constexpr LiteralLevel kLiteralLevels[] = {{2, 2}, {2, 5}, {3, 8}, {8, 15}, {15, 270}};

uint32_t LiteralLength(Stream& in) {
  if (in.bit() == 0) return 1;
  for (const LiteralLevel& level : kLiteralLevels) {
    uint32_t v = in.bits(level.bits);
    uint32_t all = (1u << level.bits) - 1;
    if (v != all || level.bits == 15) return level.base + v;
  }
  return 0;  // not reached: the last level always ends
}

uint32_t StringLength(Stream& in) {
  int ones = 0;
  while (ones < 4 && in.bit() == 1) ++ones;
  switch (ones) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4 + in.bits(1);
    case 3: return 6 + in.bits(2);
    default: return 10 + in.bits(10);
  }
}

// The distance back from the string's last byte to its source's.
uint32_t StringDistance(Stream& in, uint32_t length) {
  int32_t s;
  if (length == 2) {
    s = in.bit() == 0 ? static_cast<int32_t>(in.bits(6)) - 1 : static_cast<int32_t>(in.bits(9)) + 63;
  } else if (in.bit() == 0) {
    s = static_cast<int32_t>(in.bits(8)) + 31;
  } else if (in.bit() == 0) {
    s = static_cast<int32_t>(in.bits(5)) - 1;
  } else {
    s = static_cast<int32_t>(in.bits(12)) + 287;
  }
  return s < 0 ? 1 : static_cast<uint32_t>(s) + length;
}

}  // namespace

bool IcePacked(const uint8_t* bytes, size_t size) {
  return size >= 4 && (std::memcmp(bytes, "ICE!", 4) == 0 || std::memcmp(bytes, "Ice!", 4) == 0);
}

void IcePictureGroup(uint16_t words[4]) {
  uint16_t planes[4] = {0, 0, 0, 0};
  for (int k = 0; k < 64; ++k) {
    unsigned bit = words[3 - k / 16] >> (15 - k % 16) & 1;
    planes[k % 4] = static_cast<uint16_t>(planes[k % 4] << 1 | bit);
  }
  std::memcpy(words, planes, sizeof planes);
}

bool IceDepack(const uint8_t* bytes, size_t size, size_t maxUnpacked, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  auto fail = [&](const std::string& reason) {
    out.clear();
    error = "the ICE-packed data is damaged: " + reason;
    return false;
  };
  if (!IcePacked(bytes, size)) return fail("it has no ICE mark");
  if (size < kIceHeaderSize) return fail("its header is cut short");
  const uint32_t packed = Long(bytes + 4);
  const uint32_t unpacked = Long(bytes + 8);
  if (packed <= kIceHeaderSize) return fail("the packed length " + std::to_string(packed) + " leaves no data");
  if (packed > size) {
    return fail("the packed length " + std::to_string(packed) + " is more than the file's " + std::to_string(size) + " bytes");
  }
  if (unpacked == 0) return fail("the unpacked length is 0");
  if (unpacked > maxUnpacked) {
    return fail("the unpacked length " + std::to_string(unpacked) + " is more than the " + std::to_string(maxUnpacked) +
                " bytes it may have");
  }

  Stream in{bytes, kIceHeaderSize, packed};
  in.buffer = in.byte();
  if (in.buffer == 0) return fail("the stream's last byte has no end mark");
  out.assign(unpacked, 0);
  uint8_t* const o = out.data();
  size_t left = unpacked;  // out[left..] is written; it fills downwards
  for (;;) {
    if (in.bit() == 1) {
      uint32_t length = LiteralLength(in);
      if (in.exhausted) break;
      if (length > left) return fail("a literal run of " + std::to_string(length) + " bytes runs past the start of the output");
      if (length > in.at - in.start) return fail("a literal run of " + std::to_string(length) + " bytes runs past the start of the stream");
      for (uint32_t i = 0; i < length; ++i) o[--left] = in.byte();
    }
    if (in.exhausted || left == 0) break;
    uint32_t length = StringLength(in);
    uint32_t distance = StringDistance(in, length);
    if (in.exhausted) break;
    if (length > left) return fail("a string of " + std::to_string(length) + " bytes runs past the start of the output");
    if (distance > unpacked - left) {
      return fail("a string copies from " + std::to_string(distance) + " bytes back, beyond the end of the output");
    }
    for (uint32_t i = 0; i < length; ++i, --left) o[left - 1] = o[left - 1 + distance];
  }
  bool picture = !in.exhausted && in.bit() == 1;
  if (in.exhausted) return fail("the stream ends before the output is complete");
  if (in.at != in.start) return fail(std::to_string(in.at - in.start) + " bytes of the stream are left over");
  if (picture) {
    if (unpacked < kIcePictureSize) return fail("a picture is asked for in fewer than 32,000 bytes");
    for (size_t at = unpacked - kIcePictureSize; at < unpacked; at += 8) {
      uint16_t words[4];
      for (int w = 0; w < 4; ++w) words[w] = static_cast<uint16_t>(o[at + 2 * w] << 8 | o[at + 2 * w + 1]);
      IcePictureGroup(words);
      for (int w = 0; w < 4; ++w) o[at + 2 * w] = static_cast<uint8_t>(words[w] >> 8), o[at + 2 * w + 1] = static_cast<uint8_t>(words[w]);
    }
  }
  error.clear();
  return true;
}

}  // namespace kit
