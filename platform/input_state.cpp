#include "platform/input_state.h"

#include <algorithm>

#include "gfx/screen.h"

InputState inputState;

void ResetInputState() { inputState = InputState{}; }

void NotePointerMove(int32_t x, int32_t y) {
  inputState.pointerX = std::clamp(x, 0, kScreenWidth - 1);
  inputState.pointerY = std::clamp(y, 0, kScreenHeight - 1);
}

void NoteLeftButton(bool down) { inputState.leftButton = down ? 1 : 0; }

void NoteWheel(int32_t direction) {
  // The counter wraps like the 32-bit register it stands for.
  if (direction > 0) inputState.wheelCounter += uint32_t(inputState.wheelStep);
  if (direction < 0) inputState.wheelCounter -= uint32_t(inputState.wheelStep);
}

void NoteKey(Key key, bool down) {
  if (key < 0 || key >= kKeyCount) {
    if (down) inputState.keyPresses += 1;  // a key the program has no reading for
    return;
  }
  if (down && !inputState.keyDown[key]) {
    inputState.keyPressedSinceRead[key] = true;
    inputState.keyPresses += 1;
  }
  inputState.keyDown[key] = down;
}

void NoteCloseRequest() { inputState.closeRequested = true; }

uint16_t ReadKeyState(Key key) {
  if (key < 0 || key >= kKeyCount) return 0;
  uint16_t state = inputState.keyDown[key] ? kKeyDownBit : 0;
  if (inputState.keyPressedSinceRead[key]) state |= kKeyPressedBit;
  inputState.keyPressedSinceRead[key] = false;
  return state;
}

void NoteTypedText(const char* utf8) {
  const std::string text = utf8 ? utf8 : "";
  if (text.empty() || inputState.typedText.size() + text.size() > kTypedTextLimit) return;
  inputState.typedText += text;
  inputState.keyPresses += 1;
}

// The window's readings of the pointer, the button, the wheel and the keys: whatever
// the adapter fed in while Present dispatched the window's messages.
void SetWheel(int32_t step, int32_t counter) {
  inputState.wheelStep = step;
  inputState.wheelCounter = uint32_t(counter);
}

int32_t WheelCounter() { return int32_t(inputState.wheelCounter); }
int32_t PointerX() { return inputState.pointerX; }
int32_t PointerY() { return inputState.pointerY; }
int32_t LeftButton() { return inputState.leftButton; }
int32_t CloseRequested() { return inputState.closeRequested ? 1 : 0; }
uint16_t GetAsyncKeyState(Key key) { return ReadKeyState(key); }

std::string TakeTypedText() {
  std::string text;
  text.swap(inputState.typedText);
  return text;
}

uint32_t KeyPressCount() { return inputState.keyPresses; }
