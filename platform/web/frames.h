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
