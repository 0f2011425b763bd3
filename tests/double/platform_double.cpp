#include "tests/double/platform_double.h"

PlatformDouble platformDouble;

void ResetPlatformDouble() {
  platformDouble = PlatformDouble{};
  ResetInputState();
  BeginMessageBatch();  // the input scripted before the first frame is its batch
}

void SetCloseEndsProgram(bool closeEnds) { platformDouble.closeEndsProgram = closeEnds; }

void SetOpenOptions(bool ask, bool windowed) {
  platformDouble.askOnOpen = ask;
  platformDouble.windowed = windowed;
}

int32_t Open(const char* title, int32_t width, int32_t height) {
  if (!platformDouble.openSucceeds) return 0;
  platformDouble.openedTitle = title;
  platformDouble.openedWidth = width;
  platformDouble.openedHeight = height;
  return 1;
}

int32_t Present(const ScreenBuffer& screen) {
  const int32_t frame = platformDouble.presentCount++;
  BeginMessageBatch();  // as the adapters do: what is scripted from here on is the next frame's
  if (platformDouble.onPresent) platformDouble.onPresent(frame, screen);
  return 1;
}

void ShowSystemPointer(bool show) { platformDouble.pointerShown = show; }
void SleepMs(int32_t milliseconds) { platformDouble.sleptMs += milliseconds; }
void WriteLine(const char* text) { platformDouble.linesWritten.emplace_back(text); }
void ShowErrorBox(const char* caption, const char* text) {
  platformDouble.errorBoxes.push_back(ErrorBoxShown{caption, text});
}
TimeOfDay LocalTimeOfDay() { return platformDouble.timeOfDay; }
std::string UserStateDirectory(const std::string& programName) {
  platformDouble.stateProgram = programName;
  return platformDouble.stateDirectory;
}
