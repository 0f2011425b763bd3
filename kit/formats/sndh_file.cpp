#include "kit/formats/sndh_file.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

constexpr size_t kHeaderLimit = 4096;  // the tags end within this many bytes
constexpr size_t kTagsStart = 16;      // after the three entries and "SNDH"

bool At(const uint8_t* bytes, size_t size, size_t at, const char* text) {
  size_t n = std::strlen(text);
  return at <= size && n <= size - at && std::memcmp(bytes + at, text, n) == 0;
}

// Text up to a NUL (or the header's end), printable characters only.
std::string Text(const uint8_t* bytes, size_t end, size_t& at) {
  std::string text;
  while (at < end && bytes[at] != 0) {
    uint8_t c = bytes[at++];
    if (c >= 0x20 && c < 0x7F) text.push_back(static_cast<char>(c));
  }
  if (at < end) ++at;  // the NUL
  return text;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int Digits(const uint8_t* bytes, size_t end, size_t at, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (at + i >= end || !IsDigit(bytes[at + i])) return -1;
    value = value * 10 + (bytes[at + i] - '0');
  }
  return value;
}

uint32_t BigEndian(const uint8_t* bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

void SkipNuls(const uint8_t* bytes, size_t end, size_t& at) {
  while (at < end && bytes[at] == 0) ++at;
}

// Where the replay's code begins: the nearest target, past the tags, of the
// three entries when they are branches (bra.s, bra.w, jmp d16(pc)); 0 when
// none of them says.
size_t CodeStart(const uint8_t* bytes, size_t size) {
  size_t start = 0;
  for (size_t entry = 0; entry + 4 <= std::min<size_t>(size, 12); entry += 4) {
    const uint16_t op = static_cast<uint16_t>(BigEndian(bytes, entry, 2));
    int32_t displacement;
    if ((op & 0xFF00) == 0x6000) {
      displacement = static_cast<int8_t>(op & 0xFF);
      if (displacement == 0) displacement = static_cast<int16_t>(BigEndian(bytes, entry + 2, 2));
    } else if (op == 0x4EFA) {
      displacement = static_cast<int16_t>(BigEndian(bytes, entry + 2, 2));
    } else {
      continue;
    }
    const int64_t target = static_cast<int64_t>(entry) + 2 + displacement;
    if (target < static_cast<int64_t>(kTagsStart) || target > static_cast<int64_t>(size) || (target & 1)) continue;
    start = start ? std::min(start, static_cast<size_t>(target)) : static_cast<size_t>(target);
  }
  return start;
}

// Past a table of `bytes` after a tag at `at`, but never past an HDNS inside
// it: a count read wrong (or given after the table) must not hide the end.
size_t SkipTable(const uint8_t* bytes, size_t end, size_t at, size_t tableBytes) {
  const size_t stop = std::min(end, at + 4 + tableBytes);
  for (size_t k = at + 4; k + 4 <= stop; ++k)
    if (std::memcmp(bytes + k, "HDNS", 4) == 0) return k;
  return std::max(stop, at + 4);
}

// A tag holding one entry per sub-tune, read once the count is known: the
// count may come after it.
struct PerTune {
  size_t at = 0;  // the tag's first byte; 0 when the file has none
};

// A table of offsets, one word per sub-tune from the tag at `tag`, each to
// text to a NUL. Returns where the table and its texts end.
size_t ReadOffsetTexts(const uint8_t* bytes, size_t end, size_t tag, int tunes, std::vector<std::string>& texts) {
  texts.clear();
  size_t after = tag + 4;
  for (int t = 0; t < tunes && tag + 4 + 2 * static_cast<size_t>(t) + 2 <= end; ++t) {
    size_t at = tag + BigEndian(bytes, tag + 4 + 2 * static_cast<size_t>(t), 2);
    after = std::max(after, tag + 6 + 2 * static_cast<size_t>(t));
    if (at < tag + 4 || at >= end) {
      texts.emplace_back();
      continue;
    }
    texts.push_back(Text(bytes, end, at));
    after = std::max(after, at);
  }
  return after;
}

}  // namespace

std::string SndhInfo::flagsOf(int tune) const {
  if (flags.empty()) return "";
  if (flags.size() == 1) return flags[0];  // one set for every sub-tune
  return tune >= 1 && static_cast<size_t>(tune) <= flags.size() ? flags[static_cast<size_t>(tune) - 1] : "";
}

bool LooksLikeSndh(const uint8_t* bytes, size_t size) {
  return At(bytes, size, 12, "SNDH") || IcePacked(bytes, size);
}

bool ParseSndh(const uint8_t* bytes, size_t size, Sc68File& file, SndhInfo& info, std::string& error) {
  std::vector<uint8_t> data;
  info = SndhInfo{};
  if (IcePacked(bytes, size)) {
    if (!IceDepack(bytes, size, kSndhMaxUnpacked, data, error)) return false;
    info.packed = true;
  } else {
    data.assign(bytes, bytes + size);
  }
  if (!At(data.data(), data.size(), 12, "SNDH")) {
    error = "no SNDH header";
    return false;
  }
  const uint8_t* b = data.data();
  // The tags end at HDNS, and never past the first code.
  const size_t codeStart = CodeStart(b, data.size());
  const size_t end = std::min({data.size(), kHeaderLimit, codeStart ? codeStart : SIZE_MAX});
  size_t at = kTagsStart;
  bool closed = false;
  PerTune time, frames, flags, names;
  while (at + 4 <= end) {
    if (At(b, end, at, "HDNS")) {
      closed = true;
      break;
    }
    if (At(b, end, at, "TITL")) {
      at += 4;
      info.title = Text(b, end, at);
    } else if (At(b, end, at, "COMM")) {
      at += 4;
      info.composer = Text(b, end, at);
    } else if (At(b, end, at, "RIPP")) {
      at += 4;
      info.ripper = Text(b, end, at);
    } else if (At(b, end, at, "CONV")) {
      at += 4;
      info.converter = Text(b, end, at);
    } else if (At(b, end, at, "YEAR")) {
      at += 4;
      info.year = Text(b, end, at);
    } else if (At(b, end, at, "##")) {
      int tunes = Digits(b, end, at + 2, 2);
      if (tunes < 1) {
        error = "the sub-tune count is not a number from 1 to 99";
        return false;
      }
      info.tunes = tunes;
      at += 4;
      SkipNuls(b, end, at);
    } else if (At(b, end, at, "!#SN") || At(b, end, at, "#!SN")) {
      names.at = at;
      at = std::max(at + 4, ReadOffsetTexts(b, end, at, info.tunes, info.names));
    } else if ((At(b, end, at, "!#") || At(b, end, at, "#!")) && IsDigit(b[at + 2])) {
      // Two digits, as the count has; one where a file wrote one. What
      // follows may be a NUL or directly the next tag ("!#02HDNS").
      int tune = Digits(b, end, at + 2, 2);
      int digits = 2;
      if (tune < 0) tune = Digits(b, end, at + 2, digits = 1);
      if (tune >= 1) info.defaultTune = tune;
      at += 2 + static_cast<size_t>(digits);
      SkipNuls(b, end, at);
    } else if ((b[at] == 'T' && b[at + 1] >= 'A' && b[at + 1] <= 'D' && IsDigit(b[at + 2])) || At(b, end, at, "!V")) {
      info.timer = b[at] == '!' ? 'V' : static_cast<char>(b[at + 1]);
      at += 2;
      std::string digits = Text(b, end, at);
      long rate = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') break;
        rate = rate * 10 + (c - '0');
        if (rate > 100000) break;
      }
      if (rate < 1 || rate > 1000) {
        error = "the replay rate \"" + digits + "\" is not from 1 to 1000 Hz";
        return false;
      }
      info.rate = static_cast<uint32_t>(rate);
    } else if (At(b, end, at, "TIME")) {
      time.at = at;
      at = SkipTable(b, end, at, 2 * static_cast<size_t>(info.tunes));
    } else if (At(b, end, at, "FRMS")) {
      frames.at = at;
      at = SkipTable(b, end, at, 4 * static_cast<size_t>(info.tunes));
    } else if (At(b, end, at, "FLAG")) {
      flags.at = at;
      if (At(b, end, at + 4, "~")) {
        at += 5;
        info.flags = {Text(b, end, at)};
      } else {
        at = std::max(at + 4, ReadOffsetTexts(b, end, at, info.tunes, info.flags));
      }
    } else {
      ++at;  // padding, or a tag this reader does not know
    }
  }
  if (!closed && codeStart == 0) {
    error = "the SNDH header does not end with HDNS, and no entry branch shows where the code begins";
    return false;
  }
  info.endsWithHdns = closed;
  const size_t tagsEnd = closed ? at : end;

  // The per-sub-tune tags, read with the final count; a table cut short by
  // the header's end gives the sub-tunes it holds.
  for (int t = 0; time.at && t < info.tunes && time.at + 6 + 2 * static_cast<size_t>(t) <= tagsEnd; ++t)
    info.seconds.push_back(static_cast<uint16_t>(BigEndian(b, time.at + 4 + 2 * static_cast<size_t>(t), 2)));
  for (int t = 0; frames.at && t < info.tunes && frames.at + 8 + 4 * static_cast<size_t>(t) <= tagsEnd; ++t)
    info.frames.push_back(BigEndian(b, frames.at + 4 + 4 * static_cast<size_t>(t), 4));
  if (flags.at && !At(b, tagsEnd, flags.at + 4, "~")) ReadOffsetTexts(b, tagsEnd, flags.at, info.tunes, info.flags);
  if (names.at) ReadOffsetTexts(b, tagsEnd, names.at, info.tunes, info.names);

  if (info.defaultTune > info.tunes) info.defaultTune = 1;
  file = Sc68File{};
  file.name = info.title;
  file.defaultTrack = info.defaultTune - 1;
  file.data.push_back(std::move(data));
  for (int t = 1; t <= info.tunes; ++t) {
    const size_t index = static_cast<size_t>(t) - 1;
    Sc68Track track;
    track.title = index < info.names.size() && !info.names[index].empty() ? info.names[index] : info.title;
    track.author = info.composer;
    track.composer = info.composer;
    track.hasD0 = true;
    track.d0 = static_cast<uint32_t>(t);
    track.loadAddress = kSndhLoadAddress;
    track.rate = info.rate;
    track.timer = info.timer;
    const std::string letters = info.flagsOf(t);
    const bool dma = letters.find('e') != std::string::npos;
    const bool ym = letters.empty() || letters.find('y') != std::string::npos || !dma;
    // Every SNDH file plays on an STE, which plays the ST's replays too: a
    // replay may look for the STE's DMA sound whatever its tags say.
    track.hardware = (ym ? uint32_t{kHardwareYm} : 0u) | uint32_t{kHardwareSte};
    if (index < info.frames.size()) track.passes = info.frames[index];
    if (index < info.seconds.size()) track.seconds = info.seconds[index];
    track.data = 0;
    file.tracks.push_back(track);
  }
  return true;
}

}  // namespace kit
