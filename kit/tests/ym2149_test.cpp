// The YM-2149: pitch, noise, the envelope's shapes, the volume curve, the
// channels joined on the ST's load, the registers as a replay reads them, and an output free of aliases and DC.
#include "kit/chips/ym2149/ym2149.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_test_support.h"

namespace {

using kit::Ym2149;

constexpr int kRate = 44100;
constexpr double kClockHz = static_cast<double>(kit::Ym2149::kClock);

std::vector<int16_t> Pull(Ym2149& ym, int frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  ym.pull(out.data(), frames);
  return out;
}

// Channel `c` alone: its square wave at full volume, the others silent.
void ToneOnly(Ym2149& ym, int c, int period) {
  ym.write(7, static_cast<uint8_t>(0x3F & ~(1 << c)));
  ym.write(2 * c, static_cast<uint8_t>(period));
  ym.write(2 * c + 1, static_cast<uint8_t>(period >> 8));
  ym.write(8 + c, 15);
}

TEST(Ym2149, EachChannelSoundsAtItsClockOverSixteenTimesItsPeriod) {
  for (int c = 0; c < 3; ++c) {
    for (int period : {71, 284, 1136, 4000}) {
      SCOPED_TRACE("channel " + std::to_string(c) + ", period " + std::to_string(period));
      Ym2149 ym(kRate);
      ToneOnly(ym, c, period);
      Pull(ym, 2000);
      std::vector<int16_t> out = Pull(ym, kRate);
      double expected = kClockHz / (16.0 * period);
      EXPECT_NEAR(kit_test::LoudestTone(out, 0, kRate, expected * 0.9, expected * 1.1, 0.01), expected, 0.05);
      EXPECT_EQ(out[2000], out[2001]) << "both sides carry the same signal";
    }
  }
}

// The noise generator is a 17-bit shift register with taps at bits 0 and 3
// (x^17 + x^14 + 1), moved every 16 clocks times the noise period: its
// sequence runs through all 131,071 non-zero states, heard or not.
TEST(Ym2149, NoiseRunsThroughItsWholeSequenceAtItsPeriod) {
  for (bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "heard" : "not heard");
    Ym2149 ym(kRate);
    constexpr int kPeriod = 5;
    ym.write(6, kPeriod);
    ym.write(7, heard ? 0x37 : 0x3F);  // noise on channel A, or nothing
    ym.write(8, 15);
    const uint32_t first = ym.noiseRegister();
    ASSERT_EQ(first, 1u);
    int64_t clock = 0;
    int ones = 0;
    uint32_t state = first;
    int64_t period = 0;
    for (int shift = 1; shift <= 131071; ++shift) {
      clock += 16 * kPeriod;
      ym.advanceTo(clock + 8);
      uint32_t next = ym.noiseRegister();
      ASSERT_EQ(next >> 0 & 0xFFFF, state >> 1) << "a shift moves the register down one bit (shift " << shift << ")";
      ASSERT_EQ(next >> 16, (state ^ (state >> 3)) & 1) << "the new bit is bit 0 xor bit 3 (shift " << shift << ")";
      ASSERT_LT(next, 1u << 17);
      state = next;
      ones += state & 1;
      if (state == first && period == 0) period = shift;
    }
    EXPECT_EQ(period, 131071);
    EXPECT_EQ(ones, 65536);
  }
}

// The first 64 steps of all 16 shapes, one step every 8 clocks at period 1:
// "\" falls from 31 to 0, "/" rises from 0 to 31, "_" holds 0, "^" holds 31.
TEST(Ym2149, EnvelopeShapesTakeTheirFirstSixtyFourSteps) {
  const char* shapes[16] = {"\\_", "\\_", "\\_", "\\_", "/_", "/_", "/_", "/_",
                            "\\\\", "\\_", "\\/", "\\^", "//", "/^", "/\\", "/_"};
  for (bool heard : {true, false}) {
    for (int shape = 0; shape < 16; ++shape) {
      SCOPED_TRACE(std::string(heard ? "heard" : "not heard") + ", shape " + std::to_string(shape));
      Ym2149 ym(kRate);
      ym.write(11, 1);
      ym.write(12, 0);
      ym.write(8, heard ? 0x10 : 0);
      ym.write(7, 0x3F);
      ym.advanceTo(800);
      ym.write(13, static_cast<uint8_t>(shape));
      for (int step = 0; step < 64; ++step) {
        char segment = shapes[shape][step / 32];
        int k = step % 32;
        int expected = segment == '\\' ? 31 - k : segment == '/' ? k : segment == '^' ? 31 : 0;
        ASSERT_EQ(ym.envelopeStep(), expected) << "step " << step;
        ym.advanceTo(800 + 8 * (step + 2));
      }
    }
  }
}

// One channel alone follows the levels measured on a Mega ST at its output
// (fixed volume n is envelope level 2n + 1; 0 is silent), measured here as
// the jump of the output when a channel switches on at a steady level (tone
// and noise off).
TEST(Ym2149, OneChannelFollowsTheMeasuredVolumeCurve) {
  // Fixed volumes 1..15 on an oscilloscope, normalised to volume 15.
  const double measured[16] = {0.000, 0.005, 0.008, 0.012, 0.018, 0.024, 0.036, 0.048,
                               0.069, 0.095, 0.139, 0.191, 0.287, 0.407, 0.648, 1.000};
  EXPECT_EQ(Ym2149::Level(0), 0);
  for (int n = 1; n < 16; ++n)
    EXPECT_NEAR(Ym2149::Level(2 * n + 1) / double(Ym2149::Level(31)), measured[n], 0.0005) << "volume " << n;
  for (int k = 1; k < 31; ++k) EXPECT_LT(Ym2149::Level(k), Ym2149::Level(k + 1)) << "level " << k;

  auto jump = [](uint8_t volume, int envelopeLevel) {
    Ym2149 ym(kRate);
    ym.write(7, 0x3F);
    if (envelopeLevel >= 0) {  // a rising envelope, caught at the level asked for
      ym.write(11, 0);
      ym.write(12, 0x10);  // 4,096 ticks a step
      ym.write(13, 0x0D);
      ym.advanceTo(int64_t{8} * 4096 * envelopeLevel + 8);
    }
    // Output up to the chip's time and a little beyond, then the switch.
    std::vector<int16_t> before = Pull(ym, static_cast<int>(ym.now() * kRate / Ym2149::kClock) + 100);
    ym.write(8, volume);
    std::vector<int16_t> after = Pull(ym, 40);
    return after[2 * 20] - before[before.size() - 2];
  };
  const double full = jump(15, -1);
  // The step is whole 8 frames after its centre; the DC filter has taken 1 % back by then.
  EXPECT_NEAR(full, Ym2149::Level(31), Ym2149::Level(31) * 0.02);
  EXPECT_EQ(jump(0, -1), 0);
  for (int n = 1; n < 15; ++n) EXPECT_NEAR(jump(static_cast<uint8_t>(n), -1) / full, measured[n], 0.002) << n;
  for (int level : {5, 17, 30}) EXPECT_NEAR(jump(0x10, level) / full, Ym2149::Level(level) / double(Ym2149::Level(31)), 0.002) << level;
}

// The ST ties the three pins to one 1 kOhm load: each sounding channel is a
// source pulling the node up through its own resistance, so the node sits at
// E * sum(1/R) / (1/R_load + sum(1/R)) (Millman), and channels together give
// less than their sum. A channel's resistance follows from its level alone
// on the load, v = R_load / (R_load + R) of E; at full volume R = 2,671 Ohm.
TEST(Ym2149, ChannelsJoinAsThePinsTiedToOneLoad) {
  constexpr double kLoad = 1000, kFull = 2671;
  const double fullAlone = kLoad / (kLoad + kFull);  // of E
  auto resistance = [&](int level) {
    double v = fullAlone * Ym2149::Level(level) / Ym2149::Level(31);
    return kLoad * (1 - v) / v;
  };
  auto node = [&](std::initializer_list<int> levels) {
    double pull = 0;
    for (int level : levels)
      if (level) pull += 1 / resistance(level);
    return pull / (1 / kLoad + pull);
  };
  const double scale = Ym2149::kFullScale / node({31, 31, 31});
  struct Case {
    int a, b, c;
  } cases[] = {{31, 0, 0}, {31, 31, 0}, {31, 31, 31}, {29, 29, 29}, {31, 23, 0}, {17, 25, 31}, {1, 0, 9}, {30, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b) + "/" + std::to_string(c.c));
    const double expected = scale * node({c.a, c.b, c.c});
    EXPECT_NEAR(Ym2149::Mix(c.a, c.b, c.c), expected, 3.0);  // the levels above are whole numbers
    EXPECT_EQ(Ym2149::Mix(c.c, c.a, c.b), Ym2149::Mix(c.a, c.b, c.c)) << "the pins are alike";
  }
  EXPECT_EQ(Ym2149::Mix(31, 31, 31), Ym2149::kFullScale);
  // Two channels at full volume: 2 (1 + x) / (1 + 2x) times one, x = R_load / R_full.
  const double x = kLoad / kFull;
  EXPECT_NEAR(Ym2149::Mix(31, 31, 0) / double(Ym2149::Mix(31, 0, 0)), 2 * (1 + x) / (1 + 2 * x), 0.001);
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 31; ++b) ASSERT_LE(Ym2149::Mix(a, b, 31), Ym2149::Mix(a, b + 1, 31)) << a << "/" << b;
}

// The loudest the chip can be: three square waves at full volume in step,
// and the envelope's sawtooth on all three, never clip, and the output
// carries no DC (measured over whole periods).
TEST(Ym2149, FullVolumeOnEveryChannelFitsSixteenBitsWithoutDc) {
  for (bool envelope : {false, true}) {
    SCOPED_TRACE(envelope ? "envelope" : "tones");
    Ym2149 ym(kRate);
    ym.write(7, envelope ? 0x3F : 0x38);
    for (int c = 0; c < 3; ++c) {
      ym.write(2 * c, 0xE2);
      ym.write(2 * c + 1, 0x04);  // period 1,250: about 100 Hz, all in step
      ym.write(8 + c, envelope ? 0x10 : 15);
    }
    if (envelope) {
      ym.write(11, 125);
      ym.write(12, 0);
      ym.write(13, 0x08);  // a falling sawtooth, 32 steps of 125 ticks: about 62.6 Hz
    }
    // The mean is taken over whole periods (to half a frame).
    const double period = kRate * (envelope ? 32.0 * 125 * Ym2149::kTickClocks : 2.0 * 1250 * Ym2149::kTickClocks) / kClockHz;
    const size_t whole = static_cast<size_t>(std::lround(period * (envelope ? 60 : 100)));
    std::vector<int16_t> start = Pull(ym, kRate / 2);
    std::vector<int16_t> steady = Pull(ym, static_cast<int>(whole));
    int loudest = 0;
    for (const auto* part : {&start, &steady})
      for (int16_t s : *part) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_LT(loudest, 32767) << "clipped";
    EXPECT_GT(loudest, Ym2149::kFullScale / 2) << "the range is used";
    double sum = 0;
    for (size_t i = 0; i < steady.size(); i += 2) sum += steady[i];
    EXPECT_LT(std::fabs(sum / static_cast<double>(whole)), 10) << "DC";
  }
}

TEST(Ym2149, RegistersReadBackWholeAndSoundTheirDefinedBits) {
  Ym2149 ym(kRate);
  for (int reg = 0; reg < 16; ++reg) {
    ym.select(static_cast<uint8_t>(reg));
    ym.writeData(0xFF);
    EXPECT_EQ(ym.readData(), 0xFF) << "register " << reg << " keeps all eight bits";
  }
  ym.select(16);
  ym.writeData(0);
  EXPECT_EQ(ym.readData(), 0xFF) << "no register selected";
  ym.select(7);
  EXPECT_EQ(ym.readData(), 0xFF) << "a write with no register selected is lost";
  // What is heard: R8 = $E5 is volume 5 (bit 4 clear), as $05 would be.
  auto level = [](uint8_t r8) {
    Ym2149 chip(kRate);
    chip.write(7, 0x3F);  // tones and noise off: the channel's level alone
    chip.write(8, r8);
    std::vector<int16_t> out(2 * 512);
    chip.pull(out.data(), 512);
    return out.back();
  };
  EXPECT_EQ(level(0xE5), level(0x05));
  EXPECT_NE(level(0x05), level(0x15)) << "bit 4 (the envelope) still counts";
}

// A 10.4 kHz square: every harmonic that folds back below 5 kHz stays 60 dB
// under the tone, and the output carries no DC.
TEST(Ym2149, UltrasonicHarmonicsDoNotAliasAndThereIsNoDc) {
  Ym2149 ym(kRate);
  ToneOnly(ym, 1, 12);  // kClock / 192 = 10,430.5 Hz
  Pull(ym, kRate);
  std::vector<int16_t> out = Pull(ym, kRate);
  const double tone = kit_test::ToneStrength(out, 0, kClockHz / 192, kRate);
  EXPECT_GT(tone, 4000);
  double worst = 0, worstAt = 0;
  for (double f = 20; f <= 5000; f += 1) {
    double s = kit_test::ToneStrength(out, 0, f, kRate);
    if (s > worst) worst = s, worstAt = f;
  }
  EXPECT_LT(worst, tone / 1000) << "at " << worstAt << " Hz: " << 20 * std::log10(worst / tone) << " dB";
  double sum = 0;
  for (size_t i = 0; i < out.size(); i += 2) sum += out[i];
  EXPECT_LT(std::fabs(sum / kRate), 10) << "DC";
}

}  // namespace
