// Real tunes from the SNDH archive (the test data's sndh/ folder, skipped
// without it) that each needed something of the ST machine, rendered for
// 30 s as sc68render renders them and held against their reference features:
// the 50 ms level envelope (frame_db) and the dominant pitch (f0_hz) of an
// independent ST player's render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit_test_support.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = kRate / 20;  // 50 ms
constexpr int kSeconds = 30;

// The numbers of a JSON array of numbers under `key`.
std::vector<double> Numbers(const std::string& json, const std::string& key) {
  std::vector<double> values;
  size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return values;
  const char* p = json.c_str() + at + key.size() + 4;
  while (*p && *p != ']') {
    char* end = nullptr;
    values.push_back(std::strtod(p, &end));
    if (end == p) break;
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return values;
}

// Mono, in 50 ms frames: the level in dBFS.
std::vector<double> FrameLevels(const std::vector<float>& mono) {
  std::vector<double> db;
  for (size_t at = 0; at + kFrame <= mono.size(); at += kFrame) {
    double sum = 0;
    for (int i = 0; i < kFrame; ++i) sum += double(mono[at + i]) * mono[at + i];
    db.push_back(10 * std::log10(sum / kFrame + 1e-12));
  }
  return db;
}

// The strength of `frequency` in a Hann window of 8,192 samples centred on `centre`.
double Strength(const std::vector<float>& mono, size_t centre, double frequency) {
  constexpr int kWindow = 8192;
  const double w = 2 * M_PI * frequency / kRate;
  double re = 0, im = 0;
  for (int i = 0; i < kWindow; ++i) {
    const long at = static_cast<long>(centre) - kWindow / 2 + i;
    if (at < 0 || at >= static_cast<long>(mono.size())) continue;
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / kWindow);
    re += mono[static_cast<size_t>(at)] * hann * std::cos(w * i);
    im += mono[static_cast<size_t>(at)] * hann * std::sin(w * i);
  }
  return std::hypot(re, im);
}

struct Comparison {
  int shift = 0;          // frames the render lags the reference by
  double envelope = 0;    // correlation of the level envelopes at that shift
  double pitch = 0;       // share of pitched frames whose pitch stands out
  double level = 0;       // mean level difference over sounding frames, dB
  double sounding = 0;    // share of frames above -60 dBFS
};

Comparison Compare(const std::vector<float>& mono, const std::string& json) {
  Comparison c;
  const std::vector<double> ref = Numbers(json, "frame_db"), f0 = Numbers(json, "f0_hz");
  const std::vector<double> ours = FrameLevels(mono);
  int counted = 0;
  for (double db : ours) counted += db > -60;
  c.sounding = ours.empty() ? 0 : double(counted) / double(ours.size());
  // The shift (within a second) where the envelopes agree best.
  c.envelope = -2;
  for (int shift = -20; shift <= 20; ++shift) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
      const long j = static_cast<long>(i) + shift;
      if (j < 0 || j >= static_cast<long>(ours.size()) || ref[i] < -60) continue;
      const double x = ref[i], y = std::max(ours[static_cast<size_t>(j)], -90.0);
      sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, ++n;
    }
    if (n < 100) continue;
    const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy) + 1e-12);
    if (r > c.envelope) c.envelope = r, c.shift = shift;
  }
  // Where the reference has a pitch, ours there is stronger than two
  // semitones either side of it.
  int pitched = 0, agree = 0, sounding = 0;
  for (size_t i = 0; i < f0.size() && i < ref.size(); ++i) {
    const long j = static_cast<long>(i) + c.shift;
    if (j < 0 || j >= static_cast<long>(ours.size())) continue;
    if (ref[i] > -45 && ours[static_cast<size_t>(j)] > -45) c.level += ours[static_cast<size_t>(j)] - ref[i], ++sounding;
    if (f0[i] < 150 || f0[i] > 2000 || ref[i] < -45) continue;
    const size_t centre = static_cast<size_t>(j) * kFrame + kFrame / 2;
    const double at = Strength(mono, centre, f0[i]);
    ++pitched;
    agree += at > Strength(mono, centre, f0[i] * std::pow(2.0, -2 / 12.0)) && at > Strength(mono, centre, f0[i] * std::pow(2.0, 2 / 12.0));
  }
  c.pitch = pitched ? double(agree) / pitched : 0;
  c.level = sounding ? c.level / sounding : -99;
  return c;
}

// The first sub-tune's first kSeconds, mixed to mono, less its mean (as the
// reference's features were made).
void RenderMono(const std::vector<uint8_t>& bytes, std::vector<float>& mono) {
  kit_test::ScratchDir home;
  api68_t* api = kit_test::OpenKit(home, kRate);
  ASSERT_NE(api, nullptr) << api68_error(nullptr);
  ASSERT_EQ(api68_load_mem(api, bytes.data(), static_cast<int>(bytes.size())), 0) << api68_error(api);
  ASSERT_EQ(api68_play(api, 1), 0) << api68_error(api);
  std::vector<int16_t> out(2 * kRate);
  for (int s = 0; s < kSeconds; ++s) {
    ASSERT_NE(api68_process(api, out.data(), kRate), API68_ERROR) << api68_error(api);
    for (int i = 0; i < kRate; ++i) mono.push_back((out[2 * i] + out[2 * i + 1]) / 65536.0f);
  }
  api68_shutdown(api);
  double mean = 0;
  for (float v : mono) mean += v;
  mean /= double(mono.size());
  for (float& v : mono) v -= static_cast<float>(mean);
}

// Where near `frequency` (within 0.6 semitone) the frame centred on `centre`
// is strongest, to a fraction of a cent; 0 when the strongest is at an edge.
double PeakNear(const std::vector<float>& mono, size_t centre, double frequency) {
  constexpr int kSteps = 40;
  std::vector<double> at(kSteps + 1), strength(kSteps + 1);
  for (int k = 0; k <= kSteps; ++k) {
    at[static_cast<size_t>(k)] = frequency * std::pow(2.0, (k - kSteps / 2) * 0.03 / 12);
    strength[static_cast<size_t>(k)] = Strength(mono, centre, at[static_cast<size_t>(k)]);
  }
  const auto best = static_cast<size_t>(std::max_element(strength.begin(), strength.end()) - strength.begin());
  if (best == 0 || best == kSteps) return 0;
  const double a = strength[best - 1], b = strength[best], c = strength[best + 1];
  const double d = 0.5 * (a - c) / (a - 2 * b + c);
  return at[best] * std::pow(2.0, d * 0.03 / 12);
}

class StRealTunes : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(KIT_TESTDATA_DIR) + "/sndh";
    if (!std::filesystem::is_directory(dir_ + "/reference")) GTEST_SKIP() << "no SNDH test data in " << dir_;
  }
  std::string dir_;
};

TEST_F(StRealTunes, PlayAsTheReferenceDoes) {
  struct Case {
    const char* tune;
    const char* taught;
  } cases[] = {
      {"Chris_TGE__dma__Maggie_5_Intro", "init waits for Microwire words to go out"},
      {"Excellence_In_Art__DMA__Fuck_Cancer", "DMA sound only on a machine that says it has it"},
      {"Roggie__STC", "Malloc, then a handler of its own for a privileged instruction"},
      {"505__Factored", "Malloc and Sversion"},
      {"Davidow__Sidestep", "a call on timer C at 960 Hz that now and then overruns its pass: the next waits, not lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tune) + ": " + c.taught);
    const std::vector<uint8_t> bytes = kit_test::ReadBytes(dir_ + "/" + c.tune + ".sndh");
    const std::string json = kit_test::ReadText(dir_ + "/reference/" + c.tune + "_t1.json");
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(json.empty());
    std::vector<float> mono;
    ASSERT_NO_FATAL_FAILURE(RenderMono(bytes, mono));
    const Comparison r = Compare(mono, json);
    EXPECT_GT(r.sounding, 0.9);
    EXPECT_GT(r.envelope, 0.7) << "at a shift of " << r.shift << " frames";
    EXPECT_GT(r.pitch, 0.7);
    EXPECT_NEAR(r.level, -4, 4) << "a level near the reference's (whose mix is louder)";
    std::printf("%s: envelope %.2f at %+d frames, pitch %.0f %%, level %+.1f dB, sounding %.0f %%\n", c.tune, r.envelope,
                r.shift, 100 * r.pitch, r.level, 100 * r.sounding);
  }
}

// The chip's clock: pitched frames of two plain tunes, ours against the
// reference's dominant pitch (kept to a whole hertz above 100 Hz, so only
// frames from 400 Hz up, and the median). A chip at a round 2 MHz sits
// 2.3 cents flat of the reference.
TEST_F(StRealTunes, SoundAtTheReferencePitch) {
  std::vector<double> cents;
  for (const char* tune : {"Wheaton_Gary__Permanent_Waves", "Williams_Tony__Oh_No_More_Lemmings"}) {
    SCOPED_TRACE(tune);
    const std::vector<uint8_t> bytes = kit_test::ReadBytes(dir_ + "/" + tune + ".sndh");
    const std::string json = kit_test::ReadText(dir_ + "/reference/" + tune + "_t1.json");
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(json.empty());
    std::vector<float> mono;
    ASSERT_NO_FATAL_FAILURE(RenderMono(bytes, mono));
    const std::vector<double> levels = Numbers(json, "frame_db"), f0 = Numbers(json, "f0_hz");
    for (size_t i = 0; i < f0.size() && i < levels.size(); ++i) {
      if (f0[i] < 400 || f0[i] > 2000 || levels[i] < -40) continue;
      const double ours = PeakNear(mono, i * kFrame + kFrame / 2, f0[i]);
      if (ours > 0) cents.push_back(1200 * std::log2(ours / f0[i]));
    }
  }
  ASSERT_GT(cents.size(), 150u);
  std::nth_element(cents.begin(), cents.begin() + static_cast<long>(cents.size() / 2), cents.end());
  const double median = cents[cents.size() / 2];
  std::printf("pitch against the reference: %+.2f cents (median of %zu frames)\n", median, cents.size());
  EXPECT_NEAR(median, 0, 1.2);
}

}  // namespace
