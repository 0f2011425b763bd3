// The reader's four XM tunes, the selected tune, the sound switch and the click lock.
#pragma once
#include <cstdint>

#include "content/content_data.h"  // kTuneCount
constexpr int32_t kClickLockFrames = 15;

struct TuneTable {
  // Indexed 1..4; entry 0 holds nothing.
  const char* title[kTuneCount + 1];
  const char* composer[kTuneCount + 1];
  const uint8_t* module[kTuneCount + 1];
  int32_t byteCount[kTuneCount + 1];
  int32_t currentTune;  // 1..4
  int32_t soundOff;     // 0 music on, 1 switched off
  int32_t clickLock;    // frames left in which sound and tune clicks are ignored
};

extern TuneTable tuneTable;

// Start-up: titles and composers first, the byte counts later.
void SetTuneTitles();
void SetTuneByteCounts();

void StopTune();
void StartTune(int32_t n);
void ToggleSound();
void SelectTune(int32_t n);
void StepClickLock();
