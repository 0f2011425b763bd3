#include "kit/formats/sc68_file.h"

#include <zlib.h>

#include <cstring>

namespace kit {

const char kSc68Banner[kSc68BannerSize] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";

namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A chunk's string: up to its first zero byte, never past the chunk.
std::string ChunkString(const uint8_t* payload, uint32_t size) {
  const void* zero = std::memchr(payload, 0, size);
  size_t length = zero ? static_cast<const uint8_t*>(zero) - payload : size;
  return std::string(reinterpret_cast<const char*>(payload), length);
}

bool IsGzip(const uint8_t* bytes, size_t size) { return size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

std::string ChunkName(const uint8_t* id) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(id[i]);
    name += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return name;
}

bool ParsePlain(const uint8_t* bytes, size_t size, Sc68File& file, std::string& error) {
  if (size < kSc68BannerSize || std::memcmp(bytes, kSc68Banner, kSc68BannerSize) != 0) {
    error = "not an SC68 file (no banner)";
    return false;
  }
  size_t pos = kSc68BannerSize;
  if (size - pos < 8 || std::memcmp(bytes + pos, "SC68", 4) != 0) {
    error = "no SC68 chunk after the banner";
    return false;
  }
  // The wrapping chunk's size counts from its own id to the end of the file.
  uint64_t end = pos + static_cast<uint64_t>(Le32(bytes + pos + 4));
  if (end > size) {
    error = "the SC68 chunk runs past the end of the file";
    return false;
  }
  if (end < pos + 8) {
    error = "the SC68 chunk is too short";
    return false;
  }
  pos += 8;

  file = Sc68File{};
  Sc68Track* track = nullptr;
  std::string fileAuthor;
  bool replayCarried = false;
  bool ended = false;
  while (!ended) {
    if (end - pos < 8) {
      error = "no SCEF chunk at the end";
      return false;
    }
    const uint8_t* id = bytes + pos;
    uint32_t chunkSize = Le32(bytes + pos + 4);
    if (id[0] != 'S' || id[1] != 'C') {
      error = "bad chunk id \"" + ChunkName(id) + "\"";
      return false;
    }
    if (chunkSize > end - pos - 8) {
      error = "chunk " + ChunkName(id) + " runs past the end";
      return false;
    }
    const uint8_t* payload = bytes + pos + 8;
    pos += 8 + static_cast<size_t>(chunkSize);
    auto is = [&](const char* name) { return std::memcmp(id, name, 4) == 0; };
    auto number = [&](uint32_t& value) {
      if (chunkSize < 4) {
        error = "chunk " + ChunkName(id) + " is too short for a number";
        return false;
      }
      value = Le32(payload);
      return true;
    };

    if (is("SCEF")) {
      ended = true;
    } else if (is("SCMU")) {
      if (static_cast<int>(file.tracks.size()) == kMaxTracks) {
        error = "more than 99 tracks";
        return false;
      }
      Sc68Track next;
      if (track) {  // data, replay, title and author carry over from the track before
        next.title = track->title;
        next.author = track->author;
        next.data = track->data;
        next.replay = track->replay;
      } else {
        next.title = file.name;
        next.author = fileAuthor;
      }
      file.tracks.push_back(next);
      track = &file.tracks.back();
      replayCarried = true;
    } else if (is("SCFN") && !track) {
      file.name = ChunkString(payload, chunkSize);
    } else if (is("SCDF") && !track) {
      uint32_t value;
      if (!number(value)) return false;
      file.defaultTrack = static_cast<int>(value > kMaxTracks ? 0 : value);
    } else if (is("SCAN") && !track) {
      fileAuthor = ChunkString(payload, chunkSize);
    } else if (!track) {
      // Other chunks before the first track carry nothing we use.
    } else if (is("SCMN")) {
      track->title = ChunkString(payload, chunkSize);
    } else if (is("SCAN")) {
      track->author = ChunkString(payload, chunkSize);
    } else if (is("SCCN")) {
      track->composer = ChunkString(payload, chunkSize);
    } else if (is("SCRE")) {
      track->replay = ChunkString(payload, chunkSize);
      replayCarried = false;
    } else if (is("SCD0")) {
      if (!number(track->d0)) return false;
      track->hasD0 = true;
    } else if (is("SCAT")) {
      uint32_t value;
      if (!number(value)) return false;
      track->loadAddress = value ? value : kDefaultLoadAddress;
    } else if (is("SCTI")) {
      if (!number(track->seconds)) return false;
    } else if (is("SCFR")) {
      if (!number(track->passes)) return false;
    } else if (is("SCFQ")) {
      uint32_t value;
      if (!number(value)) return false;
      track->rate = value ? value : kDefaultReplayRate;
    } else if (is("SCLP")) {
      if (!number(track->loops)) return false;
    } else if (is("SCLF")) {
      if (!number(track->loopPasses)) return false;
    } else if (is("SCTY")) {
      if (!number(track->hardware)) return false;
    } else if (is("SCFX")) {
      if (!number(track->features)) return false;
    } else if (is("SCDA")) {
      file.data.emplace_back(payload, payload + chunkSize);
      track->data = static_cast<int>(file.data.size()) - 1;
      if (replayCarried) track->replay.clear();  // new data does not need the old replay
      replayCarried = false;
    }
    // Unknown "SC.." chunks are skipped.
  }
  if (file.tracks.empty()) {
    error = "the file has no track";
    return false;
  }
  for (size_t i = 0; i < file.tracks.size(); ++i) {
    if (file.tracks[i].data < 0) {
      error = "track " + std::to_string(i + 1) + " has no data";
      return false;
    }
  }
  if (file.defaultTrack >= static_cast<int>(file.tracks.size())) file.defaultTrack = 0;
  return true;
}

}  // namespace

// A gzip file may hold several members one after the other; they unpack into
// one stream. Bytes after a member that do not start another are refused.
bool Gunzip(const uint8_t* bytes, size_t size, size_t limit, std::vector<uint8_t>& out, std::string& error) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    error = "cannot start unpacking";
    return false;
  }
  out.clear();
  uint8_t chunk[16384];
  stream.next_in = const_cast<Bytef*>(bytes);
  stream.avail_in = static_cast<uInt>(size);
  bool unpacked = false;
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - stream.avail_out;
    if (status == Z_BUF_ERROR || (status == Z_OK && produced == 0 && stream.avail_in == 0)) {
      error = "the packed file is cut short";
      break;
    }
    if (status != Z_OK && status != Z_STREAM_END) {
      error = "the packed file is damaged";
      break;
    }
    if (out.size() + produced > limit) {
      error = "the packed file unpacks to more than " + std::to_string(limit) + " bytes";
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (status != Z_STREAM_END) continue;
    if (stream.avail_in == 0) {
      unpacked = true;
      break;
    }
    if (!IsGzip(stream.next_in, stream.avail_in)) {
      error = std::to_string(stream.avail_in) + " bytes after the packed data are not another packed member";
      break;
    }
    inflateReset(&stream);  // the next member
  }
  inflateEnd(&stream);
  return unpacked;
}

bool ParseSc68(const uint8_t* bytes, size_t size, Sc68File& file, std::string& error) {
  if (!bytes) size = 0;
  if (IsGzip(bytes, size)) {
    std::vector<uint8_t> unpacked;
    if (!Gunzip(bytes, size, kMaxUnpackedSize, unpacked, error)) return false;
    if (IsGzip(unpacked.data(), unpacked.size())) {
      error = "the file is packed twice";
      return false;
    }
    return ParsePlain(unpacked.data(), unpacked.size(), file, error);
  }
  return ParsePlain(bytes, size, file, error);
}

std::string HardwareName(uint32_t bits) {
  std::string name;
  auto add = [&](const char* part) {
    if (!name.empty()) name += '+';
    name += part;
  };
  if (bits & kHardwareYm) add("YM-2149");
  if (bits & kHardwareSte) add("STE");
  if (bits & kHardwareAmiga) add("Paula");
  return name.empty() ? "none" : name;
}

std::vector<uint8_t> WriteSc68(const Sc68File& file) {
  std::vector<uint8_t> out(kSc68Banner, kSc68Banner + kSc68BannerSize);
  auto chunk = [&](const char* id, const void* payload, size_t size) {
    out.insert(out.end(), id, id + 4);
    PutLe32(out, static_cast<uint32_t>(size));
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    out.insert(out.end(), p, p + size);
  };
  auto text = [&](const char* id, const std::string& s) {
    if (!s.empty()) chunk(id, s.c_str(), s.size() + 1);
  };
  auto value = [&](const char* id, uint32_t v) {
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    chunk(id, bytes, 4);
  };
  chunk("SC68", nullptr, 0);
  text("SCFN", file.name);
  if (file.defaultTrack) value("SCDF", static_cast<uint32_t>(file.defaultTrack));
  int lastData = -1;
  for (const Sc68Track& t : file.tracks) {
    chunk("SCMU", nullptr, 0);
    text("SCMN", t.title);
    text("SCAN", t.author);
    text("SCCN", t.composer);
    text("SCRE", t.replay);
    if (t.hasD0) value("SCD0", t.d0);
    if (t.loadAddress != kDefaultLoadAddress) value("SCAT", t.loadAddress);
    if (t.seconds) value("SCTI", t.seconds);
    if (t.passes) value("SCFR", t.passes);
    if (t.rate != kDefaultReplayRate) value("SCFQ", t.rate);
    if (t.loops) value("SCLP", t.loops);
    if (t.loopPasses) value("SCLF", t.loopPasses);
    value("SCTY", t.hardware);
    if (t.features) value("SCFX", t.features);
    if (t.data >= 0 && t.data != lastData && t.data < static_cast<int>(file.data.size())) {
      chunk("SCDA", file.data[t.data].data(), file.data[t.data].size());
      lastData = t.data;
    }
  }
  chunk("SCEF", nullptr, 0);
  uint32_t wrapped = static_cast<uint32_t>(out.size() - kSc68BannerSize);
  for (int i = 0; i < 4; ++i) out[kSc68BannerSize + 4 + i] = static_cast<uint8_t>(wrapped >> (8 * i));
  return out;
}

}  // namespace kit
