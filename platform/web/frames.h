// The browser runs the program's loops: instead of looping, the program hands a step
// that the page calls once per display refresh, at most 60 times a second (a faster
// display skips refreshes). Only the web edition's start (app/web_main.cpp) uses this.
#pragma once
#include <cstdint>

using FrameStep = void (*)();

// Returns at once; from the next refresh on the page calls `step`, until StopFrames.
void RunFrames(FrameStep step);
void StopFrames();
// Milliseconds since the page started loading.
double PageMilliseconds();

// While the program takes typed text as a query, the page's F key types an f instead
// of switching the browser's full screen.
void SetTypingText(bool typing);
// `save` runs when the page is hidden or left (another tab, a reload, the tab closed):
// the program's last sure chance to keep its state. The state folder then goes to
// the browser's storage, as KeepUserState sends it.
void SetPageLeaving(FrameStep save);
// Sends the files of the state folder (UserStateDirectory) to the browser's storage.
void KeepUserState();

// Fingers and pens (touch screens). A finger that lands where `area` answers true pulls
// the text: the page hands its movement (and the slowing fling after it) over as pixels
// instead of pressing; a tap there is a click. Elsewhere a finger presses as the mouse's
// button does.
using FingerDragArea = bool (*)(int32_t x, int32_t y);
void SetFingerDragArea(FingerDragArea area);
// The pixels fingers have pulled the text since the last call: above zero towards the
// text's end.
int32_t TakeFingerScroll();
// True while the last input came from a finger (the program then hides its pointer
// and says "tap" where it would say "click"); before any input, true on a screen
// worked with fingers first.
bool FingerWasLastInput();
// The reader is shown (true) or another picture (the start, the intro, the closing
// picture): the page shows its search key for touch screens only with the reader.
void SetReaderShown(bool shown);
