// The reader's XM module player, on libxmp, feeding the program's audio output.
#pragma once
#include <cstdint>

// Stops what plays (returning only when the audio thread no longer produces it),
// then, with data, loads the module from memory (the bytes need stay valid only
// during the call) and starts it looping endlessly. Non-zero on success, 0 on
// failure (a module that does not load leaves silence). XmPlay(nullptr, 0) only
// stops and returns 0.
int32_t XmPlay(const uint8_t* data, int32_t byteCount);
