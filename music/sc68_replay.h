// The intro tune's replay: the sc68 kit renders the SC68 file into two quarter-second
// wave buffers that take turns on the wave output. Each buffer, once played, is
// rendered anew (one frame a render call, restarting the track after its final pass)
// in its done notification, on the audio thread, and queued again.
//
// A kit error (the tune's replay ran away or crashed) ends the buffer being
// rendered: the rest of it is silence, and the next refill starts track 1 again.
// After kMaxFailedBuffers buffers in a row have met an error the replay gives up
// and its buffers stay silent, without asking the kit again.
#pragma once
#include <cstdint>

#include "kit/api68/api68.h"
#include "platform/audio_output.h"
#include "platform/wave_output.h"

constexpr int32_t kSc68ReplayRate = kAudioRate;  // frames a second, whatever the kit's configuration says
constexpr int32_t kWaveBufferFrames = kSc68ReplayRate / 4;  // a quarter of a second
constexpr int32_t kWaveBufferBytes = kWaveBufferFrames * 4;
constexpr int32_t kMaxFailedBuffers = 3;

struct RefillHook;
using RefillOperation = void (*)(WaveOutput* output, WaveHeader* header, int32_t user);

// What to do when a buffer comes back: refill empty means the buffer is disarmed.
struct RefillHook {
  RefillOperation refill;
  int32_t user;
};

struct WaveBuffer {
  int16_t samples[kWaveBufferFrames * 2];
  WaveHeader header;
  RefillHook hook;
};

struct Sc68Replay {
  api68_t* kit;
  WaveOutput* output;
  api68_init_t init;
  WaveBuffer bufferA;
  WaveBuffer bufferB;
  bool errorPending;       // the last render met a kit error: the next refill restarts track 1
  int32_t failedBuffers;   // buffers in a row whose render met a kit error
  int32_t kitErrors;       // render calls that failed since the start
};

extern Sc68Replay sc68Replay;

// fromFile 0: data is the SC68 file's bytes, byteCount their number; otherwise data
// is a file name. 1 on success (also when no output could be opened), 0 when the
// kit cannot start or does not take the data.
int32_t StartSc68Replay(const void* data, int32_t byteCount, int32_t fromFile);
void ResumeSc68Replay();
void StopSc68Replay();

// The steps, open for tests.
void OnWaveDone(WaveOutput* output, int32_t message, uintptr_t instance, WaveHeader* header, uintptr_t reserved);
void RefillBufferA(WaveOutput* output, WaveHeader* header, int32_t user);
void RefillBufferB(WaveOutput* output, WaveHeader* header, int32_t user);
void PrepareBuffer(WaveOutput* output, WaveHeader* header, int16_t* samples, int32_t length);
void UnprepareBuffer(WaveOutput* output, WaveHeader* header);
void QueueBuffer(WaveOutput* output, WaveHeader* header, RefillOperation refill, int32_t user);
void DisarmBuffer(WaveHeader* header);
// A refill's rendering: kWaveBufferFrames one-frame render calls into `samples`,
// up to a kit error or a stop, then silence.
void RenderRefillFrames(int16_t* samples);
void ReportWaveError(int32_t code);

// Test hooks: waits until every handed-over buffer has been refilled; counts refills.
void WaitForSc68RefillsForTest();
int32_t Sc68RefillCountForTest();
