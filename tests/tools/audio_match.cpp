// veldrune_audio_match CAPTURE.raw REFERENCE.wav MIN_SECONDS [FROM_BYTE]
// Holds a capture of the program's audio device (44,100 Hz, 16-bit stereo, raw)
// against a reference render (a 16-bit stereo WAV file): the capture must be silent
// until the reference's first sound, then equal it sample for sample for at least
// MIN_SECONDS. Prints how long the two agree. With FROM_BYTE the capture is taken from
// the end of the first silence of at least 40 ms after that byte (the gap between two
// tunes).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "audio_match: cannot read %s\n", path);
    std::exit(2);
  }
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> Samples(const uint8_t* data, size_t bytes) {
  std::vector<int16_t> samples(bytes / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(data[2 * i] | (data[2 * i + 1] << 8));
  return samples;
}

// The samples of a WAV file's "data" chunk (16-bit stereo expected).
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    std::fprintf(stderr, "audio_match: the reference is no WAV file\n");
    std::exit(2);
  }
  size_t at = 12;
  while (at + 8 <= file.size()) {
    const uint32_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (uint32_t(file[at + 7]) << 24);
    if (std::memcmp(file.data() + at, "data", 4) == 0) {
      const size_t bytes = std::min<size_t>(size, file.size() - at - 8);
      return Samples(file.data() + at + 8, bytes);
    }
    at += 8 + size + (size & 1);
  }
  std::fprintf(stderr, "audio_match: the reference has no data chunk\n");
  std::exit(2);
}

size_t FirstSound(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) return i & ~size_t(1);
  return samples.size();
}

// The frame that ends the first run of at least `frames` silent frames from frame
// `from` on; the capture's length in frames when there is none.
size_t AfterSilence(const std::vector<int16_t>& samples, size_t from, size_t frames) {
  size_t quiet = 0;
  for (size_t f = from; f < samples.size() / 2; ++f) {
    if (samples[2 * f] == 0 && samples[2 * f + 1] == 0) {
      ++quiet;
    } else {
      if (quiet >= frames) return f;
      quiet = 0;
    }
  }
  return samples.size() / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: veldrune_audio_match CAPTURE.raw REFERENCE.wav MIN_SECONDS [FROM_BYTE]\n");
    return 2;
  }
  const std::vector<uint8_t> raw = ReadAll(argv[1]);
  std::vector<int16_t> capture = Samples(raw.data(), raw.size());
  if (argc == 5) {
    const size_t from = std::min<size_t>(std::strtoull(argv[4], nullptr, 10) / 4, capture.size() / 2);
    const size_t gapEnd = AfterSilence(capture, from, 1764);
    if (gapEnd == capture.size() / 2) {
      std::printf("no silence of 40 ms after byte %s\n", argv[4]);
      return 1;
    }
    capture.erase(capture.begin(), capture.begin() + 2 * gapEnd);
  }
  const std::vector<int16_t> reference = WavSamples(ReadAll(argv[2]));
  const double minSeconds = std::atof(argv[3]);

  const size_t captureStart = FirstSound(capture);
  const size_t referenceStart = FirstSound(reference);
  if (captureStart == capture.size()) {
    std::printf("the capture is silent\n");
    return 1;
  }
  size_t matched = 0;
  while (captureStart + matched < capture.size() && referenceStart + matched < reference.size() &&
         capture[captureStart + matched] == reference[referenceStart + matched])
    ++matched;
  const double seconds = double(matched / 2) / 44100.0;
  std::printf("the capture equals the reference for %.3f s (from capture frame %zu, reference frame %zu)\n",
              seconds, captureStart / 2, referenceStart / 2);
  return seconds >= minSeconds ? 0 : 1;
}
