// Doubles become integers by rounding to the nearest, halves to the even neighbour.
#pragma once
#include <cmath>
#include <cstdint>

inline int32_t Nearest(double value) { return int32_t(std::nearbyint(value)); }
