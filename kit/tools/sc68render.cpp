// sc68render FILE [-o out.wav] [--seconds N] [--track N] [--rate HZ]
// sc68render --info FILE
//
// The file is an SC68 file (Amiga or Atari ST) or an SNDH file, ICE-packed or
// not. --info lists its tracks (title, author, the machine and sound hardware
// each plays on, what calls its replay, length) and renders nothing.
//
// Renders one track of an SC68 file into a 16-bit stereo WAV file, one frame
// per render call, and prints the track's title, hardware and length. It stops
// at the end of the track's final pass, or after --seconds if that is sooner.
// A render that is digital silence (every sample 0) although the replay wrote
// to the sound chip's registers is written, with a warning and exit status 3:
// the machine did not sound as the replay expected.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/api68/message_text.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;
constexpr int kExitSilent = 3;
constexpr long kMaxSeconds = 86400;

void Usage() {
  std::fprintf(stderr, "usage: sc68render FILE [-o out.wav] [--seconds N] [--track N] [--rate HZ]\n"
                       "       sc68render --info FILE\n"
                       "exit status: 0 rendered, 1 failed, 2 usage, 3 rendered but silent though the replay wrote\n"
                       "to the sound chip\n");
}

bool ParseNumber(const char* text, long low, long high, long& value) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 16-bit stereo WAV file written as the frames come; the sizes in its
// header are filled in when it is closed.
class WavWriter {
 public:
  static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;

  // Writes into a new file of this run's own beside `path` (O_CREAT | O_EXCL, so
  // nothing that exists is opened: no FIFO to wait on, no link to write through);
  // commit() renames it over `path`, discard() removes it. False with errno set.
  bool open(const std::string& path, int rate) {
    target_ = path;
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
      temporary_ = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
      const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) break;
      file_ = fdopen(fd, "wb");
      if (!file_) ::close(fd), std::remove(temporary_.c_str());
    }
    if (!file_) {
      temporary_.clear();
      return false;
    }
    rate_ = rate;
    return writeHeader();
  }
  // False when the file cannot take more. Frames gather in a block that is
  // written whole when full.
  bool add(const int16_t* frame) {
    if (dataBytes_ + 4 > kMaxDataBytes) return false;
    uint8_t* bytes = block_ + blockUsed_;
    for (int i = 0; i < 2; ++i) {  // little-endian whatever the host
      bytes[2 * i] = static_cast<uint8_t>(frame[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(frame[i]) >> 8);
    }
    blockUsed_ += 4;
    dataBytes_ += 4;
    if (blockUsed_ == sizeof block_) writeBlock();
    return ok_;
  }
  // Finishes the header and puts the file in place; on failure (errno set) nothing of
  // it is left.
  bool commit() {
    if (!file_) return false;
    writeBlock();
    if (ok_ && !(std::fseek(file_, 0, SEEK_SET) == 0 && writeHeader() && std::fflush(file_) == 0 &&
                 fsync(fileno(file_)) == 0))
      failed();
    if (std::fclose(file_) != 0 && ok_) failed();
    file_ = nullptr;
    if (ok_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) failed();
    if (!ok_) {
      std::remove(temporary_.c_str());
      errno = error_;
    }
    return ok_;
  }
  void discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
  }
  uint32_t frames() const { return dataBytes_ / 4; }

 private:
  bool writeHeader() {
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLe(header, 36 + dataBytes_, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);  // PCM
    PutLe(header, 2, 2);  // stereo
    PutLe(header, static_cast<uint32_t>(rate_), 4);
    PutLe(header, static_cast<uint32_t>(rate_) * 4, 4);
    PutLe(header, 4, 2);
    PutLe(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLe(header, dataBytes_, 4);
    if (ok_ && std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed();
    return ok_;
  }

  void writeBlock() {
    if (ok_ && blockUsed_ && std::fwrite(block_, 1, blockUsed_, file_) != blockUsed_) failed();
    blockUsed_ = 0;
  }

  FILE* file_ = nullptr;
  uint8_t block_[1 << 16];  // frames not yet written, whole frames
  size_t blockUsed_ = 0;
  std::string target_, temporary_;
  int rate_ = 0;
  uint32_t dataBytes_ = 0;
  bool ok_ = true;
  int error_ = 0;  // the reason of the first failure

  void failed() {
    if (ok_) error_ = errno ? errno : EIO;
    ok_ = false;
  }
};

std::string DefaultOutput(const std::string& input) {
  std::string name = input.substr(input.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".wav";
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  long seconds = -1, track = 0, rate = 44100;
  bool listOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (arg == "--info") {
      listOnly = true;
    } else if (arg == "-o") {
      if (!value) return Usage(), kExitUsage;
      output = value;
      ++i;
    } else if (arg == "--seconds") {
      if (!ParseNumber(value, 1, kMaxSeconds, seconds)) {
        std::fprintf(stderr, "sc68render: --seconds wants a whole number from 1 to %ld\n", kMaxSeconds);
        return kExitUsage;
      }
      ++i;
    } else if (arg == "--track") {
      if (!ParseNumber(value, 1, 99, track)) {
        std::fprintf(stderr, "sc68render: --track wants a track number from 1 to 99\n");
        return kExitUsage;
      }
      ++i;
    } else if (arg == "--rate") {
      if (!ParseNumber(value, 6000, 96000, rate)) {
        std::fprintf(stderr, "sc68render: --rate wants a sampling rate from 6000 to 96000 Hz\n");
        return kExitUsage;
      }
      ++i;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "sc68render: unknown option %s\n", arg.c_str());
      Usage();
      return kExitUsage;
    } else if (input.empty()) {
      input = arg;
    } else {
      std::fprintf(stderr, "sc68render: one input file only (%s and %s)\n", input.c_str(), arg.c_str());
      return kExitUsage;
    }
  }
  if (input.empty()) {
    Usage();
    return kExitUsage;
  }
  if (output.empty()) output = DefaultOutput(input);
  // The output is a regular file or is not there yet (a link to a regular file counts;
  // it is replaced by the new file): a FIFO or a device is refused, not waited on.
  struct stat existing;
  if (stat(output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    std::fprintf(stderr, "sc68render: cannot write %s: not a regular file\n", kit::OneLineText(output).c_str());
    return kExitFailed;
  }

  api68_init_t init{};
  init.sampling_rate = static_cast<unsigned int>(rate);
  init.alloc = [](unsigned int size) { return std::malloc(size); };
  init.free = std::free;
  api68_t* kit = api68_init(&init);
  if (!kit) {
    std::fprintf(stderr, "sc68render: cannot start the kit: %s\n", api68_error(nullptr));
    return kExitFailed;
  }
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "sc68render: %s: %s\n", kit::OneLineText(what).c_str(), api68_error(kit));
    api68_shutdown(kit);
    return kExitFailed;
  };
  if (api68_load_file(kit, input.c_str()) != 0) return fail(input);
  api68_music_info_t info;
  if (listOnly) {
    if (api68_music_info(kit, &info, 1) != 0) return fail(input);
    const int tracks = info.tracks;
    for (int t = 1; t <= tracks; ++t) {
      if (api68_music_info(kit, &info, t) != 0) return fail(input);
      std::printf("track %d: %s", t, *info.title ? info.title : "(untitled)");
      if (*info.author) std::printf(" by %s", info.author);
      std::printf(" | %s: %s | ", info.machine, info.sound);
      if (*info.timer) std::printf("%s | ", info.timer);
      if (info.passes)
        std::printf("%u:%02u.%03u (%u passes at %u Hz)\n", info.time_ms / 60000, info.time_ms / 1000 % 60,
                    info.time_ms % 1000, info.passes, info.rate);
      else
        std::printf("endless (%u Hz)\n", info.rate);
    }
    api68_shutdown(kit);
    return 0;
  }
  if (track && api68_play(kit, static_cast<int>(track)) != 0) return fail("track " + std::to_string(track));
  if (api68_music_info(kit, &info, track ? static_cast<int>(track) : 0) != 0) return fail(input);
  std::printf("track %d of %d: %s\n", info.track, info.tracks, info.title);
  if (*info.author) std::printf("author: %s\n", info.author);
  if (*info.composer) std::printf("composer: %s\n", info.composer);
  std::printf("hardware: %s\n", info.hardware);
  if (info.passes)
    std::printf("length: %u:%02u.%03u (%u passes at %u Hz)\n", info.time_ms / 60000, info.time_ms / 1000 % 60,
                info.time_ms % 1000, info.passes, info.rate);
  else
    std::printf("length: endless (%u Hz)\n", info.rate);

  // A track that never ends stops after ten minutes unless told otherwise.
  long limit = (seconds > 0 ? seconds : (info.passes ? kMaxSeconds : 600)) * init.sampling_rate;
  WavWriter wav;
  auto cannotWrite = [&output](int code) {
    std::fprintf(stderr, "sc68render: cannot write %s: %s\n", kit::OneLineText(output).c_str(), std::strerror(code));
    return kExitFailed;
  };
  if (!wav.open(output, static_cast<int>(init.sampling_rate))) {
    const int code = errno;
    wav.discard();
    api68_shutdown(kit);
    return cannotWrite(code);
  }
  int16_t frame[2];
  bool started = false;
  bool silent = true;             // every sample so far 0
  unsigned long soundWrites = 0;  // by the track's replay, up to its last frame
  for (long n = 0; n < limit; ++n) {
    int flags = api68_process(kit, frame, 1);
    if (flags == API68_ERROR) {
      wav.discard();  // a render that failed leaves no file behind
      return fail("render");
    }
    if ((flags & API68_CHANGE_BIT) && started) break;  // the track ended
    if (flags & API68_IDLE_BIT) break;
    started = true;
    silent = silent && frame[0] == 0 && frame[1] == 0;
    soundWrites = api68_sound_writes(kit);
    if (!wav.add(frame)) break;
  }
  api68_shutdown(kit);
  if (!wav.commit()) return cannotWrite(errno);
  std::printf("wrote %s: %.2f s at %u Hz\n", output.c_str(), static_cast<double>(wav.frames()) / init.sampling_rate,
              init.sampling_rate);
  if (silent && soundWrites > 0 && wav.frames() > 0) {
    std::fprintf(stderr,
                 "sc68render: warning: %s is digital silence, though the replay wrote to the sound chip %lu times\n",
                 kit::OneLineText(output).c_str(), soundWrites);
    return kExitSilent;
  }
  return 0;
}
