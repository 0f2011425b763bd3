#include "kit/tools/ice_pack.h"

#include <algorithm>
#include <cstring>

#include "kit/formats/ice_depack.h"

namespace kit {

IceWriter::IceWriter() { bytes_.push_back(0); }  // the first bit buffer, read before anything

void IceWriter::bit(unsigned b) {
  // The first buffer keeps its lowest bit for the end mark; the others take eight.
  int capacity = slot_ == 0 ? 7 : 8;
  if (used_ == capacity) {
    slot_ = bytes_.size();
    bytes_.push_back(0);
    used_ = 0;
  }
  if (b) bytes_[slot_] = static_cast<uint8_t>(bytes_[slot_] | 0x80 >> used_);
  ++used_;
}

void IceWriter::bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) bit(value >> i & 1);
}

void IceWriter::literals(const uint8_t* reversed, uint32_t count) {
  bit(1);
  if (count == 1) {
    bit(0);
  } else {
    bit(1);
    struct Level {
      int bits;
      uint32_t base;
    } levels[] = {{2, 2}, {2, 5}, {3, 8}, {8, 15}, {15, 270}};
    for (const Level& level : levels) {
      uint32_t all = (1u << level.bits) - 1;
      if (count - level.base < all || level.bits == 15) {
        bits(count - level.base, level.bits);
        break;
      }
      bits(all, level.bits);
    }
  }
  for (uint32_t i = 0; i < count; ++i) byte(reversed[i]);
}

void IceWriter::string(uint32_t length, uint32_t distance) {
  if (length == 2) {
    bit(0);
  } else if (length == 3) {
    bits(0b10, 2);
  } else if (length <= 5) {
    bits(0b110, 3), bits(length - 4, 1);
  } else if (length <= 9) {
    bits(0b1110, 4), bits(length - 6, 2);
  } else {
    bits(0b1111, 4), bits(length - 10, 10);
  }
  // s = distance - length, or -1 for a run of the byte above.
  int64_t s = distance == 1 ? -1 : static_cast<int64_t>(distance) - length;
  if (length == 2) {
    if (s <= 62) {
      bit(0), bits(static_cast<uint32_t>(s + 1), 6);
    } else {
      bit(1), bits(static_cast<uint32_t>(s - 63), 9);
    }
  } else if (s <= 30) {
    bits(0b10, 2), bits(static_cast<uint32_t>(s + 1), 5);
  } else if (s <= 286) {
    bit(0), bits(static_cast<uint32_t>(s - 31), 8);
  } else {
    bits(0b11, 2), bits(static_cast<uint32_t>(s - 287), 12);
  }
}

std::vector<uint8_t> IceWriter::file(uint32_t unpacked, const char* mark) const {
  std::vector<uint8_t> stream = bytes_;
  int firstUsed = slot_ == 0 ? used_ : 7;
  stream[0] = static_cast<uint8_t>(stream[0] | 0x80 >> firstUsed);  // the end mark
  std::reverse(stream.begin(), stream.end());
  uint32_t packed = static_cast<uint32_t>(kIceHeaderSize + stream.size());
  std::vector<uint8_t> out(mark, mark + 4);
  for (uint32_t v : {packed, unpacked}) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  }
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

bool IceStringFits(uint32_t length, uint32_t distance) {
  if (length < 2 || length > kIceMaxString || distance < 1) return false;
  if (distance == 1) return true;
  if (length == 2) return distance <= 2 + 574;
  return distance >= length && distance - length <= 4382;
}

bool IcePack(const std::vector<uint8_t>& data, bool picture, std::vector<uint8_t>& out, std::string& error) {
  if (data.empty()) {
    error = "nothing to pack";
    return false;
  }
  std::vector<uint8_t> input = data;
  if (picture) {
    if (input.size() < kIcePictureSize) {
      error = "a picture needs 32,000 bytes";
      return false;
    }
    // Store each group so that the unpacker's pass gives it back: the pass
    // deals bit k of the group to word k % 4, so take it back from there.
    for (size_t at = input.size() - kIcePictureSize; at < input.size(); at += 8) {
      uint16_t words[4], stored[4] = {0, 0, 0, 0};
      for (int w = 0; w < 4; ++w) words[w] = static_cast<uint16_t>(input[at + 2 * w] << 8 | input[at + 2 * w + 1]);
      for (int k = 0; k < 64; ++k) {
        unsigned bit = words[k % 4] >> (15 - k / 4) & 1;
        stored[3 - k / 16] = static_cast<uint16_t>(stored[3 - k / 16] | bit << (15 - k % 16));
      }
      for (int w = 0; w < 4; ++w) input[at + 2 * w] = static_cast<uint8_t>(stored[w] >> 8), input[at + 2 * w + 1] = static_cast<uint8_t>(stored[w]);
    }
  }
  // The unpacker fills the output from its end: pack the data reversed, so
  // that strings copy from earlier in `r`.
  std::vector<uint8_t> r(input.rbegin(), input.rend());
  const size_t n = r.size();
  constexpr uint32_t kWindow = kIceMaxString + 4382;
  std::vector<int64_t> head(65536, -1), previous(n, -1);
  auto key = [&](size_t p) { return static_cast<size_t>(r[p]) << 8 | r[p + 1]; };

  IceWriter writer;
  size_t runStart = 0;
  bool lastWasString = false;
  size_t p = 0;
  auto flushLiterals = [&](size_t end) {
    if (end > runStart) {
      writer.literals(r.data() + runStart, static_cast<uint32_t>(end - runStart));
    } else {
      writer.noLiterals();
    }
  };
  auto index = [&](size_t at) {
    if (at + 1 < n) {
      previous[at] = head[key(at)];
      head[key(at)] = static_cast<int64_t>(at);
    }
  };
  while (p < n) {
    uint32_t bestLength = 0, bestDistance = 0;
    if (p + 1 < n) {
      int chain = 0;
      for (int64_t q = head[key(p)]; q >= 0 && p - static_cast<size_t>(q) <= kWindow && chain < 4096; q = previous[q], ++chain) {
        uint32_t distance = static_cast<uint32_t>(p - static_cast<size_t>(q));
        uint32_t match = 0;
        while (p + match < n && match < kIceMaxString && r[static_cast<size_t>(q) + match] == r[p + match]) ++match;
        uint32_t length = distance == 1 ? match : std::min(match, distance);
        while (length >= 2 && !IceStringFits(length, distance)) length = length > 2 ? 2 : 0;
        if (length > bestLength) bestLength = length, bestDistance = distance;
      }
    }
    if (bestLength >= 2) {
      flushLiterals(p);
      writer.string(bestLength, bestDistance);
      for (uint32_t i = 0; i < bestLength; ++i) index(p + i);
      p += bestLength;
      runStart = p;
      lastWasString = true;
    } else {
      if (p - runStart == kIceMaxLiteralRun) {
        error = "more than " + std::to_string(kIceMaxLiteralRun) + " bytes without a repeat to break the run";
        return false;
      }
      index(p);
      ++p;
      lastWasString = false;
    }
  }
  if (lastWasString) {
    writer.noLiterals();
  } else {
    flushLiterals(n);
  }
  writer.bit(picture ? 1 : 0);
  out = writer.file(static_cast<uint32_t>(n));
  error.clear();
  return true;
}

}  // namespace kit
