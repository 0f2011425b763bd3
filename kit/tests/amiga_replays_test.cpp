// Real Amiga music through a real replay: the ProTracker modules in the test
// data's amiga/ folder, each wrapped with a published 68000 replay that
// leaves the master DMA bit to the system, played by the kit and compared
// with openmpt123's A500 render of the module, made here at test time.
// Skipped without the test data (VELDRUNE_TESTDATA) or without openmpt123.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "kit/machines/amiga/amiga_machine.h"
#include "kit/formats/sc68_file.h"
#include "kit_test_support.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 30;
constexpr int kHop = kRate / 20;  // 50 ms: one pitch reading
constexpr int kWindow = 4096;

std::string DataDir() { return std::string(KIT_TESTDATA_DIR) + "/amiga"; }

bool HaveData() { return access((DataDir() + "/catmouse.sc68").c_str(), R_OK) == 0; }

// A ProTracker module (31 samples, four channels) with every channel's notes
// but `keep`'s taken out (their effects stay, so the timing does): only that
// channel sounds. The module starts at `at` in `bytes`.
void KeepOneChannel(std::vector<uint8_t>& bytes, size_t at, int keep) {
  constexpr size_t kOrders = 952, kPatterns = 1084, kPatternBytes = 64 * 4 * 4;
  int patterns = 0;
  for (size_t i = 0; i < 128; ++i) patterns = std::max<int>(patterns, bytes[at + kOrders + i] + 1);
  for (size_t cell = 0; cell < static_cast<size_t>(patterns) * kPatternBytes / 4; ++cell) {
    if (static_cast<int>(cell % 4) == keep) continue;
    uint8_t* note = &bytes[at + kPatterns + 4 * cell];
    if (note + 4 > bytes.data() + bytes.size()) return;
    note[0] = 0;     // sample (high bits) and period
    note[1] = 0;
    note[2] &= 0x0F; // sample (low bits) out, the effect's command stays
  }
}

// Track 1 of the wrap on the Amiga machine, with hard panning, `seconds`
// long; with `keep` set, only that channel of the module sounds.
std::vector<int16_t> RenderOurs(const std::string& name, int seconds, int keep = -1) {
  const std::vector<uint8_t> bytes = kit_test::ReadBytes(DataDir() + "/" + name + ".sc68");
  kit::Sc68File file;
  std::string error;
  if (!kit::ParseSc68(bytes.data(), bytes.size(), file, error) || file.tracks.empty()) {
    ADD_FAILURE() << name << ": " << error;
    return {};
  }
  const kit::Sc68Track& t = file.tracks[0];
  if (keep >= 0) {  // the module sits in the replay's data as it is in the .mod
    const std::vector<uint8_t> module = kit_test::ReadBytes(DataDir() + "/" + name + ".mod");
    std::vector<uint8_t>& data = file.data[t.data];
    auto at = std::search(data.begin(), data.end(), module.begin(), module.begin() + 1084);
    if (module.size() < 1084 || at == data.end()) {
      ADD_FAILURE() << name << ": the module is not in the wrap's data";
      return {};
    }
    KeepOneChannel(data, static_cast<size_t>(at - data.begin()), keep);
  }
  kit::AmigaMachine machine(kRate);
  machine.setBlend(0);
  kit::AmigaMachine::Track track;
  track.data = file.data[t.data].data();
  track.size = file.data[t.data].size();
  track.loadAddress = t.loadAddress;
  track.d0 = t.hasD0 ? t.d0 : 1;
  track.rate = t.rate;
  std::vector<int16_t> out;
  if (!machine.start(track, error)) {
    ADD_FAILURE() << name << ": " << error;
    return {};
  }
  while (out.size() < 2u * kRate * seconds) {
    if (!machine.runPass(error)) {
      ADD_FAILURE() << name << ": " << error;
      break;
    }
    out.insert(out.end(), machine.frames(), machine.frames() + 2 * machine.frameCount());
  }
  return out;
}

bool HaveOpenmpt() { return std::system("openmpt123 --version >/dev/null 2>&1") == 0; }

// openmpt123's render of the module in its A500 mode, hard panned, as the
// test data's README gives it (it writes FILE.wav beside FILE, so the module
// is copied to a scratch folder first).
std::vector<int16_t> RenderReference(const std::string& name, int seconds, int keep = -1) {
  kit_test::ScratchDir scratch;
  const std::string module = scratch.file(name + ".mod");
  std::vector<uint8_t> bytes = kit_test::ReadBytes(DataDir() + "/" + name + ".mod");
  if (keep >= 0) KeepOneChannel(bytes, 0, keep);
  kit_test::WriteText(module, std::string(bytes.begin(), bytes.end()));
  const std::string command =
      "openmpt123 --render --samplerate 44100 --stereo 200 --ramping 0 --no-float --dither 0 --repeat -1 --end-time " +
      std::to_string(seconds) +
      " --ctl render.resampler.emulate_amiga=1 --ctl render.resampler.emulate_amiga_type=a500 '" + module +
      "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "openmpt123 failed on " << name;
    return {};
  }
  const std::vector<uint8_t> wav = kit_test::ReadBytes(module + ".wav");
  // The samples follow the "data" chunk's header.
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<uint32_t>(wav[at + 7]) << 24;
    if (std::equal(wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                   "data")) {
      std::vector<int16_t> out(std::min<size_t>(size, wav.size() - at - 8) / 2);
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(wav[at + 8 + 2 * i] | wav[at + 9 + 2 * i] << 8);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  ADD_FAILURE() << "no samples in openmpt123's render of " << name;
  return {};
}

// One side of interleaved stereo frames as doubles.
std::vector<double> Side(const std::vector<int16_t>& frames, int side) {
  std::vector<double> out(frames.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = frames[2 * i + side];
  return out;
}

double RmsDb(const std::vector<double>& x, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < x.size(); ++i) sum += x[i] * x[i];
  return 10 * std::log10(sum / static_cast<double>(std::max<size_t>(count, 1)) + 1e-9);
}

// How many frames later `ours` plays what `reference` plays: the lag, within
// a second, that best lines up the two loudness envelopes (1 ms steps).
int Lag(const std::vector<double>& ours, const std::vector<double>& reference) {
  constexpr int kStep = kRate / 1000;
  auto envelope = [&](const std::vector<double>& x) {
    std::vector<double> e(x.size() / kStep);
    for (size_t i = 0; i < e.size(); ++i)
      for (int k = 0; k < kStep; ++k) e[i] += std::abs(x[i * kStep + k]);
    return e;
  };
  const std::vector<double> a = envelope(ours), b = envelope(reference);
  int best = 0;
  double bestScore = -1;
  for (int lag = -1000; lag <= 1000; ++lag) {
    double score = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const long j = static_cast<long>(i) + lag;
      if (j >= 0 && j < static_cast<long>(a.size())) score += a[j] * b[i];
    }
    if (score > bestScore) bestScore = score, best = lag;
  }
  return best * kStep;
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The strongest spectral peak between `low` and `high` Hz of the window
// centred on frame `centre` (Hann window, the peak placed between bins by a
// parabola through the log magnitudes); 0 when the window is silent.
double Peak(const std::vector<double>& x, long centre, double low, double high, int window = kWindow) {
  std::vector<std::complex<double>> a(window);
  double energy = 0;
  for (int i = 0; i < window; ++i) {
    const long at = centre - window / 2 + i;
    const double v = (at >= 0 && at < static_cast<long>(x.size())) ? x[at] : 0;
    a[i] = v * (0.5 - 0.5 * std::cos(2 * M_PI * i / window));
    energy += v * v;
  }
  if (energy / window < 30 * 30) return 0;  // under -61 dBFS
  Fft(a);
  const int first = static_cast<int>(low * window / kRate), last = static_cast<int>(high * window / kRate);
  int best = first;
  for (int k = first; k <= last; ++k)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  const double l = std::log(std::abs(a[best - 1]) + 1e-9), m = std::log(std::abs(a[best]) + 1e-9),
               r = std::log(std::abs(a[best + 1]) + 1e-9);
  const double shift = (l - 2 * m + r) != 0 ? 0.5 * (l - r) / (l - 2 * m + r) : 0;
  return (best + shift) * kRate / window;
}

double Cents(double f, double g) { return 1200 * std::log2(f / g); }

// The magnitude spectrum of `length` frames from `from` (Hann window, padded
// to 8,192 for finer bins), on a grid of 2-cent steps from 150 Hz.
constexpr int kPadded = 8192;
constexpr double kGridStart = 150, kGridCents = 2;
std::vector<double> LogSpectrum(const std::vector<double>& x, long from, int length, double top) {
  std::vector<std::complex<double>> a(kPadded);
  for (int i = 0; i < length; ++i) {
    const long at = from + i;
    const double v = (at >= 0 && at < static_cast<long>(x.size())) ? x[at] : 0;
    a[i] = v * (0.5 - 0.5 * std::cos(2 * M_PI * i / length));
  }
  Fft(a);
  std::vector<double> grid;
  for (double f = kGridStart; f < top; f *= std::exp2(kGridCents / 1200)) {
    const double bin = f * kPadded / kRate;
    const int k = static_cast<int>(bin);
    const double t = bin - k;
    grid.push_back(std::log1p((1 - t) * std::abs(a[k]) + t * std::abs(a[k + 1])));
  }
  return grid;
}

// How many cents higher ours plays than the reference in a window: the
// shift of ours' log-frequency spectrum that best matches the reference's
// (every partial of every note sounding moves together), within +-300.
double PitchShift(const std::vector<double>& ours, long oursFrom, const std::vector<double>& reference,
                  long referenceFrom, int length) {
  const std::vector<double> a = LogSpectrum(ours, oursFrom, length, 12000), b = LogSpectrum(reference, referenceFrom, length, 12000);
  constexpr int kReach = static_cast<int>(300 / kGridCents);
  int best = 0;
  double bestScore = -1e300;
  for (int shift = -kReach; shift <= kReach; ++shift) {
    double score = 0, na = 0, nb = 0;
    for (int i = kReach; i + kReach < static_cast<int>(b.size()); ++i) {
      score += a[i + shift] * b[i];
      na += a[i + shift] * a[i + shift];
      nb += b[i] * b[i];
    }
    score /= std::sqrt(na * nb) + 1e-12;
    if (score > bestScore) bestScore = score, best = shift;
  }
  return best * kGridCents;
}

// Per 50 ms, per side: the share of readings where both sound and the
// strongest peaks agree within a quarter tone.
double PitchAgreement(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int lag) {
  int both = 0, agree = 0;
  for (int side = 0; side < 2; ++side) {
    const std::vector<double> a = Side(ours, side), b = Side(reference, side);
    for (long at = kWindow; at + kWindow < static_cast<long>(b.size()) && at + lag + kWindow < static_cast<long>(a.size());
         at += kHop) {
      const double p = Peak(a, at + lag, 60, 8000), q = Peak(b, at, 60, 8000);
      if (p == 0 || q == 0) continue;
      ++both;
      if (std::abs(Cents(p, q)) < 50) ++agree;
    }
  }
  return both ? static_cast<double>(agree) / both : 0;
}

struct Wrap {
  const char* name;
  double minAgreement;  // as measured, less a margin
};

class AmigaReplays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveData()) GTEST_SKIP() << "no Amiga replays in " << DataDir() << " (VELDRUNE_TESTDATA)";
  }
};

// Every wrap sounds: the replays never switch on DMAEN themselves, and the
// system leaves it on.
TEST_F(AmigaReplays, EveryWrapSounds) {
  for (const char* name : {"catmouse", "bluedamage", "alf", "mindtrap"}) {
    SCOPED_TRACE(name);
    const std::vector<int16_t> ours = RenderOurs(name, 10);
    ASSERT_EQ(ours.size(), 2u * kRate * 10);
    for (int side = 0; side < 2; ++side) {
      const std::vector<double> x = Side(ours, side);
      EXPECT_GT(RmsDb(x, 0, x.size()), 60.0) << "side " << side << " is near silent (0 dB is one step)";
    }
  }
}

// The two highest notes, where the module plays them, at the reference's
// pitch: B-3 (period 113) in the second channel of catmouse (the right side),
// A#-3 (120) in the fourth of bluedamage (the left), each rendered with only
// that channel sounding. In a window at each note, ours is within 15 cents
// of the reference (the spectra's best-matching shift; B-3 comes out 2 to 6
// cents flat, the DMA's one word a line; a clamp to period 124 put the two
// notes 161 and 57 cents flat).
TEST_F(AmigaReplays, TheHighestNotesSoundAtTheirPitch) {
  if (!HaveOpenmpt()) GTEST_SKIP() << "openmpt123 is not installed (scripts/setup.sh installs it)";
  struct Note {
    const char* name;
    int channel;     // 0..3; 1 and 2 on the right
    double seconds;  // in the module's time
  } notes[] = {{"catmouse", 0, 14.6}, {"catmouse", 0, 14.9}, {"catmouse", 0, 22.3}, {"catmouse", 0, 22.6},
               {"bluedamage", 3, 9.8}};
  std::string rendered;
  std::vector<int16_t> ours, reference;
  int lag = 0;
  for (const Note& n : notes) {
    SCOPED_TRACE(testing::Message() << n.name << " at " << n.seconds << " s");
    const int side = (n.channel == 1 || n.channel == 2) ? 1 : 0;
    if (rendered != n.name) {
      rendered = n.name;
      ours = RenderOurs(n.name, 25, n.channel);
      reference = RenderReference(n.name, 25, n.channel);
      ASSERT_FALSE(ours.empty() || reference.empty());
      lag = Lag(Side(ours, side), Side(reference, side));
    }
    const std::vector<double> a = Side(ours, side), b = Side(reference, side);
    const long at = std::lrint((n.seconds + 0.01) * kRate);  // just after the note starts
    ASSERT_GT(RmsDb(b, static_cast<size_t>(at), 2048), 40.0) << "the reference is silent there";
    EXPECT_NEAR(PitchShift(a, at + lag, b, at, 2048), 0.0, 15.0) << "cents (lag " << lag << " frames)";
  }
}

// Pitch agreement with the reference per 50 ms, and the level, for the
// four wraps; the figures are printed.
TEST_F(AmigaReplays, AgreeWithTheReferenceRender) {
  if (!HaveOpenmpt()) GTEST_SKIP() << "openmpt123 is not installed (scripts/setup.sh installs it)";
  const Wrap wraps[] = {{"catmouse", 0.85}, {"bluedamage", 0.85}, {"alf", 0.85}, {"mindtrap", 0.85}};
  for (const Wrap& w : wraps) {
    SCOPED_TRACE(w.name);
    const std::vector<int16_t> ours = RenderOurs(w.name, kSeconds), reference = RenderReference(w.name, kSeconds);
    ASSERT_FALSE(ours.empty() || reference.empty());
    const std::vector<double> l = Side(ours, 0), r = Side(reference, 0);
    const int lag = Lag(l, r);
    const double agreement = PitchAgreement(ours, reference, lag);
    const size_t span = reference.size() / 2 - kRate;
    double level = 0;
    for (int side = 0; side < 2; ++side) {
      const std::vector<double> a = Side(ours, side), b = Side(reference, side);
      level += (RmsDb(a, static_cast<size_t>(std::max(lag, 0)), span) - RmsDb(b, 0, span)) / 2;
    }
    std::printf("%-10s lag %5.1f ms  pitch agreement %5.1f %%  level %+5.2f dB\n", w.name, 1000.0 * lag / kRate,
                100 * agreement, level);
    EXPECT_GE(agreement, w.minAgreement);
    EXPECT_NEAR(level, 0.0, 1.0);
  }
}

}  // namespace
