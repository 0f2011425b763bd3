#include "app/startup.h"

#include "app/platform.h"
#include "content/content_data.h"
#include "gfx/background.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"
#include "reader/reader_state.h"

extern const unsigned char backgroundBmp[];

std::string issueTitle;
int32_t introButton = 0;

int32_t Startup() {
  issueTitle = kIssueTitle;

  // The intro: its arrays, the scroller's text, the stars, the wire word and the font.
  ResetIntroScene();
  BuildScrollText(issueTitle, kScrollerDedication, kScrollerCredits);
  InitStars();
  LoadWireObject();
  LoadIntroFont();

  SetCloseEndsProgram(false);
  SetOpenOptions(false, false);
  if (Open(kWindowTitle, kScreenWidth, kScreenHeight) == 0) return -1;
  SleepMs(5);
  SetWheel(1, 0);
  readerState.wheelSeen = uint32_t(WheelCounter());
  SleepMs(5);

  PrepareFont();
  DecodeBackground(backgroundBmp);
  ShowSystemPointer(false);
  return 0;
}
