// xmcompose: turns a song text into an XM module.
//   xmcompose SONG OUT.xm            writes the module
//   xmcompose --check SONG MODULE... exit 1 when a MODULE differs from its fresh output
//   xmcompose --wav SONG OUT.wav S   renders S seconds of the fresh module with libxmp
//   xmcompose --find-in CAPTURE MODULE FROM
//                                    exit 0 when the raw capture (44.1 kHz 16-bit stereo)
//                                    holds the module's opening after byte FROM, played
//                                    from its first sample after a silence
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "music/synth/song.h"

#include "tools/common/diagnostic.h"

namespace {

std::vector<uint8_t> Compose(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot read the file"));
  std::stringstream text;
  text << in.rdbuf();
  Song song;
  try {
    song = ParseSong(text.str(), path);
  } catch (const SongFault& fault) {
    throw tools::DiagnosticError(fault.file, fault.line, 0, fault.what());
  }
  for (Instrument& inst : song.instruments) Synthesise(inst);
  return WriteXm(song);
}

std::vector<int16_t> Render(const std::vector<uint8_t>& module, int32_t frames) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2, 0);
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())) != 0)
    throw std::runtime_error("libxmp does not load the module");
  xmp_start_player(context, 44100, 0);
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  xmp_play_buffer(context, pcm.data(), static_cast<int>(pcm.size() * 2), 0);
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return pcm;
}

void Put32(std::ofstream& out, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void WriteWav(const std::vector<uint8_t>& module, const char* path, double seconds) {
  uint32_t frames = static_cast<uint32_t>(seconds * 44100);
  std::vector<int16_t> pcm = Render(module, static_cast<int32_t>(frames));
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  Put32(out, 36 + frames * 4);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put32(out, 1 | (2 << 16));
  Put32(out, 44100);
  Put32(out, 44100 * 4);
  Put32(out, 4 | (16 << 16));
  out.write("data", 4);
  Put32(out, frames * 4);
  out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot read the file"));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks for the module's first two seconds in a capture of the audio device: at
// the end of every silence of at least 20 ms after `from`, the best match within
// a few samples. Prints what it found; true for a correlation of 0.99 or more.
bool FindInCapture(const char* capturePath, const char* modulePath, int64_t fromByte) {
  std::vector<uint8_t> raw = ReadAll(capturePath);
  std::vector<int16_t> capture(raw.size() / 2);
  for (size_t i = 0; i < capture.size(); ++i) capture[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  constexpr int32_t kFrames = 2 * 44100;
  std::vector<int16_t> opening = Render(ReadAll(modulePath), kFrames);
  size_t frames = capture.size() / 2;
  size_t start = static_cast<size_t>(std::max<int64_t>(fromByte, 0) / 4);
  double best = 0.0;
  size_t bestAt = 0;
  size_t silent = 0;
  for (size_t f = start; f + kFrames <= frames; ++f) {
    bool quiet = capture[2 * f] == 0 && capture[2 * f + 1] == 0;
    if (quiet) {
      ++silent;
      continue;
    }
    if (silent >= 882) {
      for (size_t at = f > 64 ? f - 64 : 0; at <= f + 64 && at + kFrames <= frames; ++at) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < opening.size(); ++i) {
          double x = capture[2 * at + i], y = opening[i];
          ab += x * y;
          aa += x * x;
          bb += y * y;
        }
        double c = ab / std::sqrt(aa * bb + 1e-9);
        if (c > best) {
          best = c;
          bestAt = at;
        }
      }
    }
    silent = 0;
  }
  std::printf("best correlation %.4f at %.3f s of %.3f s captured\n", best, bestAt / 44100.0, frames / 44100.0);
  return best >= 0.99;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--check" && argc >= 4 && argc % 2 == 0) {
      int32_t status = 0;
      for (int32_t i = 2; i < argc; i += 2) {
        std::vector<uint8_t> fresh = Compose(argv[i]);
        std::ifstream in(argv[i + 1], std::ios::binary);
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (stored != fresh) {
          std::cerr << argv[i + 1] << " differs from the output for " << argv[i] << "\n";
          status = 1;
        }
      }
      return status;
    }
    if (mode == "--find-in" && argc == 5) {
      return FindInCapture(argv[2], argv[3], std::stoll(argv[4])) ? 0 : 1;
    }
    if (mode == "--wav" && argc == 5) {
      WriteWav(Compose(argv[2]), argv[3], std::stod(argv[4]));
      return 0;
    }
    if (argc == 3 && mode.rfind("--", 0) != 0) {
      std::vector<uint8_t> module = Compose(argv[1]);
      std::ofstream out(argv[2], std::ios::binary);
      out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
      return out ? 0 : 1;
    }
    std::cerr << "usage: xmcompose SONG OUT.xm | --check SONG MODULE... | --wav SONG OUT.wav SECONDS | "
                 "--find-in CAPTURE MODULE FROM\n";
    return 2;
  } catch (const tools::DiagnosticError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    tools::PrintDiagnostic("xmcompose", 0, 0, e.what());
    return 1;
  }
}
