#include "reader/calm.h"

#include "reader/content.h"
#include "reader/reader_state.h"

int32_t calmMode = 0;

namespace {
constexpr int32_t kRainbowDrift = 14;
constexpr int32_t kUsualTickerSpeed = -1;
}  // namespace

void SetCalmMode(int32_t on) {
  calmMode = on != 0 ? 1 : 0;
  if (calmMode == 1) {
    readerState.tickerSpeed = 0;
  } else if (readerState.tickerSpeed == 0) {
    readerState.tickerSpeed = kUsualTickerSpeed;
  }
}

int32_t RainbowDrift() { return calmMode == 1 ? 0 : kRainbowDrift; }

void SettleSectionChange() {
  ReaderState& s = readerState;
  if (calmMode == 0 || s.transition == 0) return;
  if (s.shownSection != s.currentSection || s.transition == 1) {
    LoadSection(s.currentSection);
    s.shownSection = s.currentSection;
  }
  s.transition = 0;
  s.transitionExtent = 0;
}
