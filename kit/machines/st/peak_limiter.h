// The last stage of the STE's mixed output: the YM, the DMA sound, the
// volumes and the bass and treble shelves (up to +12 dB each) can together
// go well past what 16 bits hold, where the real machine's analogue stage
// has the headroom. A frame whose louder side would pass kCeiling turns the
// gain down at once so that it lands on the ceiling; the gain then comes
// back up with a 100 ms time constant and is exactly 1 again once that no
// longer moves a sample by half a step. Both sides share the gain, so the
// stereo image stays. Output that never passes the ceiling goes through
// untouched, rounded as before.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kit {

class PeakLimiter {
 public:
  static constexpr float kCeiling = 32700.0f;  // below full scale (32,767)

  explicit PeakLimiter(int sampleRate = 44100) { setSampleRate(sampleRate); }
  void setSampleRate(int sampleRate) { release_ = std::exp(-1.0 / (0.1 * sampleRate)); }
  void reset() { gain_ = 1.0; }
  double gain() const { return gain_; }

  // `frames` stereo frames of `in` (left, right) into 16-bit `out`.
  void run(const float* in, int16_t* out, int frames) {
    for (int i = 0; i < frames; ++i) {
      const float left = in[2 * i], right = in[2 * i + 1];
      if (gain_ < 1.0) {
        gain_ = 1.0 - (1.0 - gain_) * release_;
        if ((1.0 - gain_) * kCeiling < 0.5) gain_ = 1.0;
      }
      const double peak = std::max(std::fabs(left), std::fabs(right));
      if (peak * gain_ > kCeiling) gain_ = kCeiling / peak;
      if (gain_ == 1.0) {
        out[2 * i] = Round(left);
        out[2 * i + 1] = Round(right);
      } else {
        out[2 * i] = Round(static_cast<float>(left * gain_));
        out[2 * i + 1] = Round(static_cast<float>(right * gain_));
      }
    }
  }

 private:
  static int16_t Round(float x) { return static_cast<int16_t>(std::clamp(std::lrint(x), -32768L, 32767L)); }
  double gain_ = 1.0;     // double: a float gain this near 1 stops coming back
  double release_ = 0.0;
};

}  // namespace kit
