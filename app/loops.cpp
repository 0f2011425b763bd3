#include "app/platform.h"
#include "app/startup.h"
#include "gfx/background.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"

bool EscapePressed() { return GetAsyncKeyState(kKeyEscape) == 0x8001; }

bool IntroFrame() {
  // The frame in which the button is first seen down is still drawn and shown.
  if (EscapePressed() || introButton != 0) return false;
  introButton = LeftButton();
  StepStars();
  ProjectWireObject();
  DrawWireObject();
  StepScroller();
  Present(introScreen);
  DrawIntroBackground();  // the base of the next frame
  return true;
}

void IntroLoop() {
  while (IntroFrame()) {
  }
}

void SwitchToReader() { SleepMs(50); }

bool ReaderFrame() {
  if (EscapePressed()) return false;
  CopyBackground();
  Present(readerScreen);
  SleepMs(1);
  return true;
}

void ReaderLoop() {
  while (ReaderFrame()) {
  }
}
