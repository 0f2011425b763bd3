#include "app/platform.h"
#include "app/startup.h"
#include "gfx/background.h"
#include "gfx/screen.h"

bool EscapePressed() { return GetAsyncKeyState(kKeyEscape) == 0x8001; }

bool IntroFrame() {
  if (EscapePressed() || introButton != 0) return false;
  introButton = LeftButton();
  Present(introScreen);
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
