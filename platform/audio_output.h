// The program's one audio output: 44,100 Hz, 16-bit signed stereo, left first.
// The device is opened once and kept for the run; every player is a source on it,
// and the output mixes what the sources give. The SDL adapter (platform/sdl/audio.cpp)
// pulls the sources from SDL's audio thread; the test double lets a test pull.
#pragma once
#include <cstdint>

constexpr int32_t kAudioRate = 44100;
constexpr int32_t kAudioChannels = 2;

// Writes `frames` stereo frames into `out` (2 * frames samples). Runs on the
// audio thread; it must not block for long.
using AudioPull = void (*)(int16_t* out, int32_t frames, void* user);

// Opens the device on first use; false when the machine has no audio device
// (the program then runs silently, with no message).
bool OpenAudioOutput();
bool AudioOutputAvailable();
// From now on OpenAudioOutput fails without looking for a device, as on a machine
// without one. Called before the first sound (the program's --no-sound).
void DisableAudioOutput();

// Adds a source; returns its id, or -1 when there is no output. The source is
// pulled from the next device block on.
int32_t AddAudioSource(AudioPull pull, void* user);
// Removes a source; when it returns, the source is not being pulled and will not be again.
// An id that is not (or no longer) a source is ignored.
void RemoveAudioSource(int32_t id);

// The music volume, 1..8: the mix of every source is scaled by step / 8 (8, the
// start value, leaves it as mixed). Any thread may set it; the next block uses it.
constexpr int32_t kOutputVolumeSteps = 8;
void SetOutputVolume(int32_t step);  // clamped to 1..8
int32_t OutputVolume();

// Adds `frames` stereo frames of `in` into the 32-bit accumulator `sum`; then
// SaturateAudio clamps the sum into 16-bit samples. Both outputs mix with these.
inline void AccumulateAudio(int32_t* sum, const int16_t* in, int32_t frames) {
  for (int32_t i = 0; i < frames * kAudioChannels; ++i) sum[i] += in[i];
}
inline void SaturateAudio(int16_t* out, const int32_t* sum, int32_t frames) {
  for (int32_t i = 0; i < frames * kAudioChannels; ++i) {
    int32_t v = sum[i];
    out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
}
