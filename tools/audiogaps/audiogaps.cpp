// audiogaps: finds dropouts in a raw capture of the program's sound (44,100 Hz,
// 16-bit signed stereo, left first, as SDL's disk audio driver writes it).
//
//   audiogaps CAPTURE [QUIET_FILE] [--limit FRAMES] [--lead-in]
//
// A dropout is a run of frames whose two samples are both exactly zero: music that
// plays never holds digital silence for long, a starved output does. QUIET_FILE lists
// the stretches where silence is expected, one "START END [note]" a line in bytes of
// the capture (the sound switched off, a tune being restarted); silence inside them is
// not counted, and a silent run that reaches past one counts only with the part outside.
//
// With --lead-in the silence before the first sound is not counted (the program
// opens its output a moment before it plays anything); a capture that never sounds at
// all then fails.
//
// Prints the capture's length, how many silent runs were found and the longest outside
// the quiet stretches; the exit status is 1 when that is longer than FRAMES (default
// 441, 10 ms), 0 otherwise, 2 when the input cannot be read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/diagnostic.h"

namespace {

constexpr int64_t kFrameBytes = 4;
constexpr double kRate = 44100.0;

struct Span {
  int64_t first = 0;  // frames, first..end-1
  int64_t end = 0;
};

std::vector<Span> ReadQuiet(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot read the file"));
  std::vector<Span> spans;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int64_t start = 0, end = 0;
    if (!(words >> start >> end)) continue;
    if (end <= start) continue;
    spans.push_back({start / kFrameBytes, (end + kFrameBytes - 1) / kFrameBytes});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  std::vector<Span> merged;
  for (const Span& s : spans) {
    if (!merged.empty() && s.first <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, s.end);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

// The longest part of the silent run that lies outside every quiet span; its start in `at`.
int64_t LongestOutside(const Span& run, const std::vector<Span>& quiet, int64_t& at) {
  int64_t longest = 0;
  int64_t cursor = run.first;
  for (const Span& q : quiet) {
    if (q.end <= cursor) continue;
    if (q.first >= run.end) break;
    if (q.first > cursor && q.first - cursor > longest) {
      longest = q.first - cursor;
      at = cursor;
    }
    cursor = std::max(cursor, q.end);
    if (cursor >= run.end) return longest;
  }
  if (run.end - cursor > longest) {
    longest = run.end - cursor;
    at = cursor;
  }
  return longest;
}

std::string Clock(int64_t frame) {
  char text[32];
  const double seconds = static_cast<double>(frame) / kRate;
  std::snprintf(text, sizeof text, "%d:%06.3f", static_cast<int>(seconds / 60),
                seconds - 60.0 * static_cast<int>(seconds / 60));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string capturePath, quietPath;
  int64_t limit = 441;
  bool leadIn = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--limit" && i + 1 < argc) {
      limit = std::atoll(argv[++i]);
    } else if (arg == "--lead-in") {
      leadIn = true;
    } else if (capturePath.empty()) {
      capturePath = arg;
    } else if (quietPath.empty()) {
      quietPath = arg;
    } else {
      capturePath.clear();
      break;
    }
  }
  if (capturePath.empty()) {
    std::cerr << "usage: audiogaps CAPTURE [QUIET_FILE] [--limit FRAMES] [--lead-in]\n";
    return 2;
  }
  std::vector<Span> quiet;
  std::ifstream capture(capturePath, std::ios::binary);
  try {
    if (!quietPath.empty()) quiet = ReadQuiet(quietPath);
    if (!capture) throw tools::DiagnosticError(capturePath, 0, 0, tools::Cannot("cannot read the file"));
  } catch (const tools::DiagnosticError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    tools::PrintDiagnostic("audiogaps", 0, 0, e.what());
    return 2;
  }

  int64_t frame = 0, runs = 0, longest = 0, longestAt = 0, longestExcused = 0;
  int64_t runStart = -1, firstSound = -1;
  auto closeRun = [&](int64_t end) {
    if (runStart < 0) return;
    if (leadIn && runStart == 0 && firstSound >= 0) {
      runStart = -1;
      return;
    }
    const Span run{runStart, end};
    if (end - runStart > 1) ++runs;
    longestExcused = std::max(longestExcused, end - runStart);
    int64_t at = run.first;
    const int64_t outside = LongestOutside(run, quiet, at);
    if (outside > longest) {
      longest = outside;
      longestAt = at;
    }
    runStart = -1;
  };
  std::vector<int16_t> block(2 * 16384);
  while (capture) {
    capture.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    const int64_t frames = capture.gcount() / kFrameBytes;
    for (int64_t i = 0; i < frames; ++i, ++frame) {
      const bool silent = block[2 * i] == 0 && block[2 * i + 1] == 0;
      if (silent && runStart < 0) runStart = frame;
      if (!silent) {
        if (firstSound < 0) firstSound = frame;
        closeRun(frame);
      }
    }
  }
  closeRun(frame);

  std::cout << "frames " << frame << " (" << Clock(frame) << "), first sound at frame " << firstSound << "\n";
  std::cout << "silent runs " << runs << ", longest including quiet stretches " << longestExcused << " frames\n";
  std::cout << "longest silence outside quiet stretches " << longest << " frames";
  if (longest > 0) std::cout << " at " << Clock(longestAt) << " (byte " << longestAt * kFrameBytes << ")";
  std::cout << "\n";
  if (leadIn && firstSound < 0) {
    std::cout << "no sound at all\n";
    return 1;
  }
  return longest > limit ? 1 : 0;
}
