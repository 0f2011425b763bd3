// veldrune_xm_render OUT.wav TUNE SECONDS
// Renders the reader's tune TUNE (1..4) from its start with libxmp, set up as the XM
// player sets it up, as a 16-bit stereo WAV file: the reference that a capture of
// the program's output is held against.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "music/tune_table.h"
#include "tests/unit/xm_offline.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: veldrune_xm_render OUT.wav TUNE SECONDS\n");
    return 2;
  }
  const int32_t tune = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  if (tune < 1 || tune > kTuneCount || seconds <= 0) {
    std::fprintf(stderr, "veldrune_xm_render: no tune %s or no length %s\n", argv[2], argv[3]);
    return 2;
  }
  SetTuneTitles();
  SetTuneByteCounts();
  const int32_t frames = int32_t(seconds * kAudioRate);
  const std::vector<int16_t> samples = RenderWithLibxmp(tuneTable.module[tune], tuneTable.byteCount[tune], frames);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "veldrune_xm_render: cannot write %s\n", argv[1]);
    return 1;
  }
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  auto put32 = [out](uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), out); };
  auto put16 = [out](uint32_t v) { for (int i = 0; i < 2; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), out); };
  std::fputs("RIFF", out);
  put32(36 + dataBytes);
  std::fputs("WAVEfmt ", out);
  put32(16);
  put16(1);
  put16(kAudioChannels);
  put32(kAudioRate);
  put32(kAudioRate * 4);
  put16(4);
  put16(16);
  std::fputs("data", out);
  put32(dataBytes);
  for (int16_t s : samples) put16(uint16_t(s));
  return std::fclose(out) == 0 ? 0 : 1;
}
