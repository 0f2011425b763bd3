// The wave output: a queue of sample buffers played in order, one after the other,
// through a source on the program's audio output. Buffers are prepared, written
// (queued), and handed back one by one through the notification function once they
// have played; a reset hands back every queued buffer at once. Every operation
// answers with a code: 0 for no error, else one of kWaveError*.
#pragma once
#include <cstdint>

struct WaveOutput;

// The format asked for when opening; only 16-bit PCM stereo at the output's rate plays.
struct WaveFormat {
  int32_t formatTag;  // 1 = PCM
  int32_t channels;
  int32_t samplesPerSecond;
  int32_t averageBytesPerSecond;
  int32_t blockAlign;
  int32_t bitsPerSample;
  int32_t extraSize;
};

constexpr int32_t kWaveFormatPcm = 1;

// A buffer's header: the samples it plays and its state flags.
struct WaveHeader {
  int16_t* data;
  int32_t bufferLength;  // bytes
  int32_t bytesRecorded;
  void* user;
  int32_t flags;
  int32_t loops;
};

constexpr int32_t kWaveHeaderDone = 0x01;
constexpr int32_t kWaveHeaderPrepared = 0x02;
constexpr int32_t kWaveHeaderInQueue = 0x10;

// Notification messages.
constexpr int32_t kWaveMessageOpen = 1;
constexpr int32_t kWaveMessageClose = 2;
constexpr int32_t kWaveMessageDone = 3;  // a queued buffer has played (or was reset)

// Result codes.
constexpr int32_t kWaveNoError = 0;
constexpr int32_t kWaveErrorNoDevice = 2;
constexpr int32_t kWaveErrorAllocated = 4;
constexpr int32_t kWaveErrorInvalidHandle = 5;
constexpr int32_t kWaveErrorInvalidParameter = 11;
constexpr int32_t kWaveErrorBadFormat = 32;
constexpr int32_t kWaveErrorStillPlaying = 33;
constexpr int32_t kWaveErrorUnprepared = 34;

// The notification: called on the audio thread for buffers that have played, on the
// caller's thread for open, close and the buffers a reset hands back. The output's
// lock is not held during the call: a buffer that has played may be prepared and
// written again from its notification, as it is on the audio thread (not from those of
// a reset or a close, which come from the caller's own call).
using WaveCallback = void (*)(WaveOutput* output, int32_t message, uintptr_t instance, WaveHeader* header,
                              uintptr_t reserved);

// The number of devices that can play: 1 with an audio output, else 0.
int32_t WaveOutDeviceCount();
// Opens an output, paused or not as a new output is (playing, with nothing queued).
// On failure `*output` is null.
int32_t WaveOutOpen(WaveOutput** output, const WaveFormat& format, WaveCallback callback, uintptr_t instance);
int32_t WaveOutPause(WaveOutput* output);
int32_t WaveOutRestart(WaveOutput* output);
int32_t WaveOutPrepareHeader(WaveOutput* output, WaveHeader* header);
int32_t WaveOutUnprepareHeader(WaveOutput* output, WaveHeader* header);
int32_t WaveOutWrite(WaveOutput* output, WaveHeader* header);
// Stops playing, hands every queued buffer back as done, rewinds to nothing played.
int32_t WaveOutReset(WaveOutput* output);
// Closes an output that has nothing queued; the output is gone when this returns 0.
int32_t WaveOutClose(WaveOutput* output);
// Writes the text for `code` into `text` (at most `size` bytes, zero-terminated).
int32_t WaveOutErrorText(int32_t code, char* text, int32_t size);

// Test hook: while set, WaveOutOpen fails as if the device were busy.
void SetWaveOutOpenFailsForTest(bool fails);
