// What the window has seen of the pointer, the button, the wheel and the keys.
// The platform adapters feed it from their events while Present dispatches them;
// the program reads it through the operations of platform/platform.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct InputState {
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  int32_t leftButton = 0;
  int32_t wheelStep = 1;
  uint32_t wheelCounter = 0;
  bool keyDown[kKeyCount] = {};
  bool keyPressedSinceRead[kKeyCount] = {};
  bool closeRequested = false;
  std::string typedText;  // UTF-8, at most kTypedTextLimit bytes
  uint32_t keyPresses = 0;
};

constexpr size_t kTypedTextLimit = 64;

extern InputState inputState;

void ResetInputState();
void NotePointerMove(int32_t x, int32_t y);  // clamped to the screen
void NoteLeftButton(bool down);
void NoteWheel(int32_t direction);  // > 0 away from the user, < 0 towards: one step per message
void NoteKey(Key key, bool down);
uint16_t ReadKeyState(Key key);  // 0x8000 down now | 0x0001 pressed since the last reading
void NoteCloseRequest();  // an honoured close request: CloseRequested reads 1 from now on
// Characters typed, as UTF-8; whatever would pass the limit is dropped whole.
void NoteTypedText(const char* utf8);
