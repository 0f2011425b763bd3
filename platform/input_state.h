// What the window has seen of the pointer, the button, the wheel and the keys.
// The platform adapters feed it from their events while Present dispatches them;
// the program reads it through the operations of platform/platform.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// A key or the left button. `down` is what the program reads. Within a message batch
// (BeginMessageBatch) the release of a press made in that same batch is held back
// until the next batch begins: the frame between the two batches reads the press as
// held, then it reads up.
struct PressState {
  bool down = false;
  bool pressedThisBatch = false;
  bool releaseHeld = false;
};

struct InputState {
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  PressState leftButton;
  int32_t wheelStep = 1;
  uint32_t wheelCounter = 0;
  PressState keys[kKeyCount];
  bool keyPressedSinceRead[kKeyCount] = {};
  bool batching = false;  // from the first BeginMessageBatch on
  bool closeRequested = false;
  std::string typedText;  // UTF-8, at most kTypedTextLimit bytes
  uint32_t keyPresses = 0;
};

constexpr size_t kTypedTextLimit = 64;

extern InputState inputState;

void ResetInputState();
// An adapter that dispatches the window's messages in batches, one batch before each
// frame (as Present does), starts every batch with this call. A key or the button
// pressed and let go within one batch then reads as pressed and held for the one frame
// after it, and up from the next batch on: a press shorter than a frame counts once
// instead of being lost, and two presses within one batch count as one. A press that
// lasts into a later batch reads exactly as the messages say. Until the first call
// (an adapter without batches, which holds a quick press its own way) every message
// takes effect as it comes.
void BeginMessageBatch();
void NotePointerMove(int32_t x, int32_t y);  // clamped to the screen
void NoteLeftButton(bool down);
void NoteWheel(int32_t direction);  // > 0 away from the user, < 0 towards: one step per message
void NoteKey(Key key, bool down);
uint16_t ReadKeyState(Key key);  // 0x8000 down now | 0x0001 pressed since the last reading
void NoteCloseRequest();  // an honoured close request: CloseRequested reads 1 from now on
// Characters typed, as UTF-8; whatever would pass the limit is dropped whole.
void NoteTypedText(const char* utf8);
