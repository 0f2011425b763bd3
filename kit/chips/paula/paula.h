// Paula: the Amiga's four DMA audio channels, resampled to the host's rate.
//
// Time runs in colour-clock ticks (PAL, 3,546,895 Hz) from the last reset.
// Whoever drives Paula moves it forward with advanceTo() before each register
// write, so a write lands at the tick the CPU made it; pull() then turns the
// elapsed time into output frames. Every change of a channel's output level is
// placed in the output as a band-limited step, so notes far above the output
// rate do not fold back. The Amiga's fixed one-pole output filter follows, then
// the A500's switchable "LED" filter (two poles, Butterworth, 3,275 Hz) while
// it is on, then the stereo blend.
//
// Channels 0 and 3 feed the left side, 1 and 2 the right.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace kit {

class Paula {
 public:
  static constexpr int64_t kClock = 3546895;  // PAL colour clock, Hz
  // The DMA brings each channel one word a line, in the channel's own slot:
  // a PAL line is 227 colour clocks, tick 0 the start of a line, and the
  // audio slots sit at colour clocks $0D, $0F, $11 and $13 of each line.
  static constexpr int64_t kLineTicks = 227;
  static constexpr int64_t kAudioSlot = 0x0D;  // channel x's at kAudioSlot + 2 x
  // Periods below half a line outrun the DMA: a word asked for that has not
  // come by the time it is due leaves the last one to play again, so every
  // period under 113.5 sounds one word a line. Periods under kMinPeriod play
  // as kMinPeriod: they only swap a word's two bytes faster, above hearing.
  static constexpr int kMinPeriod = 64;
  static constexpr int kDefaultBlend = 0x5000;

  // Custom register offsets from $DFF000 that Paula answers.
  enum Register : uint32_t {
    DMACONR = 0x002,
    ADKCONR = 0x010,
    INTENAR = 0x01C,
    INTREQR = 0x01E,
    DMACON = 0x096,
    INTENA = 0x09A,
    INTREQ = 0x09C,
    ADKCON = 0x09E,
    AUD0LCH = 0x0A0,  // AUDx registers follow every $10 bytes
    kAudioEnd = 0x0E0,
  };

  // One channel's registers and its DMA state, readable for inspection.
  struct Channel {
    // Registers as last written.
    uint32_t lc = 0;  // AUDxLCH:AUDxLCL, bit 0 clear
    uint16_t len = 0;
    uint16_t per = 0;
    uint16_t vol = 0;
    uint16_t dat = 0;
    // DMA state: pointer and words left are latched at DMA start and reloaded
    // from lc/len whenever the words run out. The first word is there at
    // once; each word that starts playing asks for the next, which lands at
    // the channel's next slot.
    bool dmaOn = false;
    int manualBytes = 0;  // bytes still to play from a CPU write to AUDxDAT
    uint32_t ptr = 0;
    uint32_t wordsLeft = 0;  // words left before the next reload
    uint16_t word = 0;       // the word being played
    int64_t wordDue = 0;     // when the word asked of the DMA lands (its slot)
    bool highNext = true;    // next byte is the high byte of a new word
    int64_t nextTick = 0;    // when the next byte starts
    int8_t sample = 0;       // the byte on the output now
    int32_t level = 0;       // sample * volume, as placed in the output
    int side = 0;            // 0 left, 1 right
  };

  explicit Paula(int sampleRate = 44100);

  // Back to power-on state at tick 0; the output filter and steps are cleared,
  // and the LED filter starts as given.
  void reset(bool ledFilter = false);
  void setSampleRate(int sampleRate);
  int sampleRate() const { return sampleRate_; }
  // 0: hard Amiga panning; 32768: mono; 65536: sides swapped.
  void setBlend(int blend);
  // The memory the channels fetch from (chip RAM). Reads outside it give 0.
  void attachChipMemory(const uint8_t* memory, uint32_t size);

  // Runs the channels up to (not including) `tick`. Earlier ticks are ignored.
  void advanceTo(int64_t tick);
  int64_t now() const { return now_; }

  // Register writes, effective at now().
  void pokeAUDxLCH(int x, uint16_t value);
  void pokeAUDxLCL(int x, uint16_t value);
  void pokeAUDxLEN(int x, uint16_t value);
  void pokeAUDxPER(int x, uint16_t value);
  void pokeAUDxVOL(int x, uint16_t value);
  void pokeAUDxDAT(int x, uint16_t value);
  void pokeDMACON(uint16_t value);
  void pokeINTENA(uint16_t value);
  void pokeINTREQ(uint16_t value);
  void pokeADKCON(uint16_t value);
  uint16_t peekDMACONR() const { return dmacon_; }
  uint16_t peekINTENAR() const { return intena_; }
  uint16_t peekINTREQR() const { return intreq_; }
  uint16_t peekADKCONR() const { return adkcon_; }

  // The LED filter, switched at now() (heard from the frame the channels'
  // steps at now() are centred on).
  void setLedFilter(bool on);
  bool ledFilter() const { return ledTarget_; }

  // Word access by offset from $DFF000; offsets Paula does not answer read 0
  // and ignore writes.
  void write(uint32_t offset, uint16_t value);
  uint16_t read(uint32_t offset) const;

  // Writes `frames` stereo frames (left first) and moves time to their end.
  // The fractional remainder between output frames and ticks carries over.
  void pull(int16_t* out, int frames);
  // Frames pulled since reset.
  int64_t framesPulled() const { return framesBase_; }

  const Channel& channel(int x) const { return channels_[x & 3]; }

  // A biquad: b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
  struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  // The LED filter's biquad at an output rate.
  static Biquad LedFilter(int sampleRate);

  // The band-limited step's length in output frames; the output lags the
  // channels by half of it.
  static constexpr int kStepTaps = 16;
  static constexpr int kStepPhases = 64;

 private:
  void startDma(Channel& c);
  void stopDma(Channel& c);
  void fetchWord(Channel& c, int x);
  void runChannel(Channel& c, int x, int64_t until);
  void setLevel(Channel& c, int64_t tick, int32_t level);
  void addStep(int side, int64_t tick, int32_t delta);
  void updateDma();
  int period(const Channel& c) const;

  int sampleRate_ = 44100;
  const uint8_t* chip_ = nullptr;
  uint32_t chipSize_ = 0;
  Channel channels_[4];
  uint16_t dmacon_ = 0;
  uint16_t intena_ = 0;
  uint16_t intreq_ = 0;
  uint16_t adkcon_ = 0;
  int64_t now_ = 0;

  // Steps waiting to be integrated, per side, indexed from frame framesBase_.
  // The cells hold whole numbers (table entries times level changes), which
  // doubles add exactly, so the running sum never drifts.
  std::vector<double> steps_[2];
  int stepsUsed_ = 0;  // cells holding steps, from index 0
  int64_t framesBase_ = 0;
  double integral_[2] = {0, 0};
  double framesPerTick_ = 0;  // sampleRate / kClock
  const void* stepTable_ = nullptr;
  float filtered_[2] = {0, 0};
  float filterCoefficient_ = 0;
  // The LED filter: a biquad that always runs, heard while it is on. Switches
  // wait in order, each with the frame (from framesBase_) it takes effect at.
  Biquad led_;
  float ledState_[2][2] = {{0, 0}, {0, 0}};
  bool ledOn_ = false;      // as heard at framesBase_
  bool ledTarget_ = false;  // after the switches waiting
  std::vector<std::pair<int64_t, bool>> ledSwitches_;
  float keep_ = 1;   // 1 - blend
  float cross_ = 0;  // blend
};

}  // namespace kit
