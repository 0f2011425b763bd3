#include "music/tune_table.h"

// The modules, compiled into the program from the tunes/ folder.
#include "embedded/tuneModule1.h"
#include "embedded/tuneModule2.h"
#include "embedded/tuneModule3.h"
#include "embedded/tuneModule4.h"
#include "music/xm_player.h"


TuneTable tuneTable = {
    {"", "", "", "", ""},
    {"", "", "", "", ""},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, 0, 0},
    1,
    0,
    0,
};

void SetTuneTitles() {
  for (int32_t n = 1; n <= kTuneCount; ++n) {
    tuneTable.title[n] = kTuneTitles[n];
    tuneTable.composer[n] = kTuneComposers[n];
  }
}

void SetTuneByteCounts() {
  tuneTable.module[1] = tuneModule1;
  tuneTable.byteCount[1] = tuneModule1Size;
  tuneTable.module[2] = tuneModule2;
  tuneTable.byteCount[2] = tuneModule2Size;
  tuneTable.module[3] = tuneModule3;
  tuneTable.byteCount[3] = tuneModule3Size;
  tuneTable.module[4] = tuneModule4;
  tuneTable.byteCount[4] = tuneModule4Size;
}

void StopTune() { XmPlay(nullptr, 0); }

void StartTune(int32_t n) {
  StopTune();
  if (n >= 1 && n <= kTuneCount) XmPlay(tuneTable.module[n], tuneTable.byteCount[n]);
}

void ToggleSound() {
  if (tuneTable.clickLock > 0) return;
  tuneTable.soundOff += 1;
  if (tuneTable.soundOff == 1) {
    StopTune();
  } else {
    StartTune(tuneTable.currentTune);  // from the beginning, not where it was silenced
  }
  tuneTable.clickLock = kClickLockFrames;
  if (tuneTable.soundOff > 1) tuneTable.soundOff = 0;
}

void SelectTune(int32_t n) {
  if (n == tuneTable.currentTune || tuneTable.clickLock > 0) return;
  tuneTable.currentTune = n;
  tuneTable.clickLock = kClickLockFrames;
  tuneTable.soundOff = 0;
  StartTune(n);
}

void StepClickLock() {
  if (tuneTable.clickLock > 0) tuneTable.clickLock -= 1;
}
