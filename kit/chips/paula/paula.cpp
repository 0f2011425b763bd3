#include "kit/chips/paula/paula.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "kit/chips/band_limited_step.h"

namespace kit {
namespace {

constexpr int kTaps = Paula::kStepTaps;
constexpr int kPhases = Paula::kStepPhases;
constexpr int kStepUnit = 1 << 15;  // a whole step in the table's units

// The Amiga 500's fixed output filter: 360 ohm into 0.1 uF, one pole at
// 1 / (2 pi R C) = 4,421 Hz.
constexpr double kFilterR = 360.0;
constexpr double kFilterC = 0.1e-6;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFilterCutoff = 1.0 / (2.0 * kPi * kFilterR * kFilterC);

// The A500's LED filter: a two-pole Butterworth low-pass at about 3.3 kHz.
constexpr double kLedCutoff = 3275.0;
constexpr double kLedQ = 0.70710678118654752;

// The steps are band-limited to 0.45 of the output rate, just under half.
constexpr double kStepBandwidth = 0.45;

using StepTable = std::array<std::array<double, kTaps>, kPhases>;

// The step, one row per phase (where between two output frames it falls).
const StepTable& Steps() {
  static const StepTable table = BandLimitedStepTable<double, kTaps, kPhases>(kStepBandwidth, kStepUnit);
  return table;
}

}  // namespace

// The LED filter at `rate`, as a biquad whose response follows the analogue
// filter's up to the top of the band (a bilinear transform squeezes the
// whole analogue axis under the Nyquist frequency: 3 dB too steep at 10 kHz
// and 11 dB at 16 kHz at 44.1 kHz). The poles are the analogue poles mapped
// through z = e^(sT), so the resonance sits where it should. The zeros are a
// single one, chosen so that the squared magnitude equals the analogue's at
// 0 Hz (1) and at the cut-off (1/2). Written with p = sin^2(w/2), a biquad's
// squared magnitude is (B0 (1-p) + B1 p + B2 4p(1-p)) over the same form in
// A0, A1, A2 for the poles, where for 1 + a1 z^-1 + a2 z^-2: A0 = (1+a1+a2)^2,
// A1 = (1-a1+a2)^2, A2 = -4 a2; for b0 + b1 z^-1: B0 = (b0+b1)^2, B1 =
// (b0-b1)^2, B2 = 0. At 44.1 kHz it keeps within 0.5 dB of the analogue
// filter up to 16 kHz, 1.7 dB at 20 kHz. For output rates whose Nyquist
// frequency is near the cut-off, the cut-off is held to 0.45 of the rate.
Paula::Biquad Paula::LedFilter(int rate) {
  const double cutoff = std::min(kLedCutoff, 0.45 * rate);
  const double w0 = 2.0 * kPi * cutoff / rate;
  const double damping = 1.0 / (2.0 * kLedQ);  // zeta: 0.707 for Butterworth
  const double radius = std::exp(-damping * w0);
  const double a1 = -2.0 * radius * std::cos(std::sqrt(1.0 - damping * damping) * w0);
  const double a2 = radius * radius;
  const double A0 = (1 + a1 + a2) * (1 + a1 + a2), A1 = (1 - a1 + a2) * (1 - a1 + a2), A2 = -4 * a2;
  const double p = std::sin(w0 / 2) * std::sin(w0 / 2);
  const double poles = A0 * (1 - p) + A1 * p + A2 * 4 * p * (1 - p);  // at the cut-off
  const double atCutoff = kLedQ * kLedQ;  // the analogue squared magnitude there
  const double B0 = A0;
  const double B1 = std::max((atCutoff * poles - B0 * (1 - p)) / p, 0.0);
  const double sum = std::sqrt(B0), difference = std::sqrt(B1);  // b0 + b1, b0 - b1
  Biquad q;
  q.b0 = static_cast<float>((sum + difference) / 2);
  q.b1 = static_cast<float>((sum - difference) / 2);
  q.b2 = 0;
  q.a1 = static_cast<float>(a1);
  q.a2 = static_cast<float>(a2);
  return q;
}

Paula::Paula(int sampleRate) {
  stepTable_ = &Steps();
  setSampleRate(sampleRate);
  setBlend(kDefaultBlend);
  reset();
}

void Paula::reset(bool ledFilter) {
  for (int x = 0; x < 4; ++x) {
    channels_[x] = Channel{};
    channels_[x].side = (x == 0 || x == 3) ? 0 : 1;
  }
  dmacon_ = intena_ = intreq_ = adkcon_ = 0;
  now_ = 0;
  framesBase_ = 0;
  stepsUsed_ = 0;
  for (int side = 0; side < 2; ++side) {
    std::fill(steps_[side].begin(), steps_[side].end(), 0);
    integral_[side] = 0;
    filtered_[side] = 0;
    ledState_[side][0] = ledState_[side][1] = 0;
  }
  ledOn_ = ledTarget_ = ledFilter;
  ledSwitches_.clear();
}

void Paula::setSampleRate(int sampleRate) {
  sampleRate_ = std::clamp(sampleRate, 1000, 384000);
  filterCoefficient_ = static_cast<float>(1.0 - std::exp(-2.0 * kPi * kFilterCutoff / sampleRate_));
  framesPerTick_ = static_cast<double>(sampleRate_) / kClock;
  led_ = LedFilter(sampleRate_);
}

void Paula::setLedFilter(bool on) {
  if (on == ledTarget_) return;
  ledTarget_ = on;
  double position = static_cast<double>(now_) * framesPerTick_ - static_cast<double>(framesBase_);
  int64_t frame = std::max<int64_t>(static_cast<int64_t>(std::max(position, 0.0)) + kTaps / 2, 0);
  if (!ledSwitches_.empty()) frame = std::max(frame, ledSwitches_.back().first);
  ledSwitches_.emplace_back(frame, on);
}

void Paula::setBlend(int blend) {
  blend = std::clamp(blend, 0, 65536);
  cross_ = static_cast<float>(blend / 65536.0);
  keep_ = 1.0f - cross_;
}

void Paula::attachChipMemory(const uint8_t* memory, uint32_t size) {
  chip_ = memory;
  chipSize_ = memory ? size : 0;
}

int Paula::period(const Channel& c) const { return std::max<int>(c.per, kMinPeriod); }

void Paula::addStep(int side, int64_t tick, int32_t delta) {
  // Position in output frames from the first frame not yet pulled; doubles
  // keep a millionth of a frame for longer than any track runs.
  double position = std::max(static_cast<double>(tick) * framesPerTick_ - static_cast<double>(framesBase_), 0.0);
  int64_t frame = static_cast<int64_t>(position);
  int phase = std::min(static_cast<int>((position - static_cast<double>(frame)) * kPhases), kPhases - 1);
  size_t end = static_cast<size_t>(frame) + kTaps;
  if (end > steps_[0].size()) {
    size_t grown = std::max<size_t>(end, steps_[0].size() * 2);
    steps_[0].resize(grown, 0);
    steps_[1].resize(grown, 0);
  }
  const double* row = (*static_cast<const StepTable*>(stepTable_))[phase].data();
  double* cells = steps_[side].data() + frame;
  // Two taps at a time: the compiler's vector pairs map onto SSE2.
  using Pair = double __attribute__((vector_size(16)));
  const Pair height = {static_cast<double>(delta), static_cast<double>(delta)};
  for (int k = 0; k < kTaps; k += 2) {
    Pair taps, sums;
    std::memcpy(&taps, row + k, sizeof taps);
    std::memcpy(&sums, cells + k, sizeof sums);
    sums += taps * height;
    std::memcpy(cells + k, &sums, sizeof sums);
  }
  stepsUsed_ = std::max<int>(stepsUsed_, static_cast<int>(end));
}

void Paula::setLevel(Channel& c, int64_t tick, int32_t level) {
  if (level == c.level) return;
  addStep(c.side, tick, level - c.level);
  c.level = level;
}

static int32_t Volume(uint16_t vol) { return (vol & 0x40) ? 64 : (vol & 0x3F); }

void Paula::fetchWord(Channel& c, int x) {
  if (c.wordsLeft == 0) {  // the length ran out: reload from the live registers
    c.ptr = c.lc;
    c.wordsLeft = c.len ? c.len : 65536;
    intreq_ |= static_cast<uint16_t>(0x80 << x);
  }
  c.word = (chip_ && c.ptr + 1 < chipSize_) ? static_cast<uint16_t>(chip_[c.ptr] << 8 | chip_[c.ptr + 1]) : 0;
  c.ptr += 2;
  --c.wordsLeft;
}

// The first tick after `tick` at which channel x's DMA slot comes.
static int64_t NextSlot(int64_t tick, int x) {
  const int64_t slot = Paula::kAudioSlot + 2 * x;
  int64_t at = tick - tick % Paula::kLineTicks + slot;
  return at > tick ? at : at + Paula::kLineTicks;
}

void Paula::runChannel(Channel& c, int x, int64_t until) {
  while ((c.dmaOn || c.manualBytes > 0) && c.nextTick < until) {
    int64_t tick = c.nextTick;
    uint16_t word;
    if (c.dmaOn) {
      // A new word starts: the one the DMA brought, or, when it has not yet
      // come, the last one again.
      if (c.highNext && c.wordDue <= tick) {
        fetchWord(c, x);
        c.wordDue = NextSlot(tick, x);
      }
      word = c.word;
    } else {
      word = c.dat;
      if (--c.manualBytes == 0) intreq_ |= static_cast<uint16_t>(0x80 << x);
    }
    c.sample = static_cast<int8_t>(c.highNext ? word >> 8 : word & 0xFF);
    c.highNext = !c.highNext;
    setLevel(c, tick, c.sample * Volume(c.vol));
    c.nextTick = tick + period(c);
  }
}

void Paula::advanceTo(int64_t tick) {
  if (tick <= now_) return;
  for (int x = 0; x < 4; ++x) runChannel(channels_[x], x, tick);
  now_ = tick;
}

void Paula::startDma(Channel& c) {
  // State 001 of the manual: location and length are latched, the interrupt is raised.
  int x = static_cast<int>(&c - channels_);
  c.dmaOn = true;
  c.manualBytes = 0;
  c.ptr = c.lc;
  c.wordsLeft = c.len ? c.len : 65536;
  intreq_ |= static_cast<uint16_t>(0x80 << x);
  c.highNext = true;
  c.nextTick = now_;
  c.wordDue = now_;
}

void Paula::stopDma(Channel& c) {
  // Back to state 000: the channel goes quiet.
  c.dmaOn = false;
  c.manualBytes = 0;
  c.sample = 0;
  setLevel(c, now_, 0);
}

void Paula::updateDma() {
  bool master = (dmacon_ & 0x0200) != 0;
  for (int x = 0; x < 4; ++x) {
    Channel& c = channels_[x];
    bool on = master && (dmacon_ & (1 << x));
    if (on && !c.dmaOn) startDma(c);
    if (!on && c.dmaOn) stopDma(c);
  }
}

void Paula::pokeAUDxLCH(int x, uint16_t value) {
  Channel& c = channels_[x & 3];
  c.lc = (c.lc & 0xFFFF) | (static_cast<uint32_t>(value & 0x1F) << 16);
}

void Paula::pokeAUDxLCL(int x, uint16_t value) {
  Channel& c = channels_[x & 3];
  c.lc = (c.lc & 0x1F0000) | (value & 0xFFFE);
}

void Paula::pokeAUDxLEN(int x, uint16_t value) { channels_[x & 3].len = value; }

void Paula::pokeAUDxPER(int x, uint16_t value) { channels_[x & 3].per = value; }

void Paula::pokeAUDxVOL(int x, uint16_t value) {
  Channel& c = channels_[x & 3];
  c.vol = value & 0x7F;
  setLevel(c, now_, c.sample * Volume(c.vol));
}

void Paula::pokeAUDxDAT(int x, uint16_t value) {
  Channel& c = channels_[x & 3];
  c.dat = value;
  if (c.dmaOn) return;  // with DMA running the channel feeds itself
  c.manualBytes = 2;
  c.highNext = true;
  c.nextTick = now_;
}

static void SetOrClear(uint16_t& reg, uint16_t value) {
  if (value & 0x8000)
    reg |= value & 0x7FFF;
  else
    reg &= ~value;
}

void Paula::pokeDMACON(uint16_t value) {
  SetOrClear(dmacon_, value);
  updateDma();
}

void Paula::pokeINTENA(uint16_t value) { SetOrClear(intena_, value); }
void Paula::pokeINTREQ(uint16_t value) { SetOrClear(intreq_, value); }
void Paula::pokeADKCON(uint16_t value) { SetOrClear(adkcon_, value); }

void Paula::write(uint32_t offset, uint16_t value) {
  switch (offset) {
    case DMACON: pokeDMACON(value); return;
    case INTENA: pokeINTENA(value); return;
    case INTREQ: pokeINTREQ(value); return;
    case ADKCON: pokeADKCON(value); return;
    default: break;
  }
  if (offset < AUD0LCH || offset >= kAudioEnd) return;
  int x = static_cast<int>((offset - AUD0LCH) >> 4);
  switch (offset & 0xE) {
    case 0x0: pokeAUDxLCH(x, value); break;
    case 0x2: pokeAUDxLCL(x, value); break;
    case 0x4: pokeAUDxLEN(x, value); break;
    case 0x6: pokeAUDxPER(x, value); break;
    case 0x8: pokeAUDxVOL(x, value); break;
    case 0xA: pokeAUDxDAT(x, value); break;
    default: break;
  }
}

uint16_t Paula::read(uint32_t offset) const {
  switch (offset) {
    case DMACONR: return peekDMACONR();
    case ADKCONR: return peekADKCONR();
    case INTENAR: return peekINTENAR();
    case INTREQR: return peekINTREQR();
    default: return 0;
  }
}

void Paula::pull(int16_t* out, int frames) {
  if (frames <= 0) return;
  int64_t end = framesBase_ + frames;
  advanceTo((end * kClock + sampleRate_ - 1) / sampleRate_);
  if (steps_[0].size() < static_cast<size_t>(frames)) {
    steps_[0].resize(frames, 0);
    steps_[1].resize(frames, 0);
  }
  constexpr float kScale = 2.0f / kStepUnit;  // two channels of +-8192 fill 16 bits
  const float a = filterCoefficient_;
  const Biquad q = led_;
  const double* left = steps_[0].data();
  const double* right = steps_[1].data();
  double sumL = integral_[0], sumR = integral_[1];
  float yL = filtered_[0], yR = filtered_[1];
  float sL1 = ledState_[0][0], sL2 = ledState_[0][1], sR1 = ledState_[1][0], sR2 = ledState_[1][1];
  size_t switchesDone = 0;
  int j = 0;
  while (j < frames) {
    // Up to the next switch of the LED filter, one state throughout.
    while (switchesDone < ledSwitches_.size() && ledSwitches_[switchesDone].first <= j)
      ledOn_ = ledSwitches_[switchesDone++].second;
    int until = frames;
    if (switchesDone < ledSwitches_.size()) until = static_cast<int>(std::min<int64_t>(ledSwitches_[switchesDone].first, frames));
    const bool led = ledOn_;
    for (; j < until; ++j) {
      sumL += left[j];
      sumR += right[j];
      yL += a * (static_cast<float>(sumL) * kScale - yL);
      yR += a * (static_cast<float>(sumR) * kScale - yR);
      // The biquad, transposed direct form II.
      float zL = q.b0 * yL + sL1;
      sL1 = q.b1 * yL - q.a1 * zL + sL2;
      sL2 = q.b2 * yL - q.a2 * zL;
      float zR = q.b0 * yR + sR1;
      sR1 = q.b1 * yR - q.a1 * zR + sR2;
      sR2 = q.b2 * yR - q.a2 * zR;
      float hL = led ? zL : yL;
      float hR = led ? zR : yR;
      float outL = hL * keep_ + hR * cross_;
      float outR = hR * keep_ + hL * cross_;
      out[2 * j] = static_cast<int16_t>(std::clamp(std::lrint(outL), -32768L, 32767L));
      out[2 * j + 1] = static_cast<int16_t>(std::clamp(std::lrint(outR), -32768L, 32767L));
    }
  }
  ledSwitches_.erase(ledSwitches_.begin(), ledSwitches_.begin() + static_cast<std::ptrdiff_t>(switchesDone));
  for (auto& waiting : ledSwitches_) waiting.first -= frames;
  ledState_[0][0] = sL1;
  ledState_[0][1] = sL2;
  ledState_[1][0] = sR1;
  ledState_[1][1] = sR2;
  integral_[0] = sumL;
  integral_[1] = sumR;
  filtered_[0] = yL;
  filtered_[1] = yR;
  // Keep the steps that reach past the frames just pulled.
  for (int side = 0; side < 2; ++side) {
    double* cells = steps_[side].data();
    if (stepsUsed_ > frames) {
      std::memmove(cells, cells + frames, (stepsUsed_ - frames) * sizeof(double));
      std::fill(cells + (stepsUsed_ - frames), cells + stepsUsed_, 0);
    } else {
      std::fill(cells, cells + std::max(stepsUsed_, 0), 0);
    }
  }
  stepsUsed_ = std::max(stepsUsed_ - frames, 0);
  framesBase_ = end;
}

}  // namespace kit
