// An in-process stand-in for the platform adapters, so tests can drive the loops frame
// by frame: input is fed through platform/input_state.h (as the SDL adapter does), and every
// presented frame, sleep, line and message box is recorded here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input_state.h"
#include "platform/platform.h"
#include "gfx/screen.h"

struct ErrorBoxShown {
  std::string caption;
  std::string text;
};

struct PlatformDouble {
  bool openSucceeds = true;
  std::string openedTitle;
  int32_t openedWidth = 0;
  int32_t openedHeight = 0;
  bool closeEndsProgram = true;
  bool askOnOpen = false;
  bool windowed = false;
  int32_t presentCount = 0;
  // Called inside every Present, after the frame is "shown": the place to look at the
  // frame and to script the input of the next one.
  std::function<void(int32_t frame, const ScreenBuffer& screen)> onPresent;
  std::vector<std::string> linesWritten;
  std::vector<ErrorBoxShown> errorBoxes;
  int64_t sleptMs = 0;
  bool pointerShown = true;
  TimeOfDay timeOfDay = {12, 0, 0};
  std::string stateDirectory;  // what UserStateDirectory gives; empty: none
  std::string stateProgram;    // the program name UserStateDirectory was last asked for
};

extern PlatformDouble platformDouble;

// Back to a fresh double and fresh input state.
void ResetPlatformDouble();
