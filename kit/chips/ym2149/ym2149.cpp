#include "kit/chips/ym2149/ym2149.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/chips/band_limited_step.h"

namespace kit {
namespace {

constexpr int kTaps = Ym2149::kStepTaps;
constexpr int kPhases = Ym2149::kStepPhases;
constexpr int kStepUnit = 1 << 15;  // a whole step in the table's units
constexpr int64_t kTickRate = Ym2149::kClock / Ym2149::kTickClocks;  // 250,332 ticks a second
static_assert(kTickRate * Ym2149::kTickClocks == Ym2149::kClock, "a tick is a whole number of hertz");
constexpr double kPi = 3.14159265358979323846;
constexpr double kStepBandwidth = 0.45;  // of the output rate
constexpr double kHighPassHz = 5.0;      // the coupling capacitor's corner

// Defined bits of each register.
constexpr uint8_t kRegisterMask[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                       0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

using StepTable = std::array<std::array<int32_t, kTaps>, kPhases>;

// The step, one row per phase (where between two output frames it falls).
const StepTable& Steps() {
  static const StepTable table = BandLimitedStepTable<int32_t, kTaps, kPhases>(kStepBandwidth, kStepUnit);
  return table;
}

// The output stage, as the Atari ST wires it.
//
// Each channel's DAC drives its pin through a source follower that behaves
// as a voltage source pulling up through a resistance set by the channel's
// level; a channel whose gate is closed (or at level 0) leaves its pin
// floating. The ST ties the three pins together onto one 1 kOhm resistor to
// ground (the ST's schematic), so the pins share one node: its voltage is
// E * G / (G + G_load), G the sum of the sounding channels' conductances
// (Millman's theorem). Two channels at full level give less than twice one.
//
// One channel alone, loaded by the 1 kOhm, was measured on a Mega ST with an
// oscilloscope for the 16 fixed volumes, normalised to volume 15 = 1 (Alive
// issue 9, "YM Volume Levels"). Those are the values below. The envelope's
// 32 levels: level 2n + 1 is fixed volume n; an even level 2n lies halfway
// (in dB) between its neighbours; level 1 is half of fixed volume 1, as the
// measurement puts fixed volume 0 at the noise floor.
constexpr double kMeasuredVolume[16] = {0.000, 0.005, 0.008, 0.012, 0.018, 0.024, 0.036, 0.048,
                                        0.069, 0.095, 0.139, 0.191, 0.287, 0.407, 0.648, 1.000};
constexpr double kLoadOhms = 1000.0;  // the ST's load on the tied pins
// A pin's source resistance at full volume. The one public measurement of
// this output stage under load is of the AY-3-8910, the design the YM-2149
// copies pin for pin: 0.925 V into 983 Ohm at volume 15, 3.438 V open, so
// 983 * (3.438 / 0.925 - 1) = 2,671 Ohm.
constexpr double kFullVolumeOhms = 2671.0;

using LevelCurve = std::array<double, 32>;

// One channel's level alone on the load, 0..1 of full volume.
LevelCurve SingleChannelCurve() {
  LevelCurve curve{};
  for (int n = 1; n < 16; ++n) curve[2 * n + 1] = kMeasuredVolume[n];
  for (int n = 2; n < 16; ++n) curve[2 * n] = std::sqrt(kMeasuredVolume[n - 1] * kMeasuredVolume[n]);
  curve[2] = kMeasuredVolume[1] / std::sqrt(2.0);
  curve[1] = kMeasuredVolume[1] / 2;
  return curve;
}

// Each level's conductance, in units of the load's. One channel alone gives
// the node v = g / (1 + g) of E; at full volume v = R_load / (R_load + R_full),
// and the measured curve scales that for the other levels.
LevelCurve Conductances() {
  const LevelCurve single = SingleChannelCurve();
  const double full = kLoadOhms / (kLoadOhms + kFullVolumeOhms);
  LevelCurve g{};
  for (int k = 0; k < 32; ++k) g[static_cast<size_t>(k)] = full * single[static_cast<size_t>(k)] / (1.0 - full * single[static_cast<size_t>(k)]);
  return g;
}

// The node's voltage for every combination of the three channels' levels,
// in output units: all three at full volume give Ym2149::kFullScale.
using MixTable = std::array<int32_t, 32 * 32 * 32>;

MixTable BuildMix() {
  const LevelCurve g = Conductances();
  auto node = [&](int a, int b, int c) {
    double sum = g[static_cast<size_t>(a)] + g[static_cast<size_t>(b)] + g[static_cast<size_t>(c)];
    return sum / (1.0 + sum);
  };
  const double scale = Ym2149::kFullScale / node(31, 31, 31);
  MixTable mix{};
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      for (int c = 0; c < 32; ++c) mix[static_cast<size_t>(a << 10 | b << 5 | c)] = static_cast<int32_t>(std::lround(scale * node(a, b, c)));
  return mix;
}

const MixTable& OutputTable() {
  static const MixTable table = BuildMix();
  return table;
}

}  // namespace

int Ym2149::Mix(int a, int b, int c) {
  auto level = [](int k) { return static_cast<size_t>(std::clamp(k, 0, 31)); };
  return OutputTable()[level(a) << 10 | level(b) << 5 | level(c)];
}

Ym2149::Ym2149(int sampleRate) : stepTable_(&Steps()), mixTable_(OutputTable().data()) {
  setSampleRate(sampleRate);
  reset();
}

void Ym2149::setSampleRate(int sampleRate) {
  sampleRate_ = std::clamp(sampleRate, 1000, 384000);
  highPassPole_ = static_cast<float>(std::exp(-2.0 * kPi * kHighPassHz / sampleRate_));
}

void Ym2149::reset() {
  std::memset(regs_, 0, sizeof regs_);
  std::memset(latched_, 0, sizeof latched_);
  selected_ = 0;
  tick_ = 0;
  for (int c = 0; c < 3; ++c) {
    toneNext_[c] = 1;
    toneOut_[c] = 0;
  }
  noiseNext_ = 2;
  noise_ = 1;
  envNext_ = 1;
  envLevel_ = 0;
  envStep_ = 0;
  envAttack_ = false;
  envHolding_ = true;
  output_ = 0;
  std::fill(steps_.begin(), steps_.end(), 0);
  stepsUsed_ = 0;
  framesBase_ = 0;
  integral_ = 0;
  highPassIn_ = highPassOut_ = 0;
}

namespace {

int64_t TonePeriod(const uint8_t* r, int c) { return std::max((r[2 * c + 1] & 0x0F) << 8 | r[2 * c], 1); }
int64_t NoisePeriod(const uint8_t* r) { return 2 * std::max(r[6] & 0x1F, 1); }
int64_t EnvelopePeriod(const uint8_t* r) { return std::max(r[12] << 8 | r[11], 1); }

}  // namespace

// The envelope level 0..31 channel c is heard at, 0 while its gate is closed.
int Ym2149::channelLevel(int c) const {
  uint8_t volume = regs_[8 + c];
  int level = (volume & 0x10) ? envLevel_ : ((volume & 0x0F) ? 2 * (volume & 0x0F) + 1 : 0);
  if (level == 0) return 0;
  // A disabled generator holds its input of the gate high.
  bool tone = toneOut_[c] || (regs_[7] & (1 << c));
  bool noise = (noise_ & 1) || (regs_[7] & (8 << c));
  return tone && noise ? level : 0;
}

void Ym2149::updateOutput(int64_t tick) {
  int32_t level = mixTable_[static_cast<size_t>(channelLevel(0) << 10 | channelLevel(1) << 5 | channelLevel(2))];
  if (level == output_) return;
  addStep(tick, level - output_);
  output_ = level;
}

// Inlined into the event loop, which places one step for most events.
[[gnu::always_inline]] inline void Ym2149::addStep(int64_t tick, int32_t delta) {
  // Time never runs back from 0, so the division is an unsigned one.
  const uint64_t exact = static_cast<uint64_t>(tick) * static_cast<uint64_t>(sampleRate_);  // in frames times kTickRate
  const uint64_t whole = exact / kTickRate;
  const uint64_t part = exact - whole * kTickRate;
  int64_t frame = std::max<int64_t>(static_cast<int64_t>(whole) - framesBase_, 0);
  // part * kPhases is below 2^28: a 32-bit division does.
  int phase = static_cast<int>(static_cast<uint32_t>(part) * kPhases / static_cast<uint32_t>(kTickRate));
  size_t end = static_cast<size_t>(frame) + kTaps;
  if (end > steps_.size()) [[unlikely]] steps_.resize(std::max<size_t>(end, steps_.size() * 2), 0);
  const int32_t* row = (*stepTable_)[static_cast<size_t>(phase)].data();
  int64_t* cells = steps_.data() + frame;
  [&]<size_t... k>(std::index_sequence<k...>) {  // every tap written out
    ((cells[k] += static_cast<int64_t>(row[k]) * delta), ...);
  }(std::make_index_sequence<kTaps>{});
  stepsUsed_ = std::max<int>(stepsUsed_, static_cast<int>(end));
}

void Ym2149::envelopeStart() {
  envAttack_ = (regs_[13] & 0x04) != 0;
  envStep_ = 0;
  envLevel_ = envAttack_ ? 0 : 31;
  envHolding_ = false;
  envNext_ = tick_ + EnvelopePeriod(regs_);
}

void Ym2149::envelopeAdvance() {
  if (++envStep_ < 32) {
    envLevel_ = envAttack_ ? envStep_ : 31 - envStep_;
    return;
  }
  // The end of a cycle: the shape's bits say what follows.
  const uint8_t shape = regs_[13];
  const bool hold = shape & 0x01, alternate = shape & 0x02, continues = shape & 0x08;
  if (!continues) {
    envHolding_ = true;
    envLevel_ = 0;
  } else if (hold) {
    envHolding_ = true;
    envLevel_ = (envAttack_ ? 31 : 0) ^ (alternate ? 31 : 0);
  } else {
    if (alternate) envAttack_ = !envAttack_;
    envStep_ = 0;
    envLevel_ = envAttack_ ? 0 : 31;
  }
}

void Ym2149::runTo(int64_t until) {
  // A generator that no channel hears moves without events; it is brought
  // up to date arithmetically below.
  bool toneHeard[3], noiseHeard = false, envelopeHeard = false;
  for (int c = 0; c < 3; ++c) {
    uint8_t volume = regs_[8 + c];
    bool sounding = (volume & 0x10) || (volume & 0x0F);
    toneHeard[c] = sounding && !(regs_[7] & (1 << c));
    noiseHeard |= sounding && !(regs_[7] & (8 << c));
    envelopeHeard |= (volume & 0x10) != 0;
  }
  // What each channel is heard at while the registers stand, as
  // channelLevel() works it out: its fixed volume or the envelope, and the
  // mixer's bits that hold its tone and noise inputs open.
  int fixedLevel[3];
  bool onEnvelope[3];
  uint32_t toneOpen[3], noiseOpen[3];
  for (int c = 0; c < 3; ++c) {
    const uint8_t volume = regs_[8 + c];
    onEnvelope[c] = (volume & 0x10) != 0;
    fixedLevel[c] = (volume & 0x0F) ? 2 * (volume & 0x0F) + 1 : 0;
    toneOpen[c] = (regs_[7] >> c) & 1;
    noiseOpen[c] = (regs_[7] >> (3 + c)) & 1;
  }
  // The generators' state is kept in locals while the events run (the steps
  // written on the way could otherwise be the members, as far as the
  // compiler knows), and a generator nobody hears has no next event.
  constexpr int64_t kNever = INT64_MAX;
  int64_t next0 = toneHeard[0] ? toneNext_[0] : kNever;
  int64_t next1 = toneHeard[1] ? toneNext_[1] : kNever;
  int64_t next2 = toneHeard[2] ? toneNext_[2] : kNever;
  const int64_t period0 = TonePeriod(regs_, 0), period1 = TonePeriod(regs_, 1), period2 = TonePeriod(regs_, 2);
  uint32_t out0 = toneOut_[0], out1 = toneOut_[1], out2 = toneOut_[2];
  int64_t noiseNext = noiseHeard ? noiseNext_ : kNever;
  const int64_t noisePeriod = NoisePeriod(regs_);
  uint32_t noise = noise_;
  int64_t envNext = envelopeHeard && !envHolding_ ? envNext_ : kNever;
  const int64_t envPeriod = EnvelopePeriod(regs_);
  int32_t output = output_;
  // Each channel's level, placed at its bits of the mix table's index.
  uint32_t placed0 = 0, placed1 = 0, placed2 = 0;
  auto place = [&] {
    placed0 = static_cast<uint32_t>(onEnvelope[0] ? envLevel_ : fixedLevel[0]) << 10;
    placed1 = static_cast<uint32_t>(onEnvelope[1] ? envLevel_ : fixedLevel[1]) << 5;
    placed2 = static_cast<uint32_t>(onEnvelope[2] ? envLevel_ : fixedLevel[2]);
  };
  place();
  for (;;) {
    const int64_t next = std::min(std::min(std::min(next0, next1), std::min(next2, noiseNext)), envNext);
    if (next >= until) break;
    if (next0 == next) {
      out0 ^= 1;
      next0 += period0;
    }
    if (next1 == next) {
      out1 ^= 1;
      next1 += period1;
    }
    if (next2 == next) {
      out2 ^= 1;
      next2 += period2;
    }
    if (noiseNext == next) {
      // x^17 + x^14 + 1: the bit shifted in is bit 0 xor bit 3.
      noise = (noise >> 1) | (((noise ^ (noise >> 3)) & 1) << 16);
      noiseNext += noisePeriod;
    }
    if (envNext == next) [[unlikely]] {
      envelopeAdvance();
      envNext_ += envPeriod;
      envNext = envHolding_ ? kNever : envNext_;
      place();
    }
    // A channel is heard while its tone and noise gates are both open.
    const uint32_t noiseBit = noise & 1;
    const uint32_t index = ((out0 | toneOpen[0]) & (noiseBit | noiseOpen[0])) * placed0 +
                           ((out1 | toneOpen[1]) & (noiseBit | noiseOpen[1])) * placed1 +
                           ((out2 | toneOpen[2]) & (noiseBit | noiseOpen[2])) * placed2;
    const int32_t level = mixTable_[index];
    if (level != output) {  // as updateOutput()
      addStep(next, level - output);
      output = level;
    }
  }
  output_ = output;
  noise_ = noise;
  if (noiseHeard) noiseNext_ = noiseNext;
  toneOut_[0] = static_cast<uint8_t>(out0);
  toneOut_[1] = static_cast<uint8_t>(out1);
  toneOut_[2] = static_cast<uint8_t>(out2);
  if (toneHeard[0]) toneNext_[0] = next0;
  if (toneHeard[1]) toneNext_[1] = next1;
  if (toneHeard[2]) toneNext_[2] = next2;
  // The generators nobody heard catch up.
  for (int c = 0; c < 3; ++c) {
    if (toneNext_[c] < until) {
      int64_t period = TonePeriod(regs_, c);
      int64_t flips = (until - 1 - toneNext_[c]) / period + 1;
      toneOut_[c] ^= static_cast<uint8_t>(flips & 1);
      toneNext_[c] += flips * period;
    }
  }
  if (noiseNext_ < until) {
    int64_t period = NoisePeriod(regs_);
    int64_t shifts = (until - 1 - noiseNext_) / period + 1;
    noiseNext_ += shifts * period;
    for (shifts %= 131071; shifts > 0; --shifts) noise_ = (noise_ >> 1) | (((noise_ ^ (noise_ >> 3)) & 1) << 16);
  }
  if (!envHolding_ && envNext_ < until) {
    int64_t period = EnvelopePeriod(regs_);
    int64_t steps = (until - 1 - envNext_) / period + 1;
    envNext_ += steps * period;
    // A shape repeats every 64 steps at most; one that holds does so within 32.
    if (steps > 64) steps = 64 + steps % 64;
    for (; steps > 0 && !envHolding_; --steps) envelopeAdvance();
  }
  tick_ = until;
}

void Ym2149::advanceTo(int64_t clock) {
  int64_t tick = clock / kTickClocks;
  if (tick > tick_) runTo(tick);
}

void Ym2149::write(int reg, uint8_t value) {
  reg &= 15;
  latched_[reg] = value;
  value &= kRegisterMask[reg];
  const uint8_t old = regs_[reg];
  regs_[reg] = value;
  if (reg < 6) {
    // A new tone period: the counter keeps its count, and a count already
    // past the new period ends at the next tick.
    int c = reg / 2;
    uint8_t saved[2] = {regs_[2 * c], regs_[2 * c + 1]};
    regs_[reg] = old;
    int64_t last = toneNext_[c] - TonePeriod(regs_, c);
    regs_[2 * c] = saved[0];
    regs_[2 * c + 1] = saved[1];
    toneNext_[c] = std::max(last + TonePeriod(regs_, c), tick_ + 1);
  } else if (reg == 6) {
    regs_[6] = old;
    int64_t last = noiseNext_ - NoisePeriod(regs_);
    regs_[6] = value;
    noiseNext_ = std::max(last + NoisePeriod(regs_), tick_ + 1);
  } else if (reg == 11 || reg == 12) {
    regs_[reg] = old;
    int64_t last = envNext_ - EnvelopePeriod(regs_);
    regs_[reg] = value;
    envNext_ = std::max(last + EnvelopePeriod(regs_), tick_ + 1);
  } else if (reg == 13) {
    envelopeStart();  // every write restarts the envelope, the same shape too
  }
  updateOutput(tick_);
}

void Ym2149::pull(int16_t* out, int frames) {
  if (frames <= 0) return;
  int64_t end = framesBase_ + frames;
  runTo(std::max(tick_, (end * kTickRate + sampleRate_ - 1) / sampleRate_));
  if (steps_.size() < static_cast<size_t>(frames)) steps_.resize(static_cast<size_t>(frames), 0);
  constexpr float kScale = 1.0f / kStepUnit;
  const int64_t* cells = steps_.data();
  int64_t sum = integral_;
  float x1 = highPassIn_, y1 = highPassOut_;
  const float pole = highPassPole_;
  for (int j = 0; j < frames; ++j) {
    sum += cells[j];
    float x = static_cast<float>(sum) * kScale;
    y1 = x - x1 + pole * y1;
    x1 = x;
    int16_t sample = static_cast<int16_t>(std::clamp(std::lrint(y1), -32768L, 32767L));
    out[2 * j] = sample;
    out[2 * j + 1] = sample;
  }
  integral_ = sum;
  highPassIn_ = x1;
  highPassOut_ = y1;
  int64_t* data = steps_.data();
  if (stepsUsed_ > frames) {
    std::memmove(data, data + frames, static_cast<size_t>(stepsUsed_ - frames) * sizeof(int64_t));
    std::fill(data + (stepsUsed_ - frames), data + stepsUsed_, 0);
  } else {
    std::fill(data, data + std::max(stepsUsed_, 0), 0);
  }
  stepsUsed_ = std::max(stepsUsed_ - frames, 0);
  framesBase_ = end;
}

}  // namespace kit
