#include "kit/st/sndh_file.h"

#include <algorithm>
#include <cstring>


namespace kit {
namespace {

constexpr size_t kHeaderLimit = 4096;  // the tags end within this many bytes

bool At(const uint8_t* bytes, size_t size, size_t at, const char* text) {
  size_t n = std::strlen(text);
  return at + n <= size && std::memcmp(bytes + at, text, n) == 0;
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

int Digits(const uint8_t* bytes, size_t end, size_t at, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (at + i >= end || bytes[at + i] < '0' || bytes[at + i] > '9') return -1;
    value = value * 10 + (bytes[at + i] - '0');
  }
  return value;
}

}  // namespace

bool LooksLikeSndh(const uint8_t* bytes, size_t size) {
  return At(bytes, size, 12, "SNDH") || IcePacked(bytes, size);
}

bool ParseSndh(const uint8_t* bytes, size_t size, Sc68File& file, SndhInfo& info, std::string& error) {
  std::vector<uint8_t> data;
  if (IcePacked(bytes, size)) {
    if (!IceDepack(bytes, size, kSndhMaxUnpacked, data, error)) return false;
  } else {
    data.assign(bytes, bytes + size);
  }
  if (!At(data.data(), data.size(), 12, "SNDH")) {
    error = "no SNDH header";
    return false;
  }
  info = SndhInfo{};
  const uint8_t* b = data.data();
  const size_t end = std::min(data.size(), kHeaderLimit);
  size_t at = 16;
  bool closed = false;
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
      while (at < end && b[at] == 0) ++at;
    } else if (At(b, end, at, "!#SN")) {
      at += 4;
      at += 2 * static_cast<size_t>(info.tunes);  // the name table's offsets
    } else if (At(b, end, at, "!#")) {
      int tune = Digits(b, end, at + 2, 2);
      if (tune < 0) tune = Digits(b, end, at + 2, 1);
      if (tune >= 1) info.defaultTune = tune;
      at += 2;
      Text(b, end, at);
    } else if ((b[at] == 'T' && b[at + 1] >= 'A' && b[at + 1] <= 'D' && b[at + 2] >= '0' && b[at + 2] <= '9') ||
               At(b, end, at, "!V")) {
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
      at += 4;
      for (int t = 0; t < info.tunes && at + 2 <= end; ++t, at += 2) info.seconds.push_back(static_cast<uint16_t>(b[at] << 8 | b[at + 1]));
    } else {
      ++at;  // padding, or a tag this reader does not know
    }
  }
  if (!closed) {
    error = "the SNDH header does not end with HDNS";
    return false;
  }
  if (info.defaultTune > info.tunes) info.defaultTune = 1;
  file = Sc68File{};
  file.name = info.title;
  file.defaultTrack = info.defaultTune - 1;
  file.data.push_back(std::move(data));
  for (int t = 1; t <= info.tunes; ++t) {
    Sc68Track track;
    track.title = info.title;
    track.author = info.composer;
    track.composer = info.composer;
    track.hasD0 = true;
    track.d0 = static_cast<uint32_t>(t);
    track.loadAddress = kSndhLoadAddress;
    track.rate = info.rate;
    track.timer = info.timer;
    track.hardware = kHardwareYm | kHardwareSte;  // SNDH replays were written for the ST and STE: the STE plays both
    if (static_cast<size_t>(t) <= info.seconds.size()) track.seconds = info.seconds[static_cast<size_t>(t) - 1];
    track.data = 0;
    file.tracks.push_back(track);
  }
  return true;
}

}  // namespace kit
