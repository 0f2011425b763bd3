// The operations the program asks of its platform. The SDL adapter (platform/sdl/)
// implements them for the real program; tests link an in-process double instead
// (tests/double). Nothing else includes SDL. The pointer, button, wheel and key
// readings are the same for both (platform/input_state.cpp): the adapters only feed
// the input state while Present dispatches the window's messages.
#pragma once
#include <cstdint>
#include <string>

struct ScreenBuffer;

// The framebuffer window. With SetCloseEndsProgram(false) a close request to the
// full-screen window (the system's close command) is ignored; while the picture is in
// a window (SetOpenOptions' windowed, or switched there by the user) the window's close
// button is honoured all the same, since a close button that does nothing is a trap.
// An honoured request shows in CloseRequested, and the program ends itself.
void SetCloseEndsProgram(bool closeEnds);
void SetOpenOptions(bool ask, bool windowed);
int32_t Open(const char* title, int32_t width, int32_t height);  // non-zero on success
void SetWheel(int32_t step, int32_t counter);
int32_t WheelCounter();
int32_t Present(const ScreenBuffer& screen);  // pumps events, shows the frame paced to the retrace
int32_t PointerX();
int32_t PointerY();
int32_t LeftButton();
int32_t CloseRequested();  // 1 from an honoured close request on, else 0

// The asynchronous key state: bit 0x8000 while the key is down, bit 0x0001 when it
// was pressed since the previous reading of the same key (the reading clears it).
constexpr uint16_t kKeyDownBit = 0x8000;
constexpr uint16_t kKeyPressedBit = 0x0001;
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
  // Keys of the reader's own additions (help, search, resume); added at the end so
  // the readings above keep their numbers.
  kKeyF1,
  kKeyF3,
  kKeyBackspace,
  kKeyReturn,  // Enter and the keypad's Enter
  kKeyControl,
  kKeyF,  // the letter F, for Ctrl+F
  kKeyCount
};
uint16_t GetAsyncKeyState(Key key);

// Text input: the characters typed since the last call, as UTF-8, in the order
// typed (key codes alone do not tell characters on every keyboard layout). Keys
// that type nothing (arrows, F1, Ctrl+letter) give none. At most 64 bytes are kept.
std::string TakeTypedText();
// Counts every key press (any key, known above or not) and typed character since
// the start; the difference between two readings says whether a key was pressed.
uint32_t KeyPressCount();

// The folder where the program called `programName` keeps its state between runs:
// $XDG_STATE_HOME/<programName> or ~/.local/state/<programName> on Linux,
// %LOCALAPPDATA%\<programName> on Windows, a folder that the browser's storage keeps
// for the web edition. Empty when there is none; it may not exist yet.
std::string UserStateDirectory(const std::string& programName);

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
