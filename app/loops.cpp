#include "app/options.h"
#include "app/reader_keys.h"
#include "app/resume.h"
#include "platform/platform.h"
#include "app/startup.h"
#include "gfx/background.h"
#include "gfx/high_contrast.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"
#include "music/sc68_replay.h"
#include "music/tune_table.h"
#include "reader/calm.h"
#include "reader/help_overlay.h"
#include "reader/search.h"
#include "reader/strip.h"
#include "reader/hotspots.h"
#include "reader/preview.h"
#include "reader/reader_state.h"
#include "reader/scroll.h"
#include "reader/status_panel.h"
#include "reader/text_view.h"
#include "reader/ticker.h"

bool EscapePressed() { return GetAsyncKeyState(kKeyEscape) == (kKeyDownBit | kKeyPressedBit); }

bool IntroFrame() {
  // The frame in which the button is first seen down is still drawn and shown.
  if (EscapePressed() || introButton != 0 || CloseRequested() != 0) return false;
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

void LeaveIntro() { StopSc68Replay(); }

void SwitchToReader() {
  StopSc68Replay();
  SleepMs(50);
  StartTune(tuneTable.currentTune);
  if (startOptions.calm) SetCalmMode(1);
  if (startOptions.highContrast) SetHighContrast(1);
  OfferResume();
}

bool ReaderFrame() {
  if (EscapeEndsReader(EscapePressed()) || exitRequested != 0 || CloseRequested() != 0) return false;
  PreviewStep();  // --preview only: the folder's saved changes, or its faults
  // After 2^31 / 14 frames (about 30 days at 60 a second) the phase wraps around to
  // negative values, which the rainbow takes like any other.
  rainbowPhase = int32_t(uint32_t(rainbowPhase) + uint32_t(RainbowDrift()));
  CopyBackground();
  DrawScrollThumb(70, 250, 100, 100);
  HandleScrollKeys();
  HandleExtraKeys();
  HandleReaderKeys();
  StepPendingLine();
  SettleSectionChange();
  StepPendingLine();  // a line whose section calm mode has just loaded
  DrawTextView(readerState.topLine);
  DrawSearchMarks();
  if (readerState.transition > 0) StepSectionTransition();
  DrawHelpOverlay();
  DrawHighlights();
  // The search line stands over the ticker, which waits meanwhile.
  if (SearchOpen()) {
    DrawSearchLine();
  } else {
    StepTicker();
    DrawStripNotes();
  }
  DrawStatusPanel();
  PointerStep();
  Present(readerScreen);
  SleepMs(1);
  return true;
}

void ReaderLoop() {
  while (ReaderFrame()) {
  }
}
