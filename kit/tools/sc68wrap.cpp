// sc68wrap [--check] REPLAY OUT NAME AUTHOR HARDWARE TITLE:PASSES...
//
// Wraps a replay (a raw 68000 binary: init at +0, exit at +4, play at +8)
// into an SC68 file: one data block shared by its tracks, track n called with
// D0 = n, HARDWARE "ym", "ste" or "amiga". With --check it writes nothing and
// fails when OUT differs from what it would write (the committed test tunes
// are kept up to date that way).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/sc68_file.h"
#include "kit/tools/file_bytes.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: sc68wrap [--check] REPLAY OUT NAME AUTHOR ym|ste|amiga TITLE:PASSES...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  bool check = at < argc && std::strcmp(argv[at], "--check") == 0;
  if (check) ++at;
  if (argc - at < 6) return Usage();
  const char* replayPath = argv[at];
  const char* outPath = argv[at + 1];
  uint32_t hardware = 0;
  std::string kind = argv[at + 4];
  if (kind == "ym") {
    hardware = kit::kHardwareYm;
  } else if (kind == "ste") {
    hardware = kit::kHardwareSte;
  } else if (kind == "amiga") {
    hardware = kit::kHardwareAmiga;
  } else {
    return Usage();
  }
  kit::Sc68File file;
  file.name = argv[at + 2];
  file.data.emplace_back();
  if (!kit::tools::ReadFile(replayPath, file.data[0])) {
    std::fprintf(stderr, "sc68wrap: %s\n", kit::tools::CannotMessage("read", replayPath).c_str());
    return 1;
  }
  if (file.data[0].empty()) {
    std::fprintf(stderr, "sc68wrap: %s is empty\n", kit::OneLineText(replayPath).c_str());
    return 1;
  }
  for (int i = at + 5; i < argc; ++i) {
    const std::string arg = argv[i];
    size_t colon = arg.rfind(':');
    char* end = nullptr;
    long passes = colon == std::string::npos ? 0 : std::strtol(arg.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || *end != '\0' || passes <= 0) return Usage();
    kit::Sc68Track track;
    track.title = arg.substr(0, colon);
    track.author = argv[at + 3];
    track.composer = argv[at + 3];
    track.passes = static_cast<uint32_t>(passes);
    track.hardware = hardware;
    track.data = 0;
    file.tracks.push_back(track);
  }
  std::vector<uint8_t> bytes = kit::WriteSc68(file);
  if (check) {
    std::vector<uint8_t> committed;
    if (!kit::tools::ReadFile(outPath, committed) || committed != bytes) {
      std::fprintf(stderr, "sc68wrap: %s is not up to date with %s\n", outPath, replayPath);
      return 1;
    }
    return 0;
  }
  if (!kit::tools::WriteFile(outPath, bytes)) {
    std::fprintf(stderr, "sc68wrap: %s\n", kit::tools::CannotMessage("write", outPath).c_str());
    return 1;
  }
  return 0;
}
