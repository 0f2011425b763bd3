// The operations the program asks of its platform. The SDL adapter (platform/sdl/)
// implements them for the real program; tests link an in-process double instead
// (tests/double). Nothing else includes SDL. The pointer, button, wheel and key
// readings are the same for both (platform/input_state.cpp): the adapters only feed
// the input state while Present dispatches the window's messages.
#pragma once
#include <cstdint>

struct ScreenBuffer;

// The framebuffer window.
void SetCloseEndsProgram(bool closeEnds);
void SetOpenOptions(bool ask, bool windowed);
int32_t Open(const char* title, int32_t width, int32_t height);  // non-zero on success
void SetWheel(int32_t step, int32_t counter);
int32_t WheelCounter();
int32_t Present(const ScreenBuffer& screen);  // pumps events, shows the frame paced to the retrace
int32_t PointerX();
int32_t PointerY();
int32_t LeftButton();

// The asynchronous key state: bit 0x8000 while the key is down, bit 0x0001 when it
// was pressed since the previous reading of the same key (the reading clears it).
enum Key : int32_t {
  kKeyEscape,
  kKeyUp,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyPageUp,
  kKeyPageDown,
  kKeyHome,
  kKeyEnd,
  kKeyTab,
  kKeyShift,
  kKeyCount
};
uint16_t GetAsyncKeyState(Key key);

// The rest of the operating system.
void ShowSystemPointer(bool show);
void SleepMs(int32_t milliseconds);
void WriteLine(const char* text);  // one line to standard output
void ShowErrorBox(const char* caption, const char* text);  // modal, OK button

struct TimeOfDay {
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
};
TimeOfDay LocalTimeOfDay();
