// sc68wrap [--check] REPLAY OUT NAME AUTHOR HARDWARE TITLE:PASSES...
//
// Wraps a replay (a raw 68000 binary: init at +0, exit at +4, play at +8)
// into an SC68 file: one data block shared by its tracks, track n called with
// D0 = n, HARDWARE "ym", "ste" or "amiga". With --check it writes nothing and
// fails when OUT differs from what it would write (the committed test tunes
// are kept up to date that way). REPLAY is a regular file of at most 16 MiB; OUT
// is written whole under a temporary name and renamed into place, and may not be
// REPLAY. PASSES is a whole number from 1 to 4294967295 (the file keeps it in 32
// bits).
#include <algorithm>
#include <cstdint>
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

// A pass count: a whole number of decimal digits from 1 to 4294967295, nothing more.
bool ParsePasses(const std::string& text, uint32_t& passes) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (digits.size() > 10) return false;  // more than 4294967295 whatever the digits
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
  if (value < 1 || value > UINT32_MAX) return false;
  passes = static_cast<uint32_t>(value);
  return true;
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
  for (int i = at + 5; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.rfind(':');
    const int number = i - (at + 5) + 1;
    const std::string title = arg.substr(0, colon);
    kit::Sc68Track track;
    if (colon == std::string::npos || colon + 1 == arg.size()) {
      std::fprintf(stderr, "sc68wrap: track %d (%s): no pass count (TITLE:PASSES)\n", number,
                   kit::OneLineText(title).c_str());
      return 2;
    }
    if (!ParsePasses(arg.substr(colon + 1), track.passes)) {
      std::fprintf(stderr, "sc68wrap: track %d (%s): the pass count %s is not a whole number from 1 to %u\n", number,
                   kit::OneLineText(title).c_str(), kit::OneLineText(arg.substr(colon + 1)).c_str(), UINT32_MAX);
      return 2;
    }
    track.title = title;
    track.author = argv[at + 3];
    track.composer = argv[at + 3];
    track.hardware = hardware;
    track.data = 0;
    file.tracks.push_back(track);
  }
  std::string error;
  if (!check && !kit::tools::CheckOutput(replayPath, outPath, error)) {
    std::fprintf(stderr, "sc68wrap: %s\n", error.c_str());
    return 1;
  }
  file.data.emplace_back();
  if (!kit::tools::ReadFile(replayPath, file.data[0], error)) {
    std::fprintf(stderr, "sc68wrap: %s\n", error.c_str());
    return 1;
  }
  if (file.data[0].empty()) {
    std::fprintf(stderr, "sc68wrap: %s is empty\n", kit::OneLineText(replayPath).c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = kit::WriteSc68(file);
  if (check) {
    std::vector<uint8_t> committed;
    if (!kit::tools::ReadFile(outPath, committed, error)) {
      std::fprintf(stderr, "sc68wrap: %s\n", error.c_str());
      return 1;
    }
    if (committed != bytes) {
      std::fprintf(stderr, "sc68wrap: %s is not up to date with %s\n", kit::OneLineText(outPath).c_str(),
                   kit::OneLineText(replayPath).c_str());
      return 1;
    }
    return 0;
  }
  if (!kit::tools::WriteFile(outPath, bytes, error)) {
    std::fprintf(stderr, "sc68wrap: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
