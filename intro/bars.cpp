#include <algorithm>

#include "gfx/screen.h"
#include "intro/intro_scene.h"

namespace {
constexpr int32_t kBarRows = 21;  // barTop .. barTop + 20
constexpr uint32_t kBarColour = PackColour(0, 0, 170);
constexpr uint32_t kBarEdgeColour = PackColour(0, 0, 102);
}  // namespace

void DrawIntroBackground() {
  for (int32_t row = 0; row < kScreenHeight; ++row) {
    uint32_t colour = 0;
    for (int32_t bar = 1; bar <= 2; ++bar) {
      const int32_t top = introScene.barTop[bar];
      if (row == top - 1 || row == top + kBarRows) colour = kBarEdgeColour;
      else if (row >= top && row < top + kBarRows && colour == 0) colour = kBarColour;
    }
    uint32_t* line = &introScreen.pixel[row * kScreenWidth];
    std::fill(line, line + kScreenWidth, colour);
  }
}
