// The band-limited step both sound chips put their level changes into the
// output with: a change spread over a few output frames so that nothing of it
// lies above a set fraction of the output rate, and the chips' ultrasonic
// square waves do not fold back into the audible band.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// The step's increments: `phases` rows of `taps` output frames each. Row p is
// a step falling (p + 0.5) / phases of a frame after frame taps / 2 - 1 of the
// row; its increments are whole numbers summing to exactly `unit`, so a
// running sum of steps never drifts. The shape is a Blackman-windowed sinc
// cut at `bandwidth` of the output rate, integrated.
inline std::vector<int32_t> BandLimitedStepRows(int taps, int phases, double bandwidth, int32_t unit) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr int kResolution = 2048;  // integration points per frame
  const int points = taps * kResolution;
  const double half = taps / 2.0;
  // The impulse's running integral by the trapezoid rule, then normalised:
  // its scale does not matter.
  std::vector<double> integral(static_cast<std::size_t>(points) + 1, 0.0);
  auto impulse = [&](double x) {
    double window = 0.42 + 0.5 * std::cos(kPi * x / half) + 0.08 * std::cos(2.0 * kPi * x / half);
    double arg = 2.0 * bandwidth * x;
    double sinc = arg == 0.0 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
    return sinc * window;
  };
  double previous = impulse(-half);
  for (int m = 1; m <= points; ++m) {
    double value = impulse(-half + static_cast<double>(m) / kResolution);
    integral[static_cast<std::size_t>(m)] = integral[static_cast<std::size_t>(m) - 1] + (previous + value) * 0.5 / kResolution;
    previous = value;
  }
  const double total = integral[static_cast<std::size_t>(points)];
  auto stepAt = [&](double x) {  // the normalised step response at x frames from its centre
    double position = (x + half) * kResolution;
    if (position <= 0) return 0.0;
    if (position >= points) return 1.0;
    int m = static_cast<int>(position);
    double f = position - m;
    return (integral[static_cast<std::size_t>(m)] * (1 - f) + integral[static_cast<std::size_t>(m) + 1] * f) / total;
  };
  std::vector<int32_t> rows;
  rows.reserve(static_cast<std::size_t>(phases) * static_cast<std::size_t>(taps));
  for (int p = 0; p < phases; ++p) {
    double phase = (p + 0.5) / phases;
    int64_t before = 0;
    for (int k = 0; k < taps; ++k) {
      int64_t reached = k == taps - 1 ? unit : std::llround(stepAt(k - (half - 1) - phase) * unit);
      rows.push_back(static_cast<int32_t>(reached - before));
      before = reached;
    }
  }
  return rows;
}

// The same, as a table of the element type a chip mixes in.
template <class T, int Taps, int Phases>
std::array<std::array<T, Taps>, Phases> BandLimitedStepTable(double bandwidth, int32_t unit) {
  const std::vector<int32_t> rows = BandLimitedStepRows(Taps, Phases, bandwidth, unit);
  std::array<std::array<T, Taps>, Phases> table{};
  for (int p = 0; p < Phases; ++p)
    for (int k = 0; k < Taps; ++k) table[p][k] = static_cast<T>(rows[static_cast<std::size_t>(p * Taps + k)]);
  return table;
}

}  // namespace kit
