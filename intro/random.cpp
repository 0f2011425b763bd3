#include "intro/intro_scene.h"

namespace {
// A 32-bit xorshift generator with a fixed start: never seeded from anything.
constexpr uint32_t kRandomStart = 0x5EED1E57u;
uint32_t randomState = kRandomStart;
}  // namespace

void ResetIntroRandom() { randomState = kRandomStart; }

double IntroRandom() {
  randomState ^= randomState << 13;
  randomState ^= randomState >> 17;
  randomState ^= randomState << 5;
  return double(randomState >> 17) / 32768.0;  // 15 bits: 0..32767
}
