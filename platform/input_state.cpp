#include "platform/input_state.h"

#include <algorithm>

#include "gfx/screen.h"

InputState inputState;

namespace {

// A message for a key or the button; true when it starts a new press.
bool NotePress(PressState& press, bool down) {
  if (!down) {
    if (press.pressedThisBatch) {
      press.releaseHeld = true;  // the frame after this batch has not seen the press yet
    } else {
      press.down = false;
    }
    return false;
  }
  const bool fresh = !press.down;
  if (fresh) press.pressedThisBatch = inputState.batching;
  press.down = true;
  press.releaseHeld = false;
  return fresh;
}

// The frame after the last batch has read the press: a release held for it comes now.
void EndBatch(PressState& press) {
  if (press.releaseHeld) press.down = false;
  press.pressedThisBatch = false;
  press.releaseHeld = false;
}

}  // namespace

void ResetInputState() { inputState = InputState{}; }

void BeginMessageBatch() {
  inputState.batching = true;
  EndBatch(inputState.leftButton);
  for (PressState& key : inputState.keys) EndBatch(key);
}

void NotePointerMove(int32_t x, int32_t y) {
  inputState.pointerX = std::clamp(x, 0, kScreenWidth - 1);
  inputState.pointerY = std::clamp(y, 0, kScreenHeight - 1);
}

void NoteLeftButton(bool down) { NotePress(inputState.leftButton, down); }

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
  // A second press within one batch reads as the first one still held; the count of
  // key presses has it all the same.
  const bool again = down && inputState.keys[key].releaseHeld;
  const bool fresh = NotePress(inputState.keys[key], down);
  if (fresh) inputState.keyPressedSinceRead[key] = true;
  if (fresh || again) inputState.keyPresses += 1;
}

void NoteCloseRequest() { inputState.closeRequested = true; }

uint16_t ReadKeyState(Key key) {
  if (key < 0 || key >= kKeyCount) return 0;
  uint16_t state = inputState.keys[key].down ? kKeyDownBit : 0;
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
int32_t LeftButton() { return inputState.leftButton.down ? 1 : 0; }
int32_t CloseRequested() { return inputState.closeRequested ? 1 : 0; }
uint16_t GetAsyncKeyState(Key key) { return ReadKeyState(key); }

std::string TakeTypedText() {
  std::string text;
  text.swap(inputState.typedText);
  return text;
}

uint32_t KeyPressCount() { return inputState.keyPresses; }
