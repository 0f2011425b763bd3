// The audio output's in-process double: no device and no thread; a test pulls the
// sources itself, exactly as the device's callback would.
#pragma once
#include <cstdint>

// Mixes every source into `out` (2 * frames samples); silence with no sources.
void PullAudioForTest(int16_t* out, int32_t frames);
// present = false: the machine has no audio device; every source is dropped and
// OpenAudioOutput fails until it is set back to true.
void SetAudioDeviceForTest(bool present);
int32_t AudioSourceCountForTest();
