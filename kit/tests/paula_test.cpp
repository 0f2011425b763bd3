#include "kit/chips/paula/paula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "kit_test_support.h"

namespace {

using kit::Paula;

constexpr uint32_t kSample = 0x100;
constexpr int kPeriod = 200;

// Paula over its own chip memory, with helpers to start channel x.
struct Bench {
  std::vector<uint8_t> chip = std::vector<uint8_t>(256 * 1024, 0x7F);
  Paula paula{44100};

  Bench() { paula.attachChipMemory(chip.data(), static_cast<uint32_t>(chip.size())); }

  void point(int x, uint32_t address, uint16_t words) {
    paula.pokeAUDxLCH(x, static_cast<uint16_t>(address >> 16));
    paula.pokeAUDxLCL(x, static_cast<uint16_t>(address));
    paula.pokeAUDxLEN(x, words);
  }
  void start(int x, uint32_t address, uint16_t words, uint16_t period = kPeriod, uint16_t volume = 64) {
    point(x, address, words);
    paula.pokeAUDxPER(x, period);
    paula.pokeAUDxVOL(x, volume);
    paula.pokeDMACON(static_cast<uint16_t>(0x8200 | (1 << x)));
  }
  // The byte channel x plays during its n-th byte period after `from`.
  int8_t byteAt(int x, int n, int64_t from = 0, int period = kPeriod) {
    paula.advanceTo(from + static_cast<int64_t>(n) * period + 1);
    return paula.channel(x).sample;
  }
  // The last of `frames` frames pulled: long enough for the filter to settle on a steady level.
  std::pair<int, int> settled(int frames = 4000) {
    std::vector<int16_t> out(2 * frames);
    paula.pull(out.data(), frames);
    return {out[2 * frames - 2], out[2 * frames - 1]};
  }
};

// The length register: n words loop after n words; 0 means 65,536 words.
TEST(Paula, LengthLoopsAfterItsWordsAndZeroMeans65536) {
  for (uint32_t len : {1u, 2u, 0u}) {
    SCOPED_TRACE(len);
    Bench b;
    uint32_t words = len ? len : 65536;
    b.chip[kSample] = 0x11;
    b.chip[kSample + 1] = 0x22;
    b.chip[kSample + 2 * words - 1] = 0x44;  // the loop's last byte
    b.chip[kSample + 2 * words] = 0x33;      // the byte after the loop, never played
    b.paula.pokeDMACON(0x8000 | 0x0200);
    b.start(0, kSample, static_cast<uint16_t>(len));
    int n = static_cast<int>(2 * words);
    EXPECT_EQ(b.byteAt(0, 0), 0x11);
    EXPECT_EQ(b.byteAt(0, 1), len == 1 ? 0x44 : 0x22);
    EXPECT_EQ(b.byteAt(0, n - 1), 0x44);
    EXPECT_EQ(b.byteAt(0, n), 0x11) << "the loop starts again from the location";
    EXPECT_EQ(b.byteAt(0, n + 1), len == 1 ? 0x44 : 0x22);
  }
}

// New location and length written mid-loop take over when the loop runs out, not before.
TEST(Paula, LoopPicksUpNewRegistersAtItsRestart) {
  Bench b;
  const uint8_t first[4] = {1, 2, 3, 4};
  const uint8_t second[2] = {0x50, 0x60};
  std::copy(first, first + 4, b.chip.begin() + kSample);
  std::copy(second, second + 2, b.chip.begin() + 0x200);
  b.start(0, kSample, 2);
  b.paula.advanceTo(kPeriod + kPeriod / 2);  // byte 1 playing
  b.paula.pokeINTREQ(0x7FFF);
  b.point(0, 0x200, 1);
  EXPECT_EQ(b.byteAt(0, 2), 3);
  EXPECT_EQ(b.byteAt(0, 3), 4);
  EXPECT_EQ(b.paula.peekINTREQR() & 0x80, 0) << "no reload yet";
  EXPECT_EQ(b.byteAt(0, 4), 0x50);
  EXPECT_NE(b.paula.peekINTREQR() & 0x80, 0) << "the reload raises channel 0's interrupt";
  EXPECT_EQ(b.byteAt(0, 5), 0x60);
  EXPECT_EQ(b.byteAt(0, 6), 0x50);
}

// A new period counts from the next byte. Below half a line (113.5 colour
// clocks) the channel outruns the DMA, which brings one word a line in the
// channel's slot: a word not yet come leaves the last one to play again.
// Periods under 64 play as 64.
TEST(Paula, PeriodChangesAtTheNextByteAndOutrunsTheDma) {
  Bench b;
  for (int i = 0; i < 8; ++i) b.chip[kSample + i] = static_cast<uint8_t>(i + 1);
  b.start(0, kSample, 4, 300);
  b.paula.advanceTo(100);
  b.paula.pokeAUDxPER(0, 10);  // plays as 64, from the byte at tick 300
  EXPECT_EQ(b.byteAt(0, 0, 0, 300), 1);
  b.paula.advanceTo(299);
  EXPECT_EQ(b.paula.channel(0).sample, 1);
  // Word 1 was asked for at tick 0 and came at channel 0's slot (tick 13);
  // word 2 is asked for at 364 and comes at 467; word 3, asked for at 492,
  // comes at 694, after the word-2 bytes have played once (492, 556) and
  // when they are due again (620, 684): they play twice.
  const int bytes[] = {2, 3, 4, 5, 6, 5, 6, 7, 8, 7};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(b.byteAt(0, n, 300, 64), bytes[n]) << "byte " << n;
}

// The words a channel takes in 2,000 lines (454,000 colour clocks): one
// every two periods, but never more than one a line.
TEST(Paula, TheDmaBringsAtMostOneWordALine) {
  struct Case {
    int period;
    int words;
  } cases[] = {{428, 531}, {124, 1831}, {120, 1892}, {114, 1992}, {113, 2000}, {100, 2000}, {64, 2000}, {1, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    Bench b;
    b.start(0, kSample, 0, static_cast<uint16_t>(c.period));  // 65,536 words: no reload
    b.paula.advanceTo(2000 * Paula::kLineTicks);
    EXPECT_NEAR(static_cast<int>((b.paula.channel(0).ptr - kSample) / 2), c.words, 1);
  }
}

// The two highest notes of the trackers, A#-3 (period 120) and B-3 (113),
// sound at their pitch: 120 as written, 113 at the DMA's one word a line,
// 113.5 colour clocks a byte, 8 cents flat, not at 124 (0.57 and 1.6
// semitones flat).
TEST(Paula, TheHighestTrackerNotesSoundAtTheirPitch) {
  struct Case {
    int period;
    double heard;
  } cases[] = {{120, 120.0}, {113, 113.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    Bench b;
    for (int i = 0; i < 32; ++i)
      b.chip[kSample + i] = static_cast<uint8_t>(static_cast<int8_t>(std::lrint(100 * std::sin(2 * M_PI * i / 32))));
    b.paula.setBlend(0);
    b.start(0, kSample, 16, static_cast<uint16_t>(c.period));
    std::vector<int16_t> out(2 * 44100);
    b.paula.pull(out.data(), 44100);
    const double expected = Paula::kClock / (32 * c.heard);
    const double found = kit_test::LoudestTone(out, 0, 44100, expected - 40, expected + 40, 0.05);
    EXPECT_NEAR(1200 * std::log2(found / expected), 0.0, 1.0) << found << " Hz, expected " << expected;
  }
}

// DMACON: a channel plays only with its bit and the master bit; stopping goes
// quiet, starting again plays from the location.
TEST(Paula, DmaSwitchedOffAndOn) {
  Bench b;
  for (int i = 0; i < 8; ++i) b.chip[kSample + i] = static_cast<uint8_t>(0x10 * (i + 1));
  b.paula.pokeAUDxLCL(0, kSample);
  b.paula.pokeAUDxLEN(0, 4);
  b.paula.pokeAUDxPER(0, kPeriod);
  b.paula.pokeAUDxVOL(0, 64);
  b.paula.pokeDMACON(0x8001);  // channel without master: nothing
  EXPECT_FALSE(b.paula.channel(0).dmaOn);
  b.paula.pokeDMACON(0x8200);
  EXPECT_TRUE(b.paula.channel(0).dmaOn);
  EXPECT_EQ(b.paula.peekDMACONR() & 0x0201, 0x0201);
  EXPECT_EQ(b.byteAt(0, 2), 0x30);
  b.paula.pokeDMACON(0x0001);  // channel off
  EXPECT_FALSE(b.paula.channel(0).dmaOn);
  EXPECT_EQ(b.paula.channel(0).level, 0);
  EXPECT_EQ(b.byteAt(0, 5), 0) << "silent while off";
  EXPECT_EQ(b.settled().first, 0);
  int64_t restart = b.paula.now();
  b.paula.pokeDMACON(0x8001);
  EXPECT_EQ(b.byteAt(0, 0, restart), 0x10) << "starts again at the location";
  EXPECT_EQ(b.byteAt(0, 1, restart), 0x20);
  b.paula.pokeDMACON(0x0200);  // master off stops every channel
  EXPECT_FALSE(b.paula.channel(0).dmaOn);
}

// Volume: 0..64, with bit 6 forcing 64 whatever the low bits say.
TEST(Paula, VolumeBitSixMeansFull) {
  struct Case {
    uint16_t vol;
    int gain;
  } cases[] = {{0, 0}, {1, 1}, {63, 63}, {64, 64}, {0x41, 64}, {0x7F, 64}, {0xFF3F, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vol);
    Bench b;
    b.chip[kSample] = b.chip[kSample + 1] = 100;
    b.start(0, kSample, 1, kPeriod, c.vol);
    b.paula.advanceTo(10);
    EXPECT_EQ(b.paula.channel(0).level, 100 * c.gain);
    auto [left, right] = b.settled();
    EXPECT_NEAR(left, 2 * 100 * c.gain * (1 - 0x5000 / 65536.0), 2);
    EXPECT_NEAR(right, 2 * 100 * c.gain * (0x5000 / 65536.0), 2);
  }
}

// Channels 0 and 3 are left, 1 and 2 right; the blend mixes a share of each side into the other.
TEST(Paula, StereoMappingAndBlend) {
  const int level = 2 * 64 * 64;  // a steady byte of 64 at full volume
  struct Case {
    int blend;
    double keep;
  } blends[] = {{0, 1.0}, {0x4000, 0.75}, {0x8000, 0.5}, {0x10000, 0.0}};
  for (int x = 0; x < 4; ++x) {
    for (const Case& c : blends) {
      SCOPED_TRACE(testing::Message() << "channel " << x << " blend " << c.blend);
      Bench b;
      b.chip[kSample] = b.chip[kSample + 1] = 64;
      b.paula.setBlend(c.blend);
      b.start(x, kSample, 1);
      auto [left, right] = b.settled();
      bool onLeft = x == 0 || x == 3;
      EXPECT_NEAR(onLeft ? left : right, level * c.keep, 2);
      EXPECT_NEAR(onLeft ? right : left, level * (1 - c.keep), 2);
    }
  }
}

// A high square wave (14.3 kHz, made of steps) must not fold its harmonics
// back under the output rate: the third harmonic at 42.9 kHz would land at
// 1.19 kHz at 44.1 kHz, and the fifth at 71.5 kHz at 16.8 kHz.
TEST(Paula, HighNotesDoNotAlias) {
  constexpr int kHighPeriod = 124;  // the shortest the hardware manual allows
  Bench b;
  b.chip[kSample] = 127;
  b.chip[kSample + 1] = 0x81;  // -127
  b.paula.setBlend(0);
  b.start(0, kSample, 1, kHighPeriod);
  std::vector<int16_t> out(2 * 44100 / 4);
  b.paula.pull(out.data(), 2000);  // let the filter settle
  b.paula.pull(out.data(), static_cast<int>(out.size() / 2));
  double fundamental = Paula::kClock / (2.0 * kHighPeriod);
  double tone = kit_test::ToneStrength(out, 0, fundamental, 44100);
  double thirdFolded = kit_test::ToneStrength(out, 0, 3 * fundamental - 44100, 44100);
  double fifthFolded = kit_test::ToneStrength(out, 0, 88200 - 5 * fundamental, 44100);
  EXPECT_GT(tone, 500);
  EXPECT_LT(thirdFolded, tone / 300) << "the third harmonic folds back";
  EXPECT_LT(fifthFolded, tone / 100) << "the fifth harmonic folds back";
}

// Pulling in odd-sized pieces gives the same samples as one pull: the fraction carries over.
TEST(Paula, PullSizesDoNotChangeTheOutput) {
  auto render = [](const std::vector<int>& pieces) {
    Bench b;
    for (int i = 0; i < 64; ++i) b.chip[kSample + i] = static_cast<uint8_t>(i * 37);
    b.start(0, kSample, 32, 333);
    b.start(1, kSample + 8, 16, 251, 40);
    std::vector<int16_t> out;
    for (int piece : pieces) {
      std::vector<int16_t> part(2 * piece);
      b.paula.pull(part.data(), piece);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  };
  std::vector<int16_t> whole = render({4410});
  EXPECT_EQ(render({1, 2, 3, 882, 11, 117, 313, 1, 3080}), whole);
  std::vector<int> ones(4410, 1);
  EXPECT_EQ(render(ones), whole);
}

// A CPU write to AUDxDAT with DMA off plays that word's two bytes, then holds.
TEST(Paula, ManualDataWrite) {
  Bench b;
  b.paula.pokeAUDxPER(2, kPeriod);
  b.paula.pokeAUDxVOL(2, 64);
  b.paula.pokeINTREQ(0x7FFF);
  b.paula.pokeAUDxDAT(2, 0x1020);
  EXPECT_EQ(b.byteAt(2, 0), 0x10);
  EXPECT_EQ(b.byteAt(2, 1), 0x20);
  EXPECT_EQ(b.byteAt(2, 5), 0x20);
  EXPECT_NE(b.paula.peekINTREQR() & 0x200, 0) << "channel 2 asks for more";
}

}  // namespace

namespace led_filter {

// The analogue filter: two poles, Butterworth, 3,275 Hz; |H|^2 = 1 / (1 + (f/fc)^4).
double AnalogueDb(double f) { return -10 * std::log10(1 + std::pow(f / 3275.0, 4)); }

double BiquadDb(const Paula::Biquad& q, double f, int rate) {
  const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / rate);  // z^-1
  const double b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
  const std::complex<double> h = (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
  return 20 * std::log10(std::abs(h));
}

// The LED filter's response follows the analogue filter's across the band
// (the bilinear design it replaces was 3 dB steeper at 10 kHz and 11 dB at
// 16 kHz at 44.1 kHz, 20 dB at 5 kHz at 11,025 Hz).
TEST(PaulaLedFilter, FollowsTheAnalogueFilterToTheTopOfTheBand) {
  struct Case {
    int rate;
    double f, toleranceDb;
  } cases[] = {
      {44100, 100, 0.01},  {44100, 1000, 0.01}, {44100, 3275, 0.01}, {44100, 5000, 0.05}, {44100, 8000, 0.05},
      {44100, 10000, 0.1}, {44100, 12000, 0.2}, {44100, 16000, 0.5}, {44100, 19800, 2.0}, {48000, 10000, 0.1},
      {48000, 16000, 0.5}, {96000, 16000, 0.05}, {96000, 30000, 0.3}, {22050, 5000, 0.1}, {22050, 8000, 0.5},
      {11025, 5000, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " Hz at " << c.rate << " Hz");
    EXPECT_NEAR(BiquadDb(Paula::LedFilter(c.rate), c.f, c.rate), AnalogueDb(c.f), c.toleranceDb);
  }
}

// Through Paula itself: a square wave's fundamental and third harmonic with
// the LED filter on, against the same with it off (the fixed filter and the
// steps are the same in both), lose what the analogue filter takes.
TEST(PaulaLedFilter, ASquareWaveLosesWhatTheAnalogueFilterTakes) {
  struct Case {
    int period;  // of a two-byte square: clock / (2 period) Hz
    int harmonic;
    double toleranceDb;
  } cases[] = {{354, 1, 0.1}, {177, 1, 0.2}, {354, 3, 0.5}};
  for (const Case& c : cases) {
    const double f = c.harmonic * Paula::kClock / (2.0 * c.period);
    SCOPED_TRACE(testing::Message() << f << " Hz");
    double strength[2];
    for (int led = 0; led < 2; ++led) {
      Bench b;
      b.chip[kSample] = 100;
      b.chip[kSample + 1] = static_cast<uint8_t>(-100);
      b.paula.setBlend(0);
      b.paula.setLedFilter(led == 1);
      b.start(0, kSample, 1, static_cast<uint16_t>(c.period));
      std::vector<int16_t> out(2 * 22050);
      b.paula.pull(out.data(), 2000);  // the filters settle
      b.paula.pull(out.data(), 22050);
      strength[led] = kit_test::ToneStrength(out, 0, f, 44100);
    }
    EXPECT_NEAR(20 * std::log10(strength[1] / strength[0]), AnalogueDb(f), c.toleranceDb);
  }
}

}  // namespace led_filter
