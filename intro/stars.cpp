#include <cmath>

#include "gfx/rounding.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"

namespace {
constexpr uint32_t kNearStar = PackColour(255, 255, 255);
constexpr uint32_t kFarStar = PackColour(85, 85, 85);
constexpr double kStarSpread = 2500.0;
constexpr double kStarDepth = 10.0;
constexpr double kStarSpeed = 0.05;
constexpr double kWhiteDepth = 6.0;
}  // namespace

void InitStars() {
  for (int32_t i = 1; i <= kStarCount; ++i) {
    introScene.starX[i] = IntroRandom() * kStarSpread - kStarSpread / 2;
    introScene.starY[i] = IntroRandom() * kStarSpread - kStarSpread / 2;
    introScene.starZ[i] = IntroRandom() * kStarDepth;
  }
}

void StepStars() {
  for (int32_t i = 1; i <= kStarCount; ++i) {
    double& z = introScene.starZ[i];
    const double px = introScene.starX[i] / z + 400.0;
    const double py = introScene.starY[i] / z + 300.0;
    // A star at depth 0 has no projection and is not drawn.
    if (std::isfinite(px) && std::isfinite(py) && std::fabs(px) < 1e6 && std::fabs(py) < 1e6) {
      const int32_t sx = Nearest(px);
      const int32_t sy = Nearest(py);
      if (sx > 0 && sx < kScreenWidth - 1 && sy > 0 && sy < kScreenHeight - 1) {
        const uint32_t colour = (z >= 0.0 && z <= kWhiteDepth) ? kNearStar : kFarStar;
        PixelAt(introScreen, sx, sy) = colour;
        PixelAt(introScreen, sx + 1, sy) = colour;
        PixelAt(introScreen, sx, sy + 1) = colour;
        PixelAt(introScreen, sx + 1, sy + 1) = colour;
      }
    }
    z -= kStarSpeed;
    if (z <= 0.0) z += kStarDepth;
  }
}
