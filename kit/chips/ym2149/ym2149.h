// The YM-2149 sound chip of the Atari ST, clocked at about 2 MHz: three square-wave
// tone channels, a noise generator and an envelope generator, mixed by
// register 7, each at one of 32 levels of the chip's logarithmic volume curve,
// and joined as the ST's output stage joins them (see Mix()).
//
// Time runs in master clocks (kClock) from the last reset; everything
// inside the chip moves in ticks of 8 clocks. Whoever drives the chip moves it
// forward with advanceTo() before each register access, so a write lands at
// the clock the CPU made it; pull() then turns the elapsed time into output
// frames. Every change of the joined output is placed in the output as a
// band-limited step (so the chip's ultrasonic square waves do not fold back),
// then a one-pole high-pass takes the DC away, as the machine's coupling
// capacitor does. Both output channels carry the same signal.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace kit {

class Ym2149 {
 public:
  // Hz: a quarter of 8,010,613 Hz (the STE's sound oscillator), rounded to
  // a multiple of 8 so that a tick is a whole number of hertz (1.4 ppm off).
  // Real tunes rendered by an independent ST player sit 2.3 cents above a
  // round 2 MHz chip's pitch; at this clock they agree within 0.1 cent.
  static constexpr int64_t kClock = 2002656;
  static constexpr int kTickClocks = 8;       // the chip's generators move every 8 clocks
  // All three channels at full volume, in output units. The band-limited
  // steps overshoot by under 10 %, and the DC filter centres the signal, so
  // even a square wave of all three at full volume stays inside 16 bits.
  static constexpr int kFullScale = 29000;

  // Band-limited steps: kStepTaps output frames long, kStepPhases positions
  // between two frames; the output lags the chip by half the taps.
  static constexpr int kStepTaps = 16;
  static constexpr int kStepPhases = 1024;

  explicit Ym2149(int sampleRate = 44100);

  // Power-on state at clock 0: registers clear, outputs and filters at rest.
  void reset();
  void setSampleRate(int sampleRate);
  int sampleRate() const { return sampleRate_; }

  // Runs the chip up to (not including) `clock`. Earlier clocks are ignored.
  void advanceTo(int64_t clock);
  int64_t now() const { return tick_ * kTickClocks; }

  // The bus side: a register is selected, then written or read. Selecting a
  // number above 15 leaves no register selected (reads give $FF, writes
  // are lost).
  void select(uint8_t reg) { selected_ = reg; }
  uint8_t selected() const { return selected_; }
  void writeData(uint8_t value) {
    if (selected_ < 16) write(selected_, value);
  }
  uint8_t readData() const { return selected_ < 16 ? read(selected_) : 0xFF; }

  // Register access at now(). The sound uses only each register's defined
  // bits; a read gives back the whole byte last written (the YM2149 keeps
  // all eight bits, where the AY-3-8910 drops the undefined ones).
  void write(int reg, uint8_t value);
  uint8_t read(int reg) const { return latched_[reg & 15]; }

  // Writes `frames` stereo frames (left first, both the same) and moves time
  // to their end; the fraction between frames and ticks carries over.
  void pull(int16_t* out, int frames);
  int64_t framesPulled() const { return framesBase_; }

  // The output for the three channels at envelope levels 0..31 (fixed
  // volume n sounds as envelope level 2n + 1; 0, or a closed gate, is
  // silence). The ST ties the chip's three pins together, so this is not
  // the sum of three channels alone: see ym2149.cpp for the circuit.
  static int Mix(int a, int b, int c);
  // One channel alone at envelope level 0..31.
  static int Level(int step) { return Mix(step, 0, 0); }

  // Inspection, for tests.
  int envelopeStep() const { return envLevel_; }
  uint32_t noiseRegister() const { return noise_; }
  bool toneOutput(int channel) const { return toneOut_[channel] != 0; }

 private:
  void runTo(int64_t tick);
  void envelopeStart();
  void envelopeAdvance();
  int channelLevel(int channel) const;
  void updateOutput(int64_t tick);
  void addStep(int64_t tick, int32_t delta);

  const std::array<std::array<int32_t, kStepTaps>, kStepPhases>* stepTable_;  // the band-limited step, one row a phase
  const int32_t* mixTable_;  // Mix() for every combination, a 15-bit index
  int sampleRate_ = 44100;
  uint8_t regs_[16] = {};     // the defined bits, as the sound uses them
  uint8_t latched_[16] = {};  // the bytes as written, as reads give them
  uint8_t selected_ = 0;
  int64_t tick_ = 0;  // the chip's time, in ticks of 8 clocks

  // Tone: each square flips every `period` ticks.
  int64_t toneNext_[3] = {0, 0, 0};
  uint8_t toneOut_[3] = {0, 0, 0};
  // Noise: a 17-bit shift register moved every 2 * period ticks.
  int64_t noiseNext_ = 0;
  uint32_t noise_ = 1;
  // Envelope: 32 steps a cycle, one every `period` ticks.
  int64_t envNext_ = 0;
  int envLevel_ = 0;  // 0..31, as heard
  int envStep_ = 0;   // steps into the current cycle, 0..31
  bool envAttack_ = false;  // the current cycle rises
  bool envHolding_ = false;

  int32_t output_ = 0;  // the joined output of the three channels, as placed in the output

  // Steps waiting to be integrated, indexed from frame framesBase_: whole
  // numbers, so the running sum never drifts.
  std::vector<int64_t> steps_;
  int stepsUsed_ = 0;
  int64_t framesBase_ = 0;
  int64_t integral_ = 0;
  float highPassIn_ = 0;   // the last input of the DC filter
  float highPassOut_ = 0;  // and its output
  float highPassPole_ = 0;
};

}  // namespace kit
