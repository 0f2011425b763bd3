// Instruments as synthesis recipes.
//
// Tonal instruments are built additively from whole harmonics of one period of P
// samples, so they are band-limited and exactly periodic. The sample holds
// `attack` periods (a filter sweep from `cutoffStart` to `cutoff`) and then a loop
// of `cycles` periods; detuned voices complete a whole number of cycles more or
// fewer within the loop, so the loop end meets the loop start exactly. Every partial
// starts at phase 0, so a note starts from silence without a click.
//
//   wave saw|square|pulse|triangle|sine|partials   duty d     partials a1 a2 ...
//   period P   cycles M   attack A   voices V   spread S (cycles per loop between voices)
//   chord r1 r2 ...   (whole frequency ratios, the first is the note played)
//   harmonics H   cutoff C   cutoffStart C0   resonance R   (in harmonics of the note)
//
// Drums are one-shots at `rate` Hz that play at their own speed on C-4:
//   wave drum   rate R   length seconds
//   tone startHz endHz dropSeconds decaySeconds level     noise level decaySeconds lowHz highHz
//   bursts n spacingSeconds   drive d
//
// Both: gain g (peak as a part of full scale), bits 8|16, transpose semitones.
#include <cmath>
#include <stdexcept>

#include "music/synth/song.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653005986;
constexpr double kXmBaseRate = 8363.0;

struct Recipe {
  const Instrument& inst;

  bool Has(const char* key) const { return inst.params.count(key) != 0; }
  const std::vector<std::string>& Words(const char* key) const { return inst.params.at(key); }
  double Number(const char* key, double fallback, size_t index = 0) const {
    auto it = inst.params.find(key);
    if (it == inst.params.end() || it->second.size() <= index) return fallback;
    return std::stod(it->second[index]);
  }
  std::string Word(const char* key, const char* fallback) const {
    auto it = inst.params.find(key);
    return it == inst.params.end() || it->second.empty() ? fallback : it->second[0];
  }
};

// The amplitude of harmonic h (1-based) of one cycle of the wave.
double HarmonicAmplitude(const Recipe& r, const std::string& wave, int32_t h) {
  if (wave == "saw") return 1.0 / h;
  if (wave == "square") return h % 2 == 1 ? 1.0 / h : 0.0;
  if (wave == "pulse") return std::sin(kPi * h * r.Number("duty", 0.25)) / h;
  if (wave == "triangle") return h % 2 == 1 ? ((h / 2) % 2 == 0 ? 1.0 : -1.0) / (double(h) * h) : 0.0;
  if (wave == "sine") return h == 1 ? 1.0 : 0.0;
  if (wave == "partials") return r.Number("partials", 0.0, static_cast<size_t>(h - 1));
  throw std::runtime_error("instrument " + r.inst.name + ": unknown wave " + wave);
}

void SetPitch(Instrument& inst, double rateAtMiddleC, int32_t transpose) {
  int32_t total = static_cast<int32_t>(std::lround(12.0 * std::log2(rateAtMiddleC / kXmBaseRate) * 128.0));
  int32_t rel = static_cast<int32_t>(std::lround(total / 128.0));
  inst.relativeNote = rel + transpose;
  inst.finetune = total - rel * 128;
}

std::vector<double> RenderTonal(Instrument& inst, const Recipe& r) {
  std::string wave = r.Word("wave", "saw");
  int32_t period = static_cast<int32_t>(r.Number("period", 64));
  int32_t cycles = static_cast<int32_t>(r.Number("cycles", 1));
  int32_t attack = static_cast<int32_t>(r.Number("attack", 0));
  int32_t voices = static_cast<int32_t>(r.Number("voices", 1));
  int32_t spread = static_cast<int32_t>(r.Number("spread", 1));
  double cutoff = r.Number("cutoff", 1000.0);
  double cutoffStart = r.Number("cutoffStart", cutoff);
  double resonance = r.Number("resonance", 0.0);
  std::vector<int32_t> chord = {1};
  if (r.Has("chord")) {
    chord.clear();
    for (const std::string& w : r.Words("chord")) chord.push_back(std::stoi(w));
  }
  double root = chord[0];
  double maxHarmonic = r.Number("harmonics", period / 2.0);
  if (period < 8 || cycles < 1 || attack < 0 || voices < 1 || voices > 8)
    throw std::runtime_error("instrument " + inst.name + ": bad period, cycles, attack or voices");

  // Voice offsets in cycles per loop: odd counts 0, -s, +s, -2s ...; even counts -s, +s, -2s, +2s ...
  std::vector<int32_t> offsets;
  for (int32_t v = 0; v < voices; ++v) {
    int32_t k = voices % 2 == 1 ? (v + 1) / 2 : v / 2 + 1;
    bool down = voices % 2 == 1 ? v % 2 == 1 : v % 2 == 0;
    offsets.push_back((down ? -k : k) * spread);
  }

  struct Partial {
    double frequency;  // cycles per sample
    double amplitude;
    double ratio;      // in harmonics of the note
  };
  std::vector<Partial> partials;
  for (int32_t v = 0; v < voices; ++v) {
    if (cycles + offsets[v] <= 0) throw std::runtime_error("instrument " + inst.name + ": spread too wide");
    double stretch = double(cycles + offsets[v]) / cycles;
    for (int32_t c : chord) {
      for (int32_t h = 1;; ++h) {
        double ratio = double(c) * h / root;
        double frequency = double(c) * h * stretch / period;
        if (ratio > maxHarmonic || frequency >= 0.5) break;
        double a = HarmonicAmplitude(r, wave, h);
        if (a == 0.0) continue;
        partials.push_back({frequency, a, ratio});
      }
    }
  }

  int32_t attackLength = attack * period;
  int32_t length = (attack + cycles) * period;
  std::vector<double> out(length, 0.0);
  for (int32_t n = 0; n < length; ++n) {
    double c = n < attackLength ? cutoffStart * std::pow(cutoff / cutoffStart, double(n) / attackLength) : cutoff;
    double sum = 0.0;
    for (const Partial& p : partials) {
      double x = p.ratio / c;
      double gain = 1.0 / std::sqrt(1.0 + x * x * x * x);
      if (resonance > 0.0) gain *= 1.0 + resonance * std::exp(-(x - 1.0) * (x - 1.0) * 20.0);
      sum += p.amplitude * gain * std::sin(2.0 * kPi * p.frequency * n);
    }
    out[n] = sum;
  }
  inst.loopStart = attackLength;
  inst.loopLength = cycles * period;
  SetPitch(inst, kMiddleC * period / root, static_cast<int32_t>(r.Number("transpose", 0)));
  return out;
}

std::vector<double> RenderDrum(Instrument& inst, const Recipe& r) {
  double rate = r.Number("rate", 44100);
  int32_t length = static_cast<int32_t>(r.Number("length", 0.3) * rate);
  double toneStart = r.Number("tone", 0, 0), toneEnd = r.Number("tone", 0, 1);
  double toneDrop = r.Number("tone", 0.01, 2), toneDecay = r.Number("tone", 0.1, 3);
  double toneLevel = r.Number("tone", 0, 4);
  double noiseLevel = r.Number("noise", 0, 0), noiseDecay = r.Number("noise", 0.05, 1);
  double lowHz = r.Number("noise", 20000, 2), highHz = r.Number("noise", 20, 3);
  int32_t bursts = static_cast<int32_t>(r.Number("bursts", 1, 0));
  double spacing = r.Number("bursts", 0.01, 1);
  double drive = r.Number("drive", 0.0);
  double lowCoef = 1.0 - std::exp(-2.0 * kPi * lowHz / rate);
  double highCoef = std::exp(-2.0 * kPi * highHz / rate);

  std::vector<double> out(length, 0.0);
  uint32_t seed = 0x2545F491u;
  double phase = 0.0, low = 0.0, highIn = 0.0, highOut = 0.0;
  for (int32_t n = 0; n < length; ++n) {
    double t = n / rate;
    double f = toneEnd + (toneStart - toneEnd) * std::exp(-t / toneDrop);
    double tone = toneLevel * std::exp(-t / toneDecay) * std::sin(2.0 * kPi * phase);
    phase += f / rate;
    seed = seed * 1664525u + 1013904223u;
    double white = (seed >> 8) / double(1 << 24) * 2.0 - 1.0;
    low += lowCoef * (white - low);
    highOut = highCoef * (highOut + low - highIn);
    highIn = low;
    double env = 0.0;
    for (int32_t b = 0; b < bursts; ++b) {
      double tb = t - b * spacing;
      if (tb >= 0.0) env = std::max(env, std::exp(-tb / (b + 1 == bursts ? noiseDecay : spacing * 0.35)));
    }
    double v = tone + noiseLevel * env * highOut;
    if (drive > 0.0) v = std::tanh(drive * v) / std::tanh(drive);
    out[n] = v;
  }
  int32_t fade = std::min<int32_t>(length, static_cast<int32_t>(rate * 0.004));
  for (int32_t i = 0; i < fade; ++i) out[length - 1 - i] *= double(i) / fade;
  inst.loopStart = 0;
  inst.loopLength = 0;
  SetPitch(inst, rate, static_cast<int32_t>(r.Number("transpose", 0)));
  return out;
}

}  // namespace

void Synthesise(Instrument& inst) {
  Recipe r{inst};
  std::vector<double> wave = r.Word("wave", "saw") == "drum" ? RenderDrum(inst, r) : RenderTonal(inst, r);
  double peak = 1e-9;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  double scale = r.Number("gain", 0.97) / peak;
  inst.sixteenBit = r.Number("bits", 16) != 8;
  inst.samples.resize(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    double v = wave[i] * scale;
    inst.samples[i] = inst.sixteenBit ? static_cast<int16_t>(std::lround(v * 32767.0))
                                      : static_cast<int16_t>(std::lround(v * 127.0) * 256);
  }
}
