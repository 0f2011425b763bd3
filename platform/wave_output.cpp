#include "platform/wave_output.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"

struct WaveOutput {
  std::mutex lock;
  WaveCallback callback = nullptr;
  uintptr_t instance = 0;
  int32_t sourceId = -1;
  bool paused = false;
  std::deque<WaveHeader*> queue;
  int32_t playedFrames = 0;  // of the buffer at the front of the queue
};

namespace {

constexpr int32_t kBytesPerFrame = 2 * kAudioChannels;
std::atomic<bool> openFails{false};

void Notify(WaveOutput* output, int32_t message, WaveHeader* header) {
  if (output->callback) output->callback(output, message, output->instance, header, 0);
}

void MarkDone(WaveHeader* header) {
  header->flags = (header->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
}

// The audio thread's pull: the queued buffers in order, silence while paused or dry.
// Buffers that finish are handed back after the lock is let go.
void PullWaves(int16_t* out, int32_t frames, void* user) {
  WaveOutput* output = static_cast<WaveOutput*>(user);
  WaveHeader* finished[8];
  int32_t finishedCount = 0;
  int32_t written = 0;
  {
    std::lock_guard<std::mutex> hold(output->lock);
    while (!output->paused && written < frames && !output->queue.empty() && finishedCount < 8) {
      WaveHeader* header = output->queue.front();
      const int32_t total = header->bufferLength / kBytesPerFrame;
      const int32_t take = std::min(total - output->playedFrames, frames - written);
      std::memcpy(out + written * kAudioChannels, header->data + output->playedFrames * kAudioChannels,
                  static_cast<size_t>(take) * kBytesPerFrame);
      written += take;
      output->playedFrames += take;
      if (output->playedFrames >= total) {
        output->queue.pop_front();
        output->playedFrames = 0;
        MarkDone(header);
        finished[finishedCount++] = header;
      }
    }
  }
  std::memset(out + written * kAudioChannels, 0, static_cast<size_t>(frames - written) * kBytesPerFrame);
  for (int32_t i = 0; i < finishedCount; ++i) Notify(output, kWaveMessageDone, finished[i]);
}

}  // namespace

int32_t WaveOutDeviceCount() { return OpenAudioOutput() ? 1 : 0; }

int32_t WaveOutOpen(WaveOutput** output, const WaveFormat& format, WaveCallback callback, uintptr_t instance) {
  if (!output) return kWaveErrorInvalidParameter;
  *output = nullptr;
  if (format.formatTag != kWaveFormatPcm || format.channels != kAudioChannels ||
      format.samplesPerSecond != kAudioRate || format.bitsPerSample != 16 ||
      format.blockAlign != kBytesPerFrame || format.averageBytesPerSecond != kAudioRate * kBytesPerFrame) {
    return kWaveErrorBadFormat;
  }
  if (openFails) return kWaveErrorAllocated;
  if (!OpenAudioOutput()) return kWaveErrorNoDevice;
  WaveOutput* opened = new WaveOutput;
  opened->callback = callback;
  opened->instance = instance;
  opened->sourceId = AddAudioSource(PullWaves, opened);
  if (opened->sourceId < 0) {
    delete opened;
    return kWaveErrorNoDevice;
  }
  *output = opened;
  Notify(opened, kWaveMessageOpen, nullptr);
  return kWaveNoError;
}

int32_t WaveOutPause(WaveOutput* output) {
  if (!output) return kWaveErrorInvalidHandle;
  std::lock_guard<std::mutex> hold(output->lock);
  output->paused = true;
  return kWaveNoError;
}

int32_t WaveOutRestart(WaveOutput* output) {
  if (!output) return kWaveErrorInvalidHandle;
  std::lock_guard<std::mutex> hold(output->lock);
  output->paused = false;
  return kWaveNoError;
}

int32_t WaveOutPrepareHeader(WaveOutput* output, WaveHeader* header) {
  if (!output) return kWaveErrorInvalidHandle;
  if (!header || !header->data || header->bufferLength <= 0 || header->bufferLength % kBytesPerFrame != 0) {
    return kWaveErrorInvalidParameter;
  }
  header->flags |= kWaveHeaderPrepared;
  return kWaveNoError;
}

int32_t WaveOutUnprepareHeader(WaveOutput* output, WaveHeader* header) {
  if (!output) return kWaveErrorInvalidHandle;
  if (!header) return kWaveErrorInvalidParameter;
  std::lock_guard<std::mutex> hold(output->lock);
  if (header->flags & kWaveHeaderInQueue) return kWaveErrorStillPlaying;
  header->flags &= ~kWaveHeaderPrepared;
  return kWaveNoError;
}

int32_t WaveOutWrite(WaveOutput* output, WaveHeader* header) {
  if (!output) return kWaveErrorInvalidHandle;
  if (!header) return kWaveErrorInvalidParameter;
  std::lock_guard<std::mutex> hold(output->lock);
  if (!(header->flags & kWaveHeaderPrepared)) return kWaveErrorUnprepared;
  if (header->flags & kWaveHeaderInQueue) return kWaveErrorStillPlaying;
  header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
  output->queue.push_back(header);
  return kWaveNoError;
}

int32_t WaveOutReset(WaveOutput* output) {
  if (!output) return kWaveErrorInvalidHandle;
  std::vector<WaveHeader*> returned;
  {
    std::lock_guard<std::mutex> hold(output->lock);
    returned.assign(output->queue.begin(), output->queue.end());
    output->queue.clear();
    output->playedFrames = 0;
    for (WaveHeader* header : returned) MarkDone(header);
  }
  for (WaveHeader* header : returned) Notify(output, kWaveMessageDone, header);
  return kWaveNoError;
}

int32_t WaveOutClose(WaveOutput* output) {
  if (!output) return kWaveErrorInvalidHandle;
  {
    std::lock_guard<std::mutex> hold(output->lock);
    if (!output->queue.empty()) return kWaveErrorStillPlaying;
  }
  // Once the source is gone the audio thread cannot be inside PullWaves.
  RemoveAudioSource(output->sourceId);
  Notify(output, kWaveMessageClose, nullptr);
  delete output;
  return kWaveNoError;
}

int32_t WaveOutErrorText(int32_t code, char* text, int32_t size) {
  if (!text || size <= 0) return kWaveErrorInvalidParameter;
  const char* message;
  switch (code) {
    case kWaveNoError: message = "No error."; break;
    case kWaveErrorNoDevice: message = "There is no sound device to play on."; break;
    case kWaveErrorAllocated: message = "The sound device is already in use."; break;
    case kWaveErrorInvalidHandle: message = "The wave output is not open."; break;
    case kWaveErrorInvalidParameter: message = "A wave output call was given a bad parameter."; break;
    case kWaveErrorBadFormat: message = "The sound device cannot play this wave format."; break;
    case kWaveErrorStillPlaying: message = "The wave buffer is still queued for playing."; break;
    case kWaveErrorUnprepared: message = "The wave buffer was not prepared."; break;
    default: message = "Unknown wave output error."; break;
  }
  std::strncpy(text, message, static_cast<size_t>(size) - 1);
  text[size - 1] = 0;
  return kWaveNoError;
}

void SetWaveOutOpenFailsForTest(bool fails) { openFails = fails; }
