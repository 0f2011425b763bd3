#include "reader/status_panel.h"

#include <cstdio>

#include "gfx/font.h"
#include "platform/platform.h"
#include "music/tune_table.h"
#include "reader/content.h"
#include "reader/reader_state.h"

namespace {

constexpr int32_t kValueTint = 9;
constexpr int32_t kLabelTint = 10;

void PanelLine(int32_t y, const char* text, int32_t tint) {
  DrawText(kPanelLeft, y, text, kPanelLeft, kPanelRight, kPanelTop, kPanelBottom, tint);
}

}  // namespace

void DrawStatusPanel() {
  DrawText(kTitleLeft, kTitleTop, issueTitle, kTitleLeft, kTitleRight, kTitleTop, kTitleBottom, kLabelTint);
  PanelLine(61, "VIEWING:", kLabelTint);
  PanelLine(74, sectionTitles[readerState.currentSection], kValueTint);
  PanelLine(87, "MODULE PLAYING:", kLabelTint);
  if (tuneTable.soundOff == 1) {
    PanelLine(101, "Sound is switched off.", kValueTint);
  } else {
    PanelLine(101, tuneTable.title[tuneTable.currentTune], kValueTint);
    PanelLine(114, "COMPOSED BY:", kLabelTint);
    PanelLine(127, tuneTable.composer[tuneTable.currentTune], kValueTint);
  }
  const TimeOfDay now = LocalTimeOfDay();
  char timeLine[40];
  std::snprintf(timeLine, sizeof timeLine, "SYSTEM TIME: %02d:%02d:%02d", int(now.hours), int(now.minutes),
                int(now.seconds));
  PanelLine(141, timeLine, kLabelTint);
}
