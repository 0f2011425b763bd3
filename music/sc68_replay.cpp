#include "music/sc68_replay.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "platform/audio_output.h"

Sc68Replay sc68Replay;

namespace {

// The refills: each runs in the done notification, on the audio thread, the moment a
// buffer comes back, so the other buffer's whole quarter second is the margin and no
// thread of ours has to be scheduled in time (a refill costs a fraction of a
// millisecond). The lock guards the hooks and the stop.
struct RefillState {
  std::mutex lock;
  std::condition_variable idle;
  bool running = false;   // a refill is under way
  bool stopping = false;  // no refill starts any more
  int32_t refills = 0;
};

// Never destroyed: when the process ends through exit (Xlib does that when the display
// goes away) the audio thread may still be refilling.
RefillState& refillState = *new RefillState;

void* AllocateForKit(unsigned int size) { return std::malloc(size); }
void ReleaseForKit(void* ptr) { std::free(ptr); }

}  // namespace

// One call per frame; after the track's final pass (or a kit error, which carries
// the same bit) the track restarts and the frame is asked for again, which only
// switches to track 1: the frame keeps the final pass's sample.
void RenderRefillFrames(int16_t* samples) {
  for (int32_t frame = 0; frame < kWaveBufferFrames; ++frame) {
    int16_t* at = samples + 2 * frame;
    const int32_t flags = api68_process(sc68Replay.kit, at, 1);
    if (flags & API68_END_BIT) {
      api68_restart(sc68Replay.kit);
      api68_process(sc68Replay.kit, at, 1);
    }
  }
}

namespace {

void Refill(WaveOutput* output, WaveHeader* header, int32_t user, WaveBuffer& buffer, RefillOperation self) {
  UnprepareBuffer(output, header);
  RenderRefillFrames(buffer.samples);
  PrepareBuffer(output, header, buffer.samples, kWaveBufferBytes);
  QueueBuffer(output, header, self, user);
}

}  // namespace

void ReportWaveError(int32_t code) {
  char text[256];
  std::memset(text, 0, sizeof text);
  WaveOutErrorText(code, text, sizeof text);
  ShowErrorBox("Error", text);
}

void PrepareBuffer(WaveOutput* output, WaveHeader* header, int16_t* samples, int32_t length) {
  header->data = samples;
  header->bufferLength = length;
  header->bytesRecorded = 0;
  header->flags = 0;
  header->loops = 0;
  const int32_t result = WaveOutPrepareHeader(output, header);
  if (result != kWaveNoError) ReportWaveError(result);
}

void UnprepareBuffer(WaveOutput* output, WaveHeader* header) {
  if (!(header->flags & kWaveHeaderPrepared)) return;
  const int32_t result = WaveOutUnprepareHeader(output, header);
  if (result != kWaveNoError) ReportWaveError(result);
}

void QueueBuffer(WaveOutput* output, WaveHeader* header, RefillOperation refill, int32_t user) {
  if (!output) return;
  {
    std::lock_guard<std::mutex> hold(refillState.lock);
    RefillHook* hook = static_cast<RefillHook*>(header->user);
    hook->refill = refill;
    hook->user = user;
  }
  const int32_t result = WaveOutWrite(output, header);
  if (result != kWaveNoError) ReportWaveError(result);
}

// Callers hold the refill lock while the output plays.
void DisarmBuffer(WaveHeader* header) {
  RefillHook* hook = static_cast<RefillHook*>(header->user);
  hook->refill = nullptr;
  hook->user = 0;
}

void OnWaveDone(WaveOutput*, int32_t message, uintptr_t, WaveHeader* header, uintptr_t) {
  if (message != kWaveMessageDone || !header) return;
  std::unique_lock<std::mutex> hold(refillState.lock);
  const RefillHook* hook = static_cast<const RefillHook*>(header->user);
  const RefillOperation refill = hook->refill;
  const int32_t user = hook->user;
  if (!refill || refillState.stopping) return;
  refillState.running = true;
  hold.unlock();
  refill(sc68Replay.output, header, user);
  hold.lock();
  refillState.running = false;
  ++refillState.refills;
  refillState.idle.notify_all();
}

void RefillBufferA(WaveOutput* output, WaveHeader* header, int32_t user) {
  Refill(output, header, user, sc68Replay.bufferA, RefillBufferA);
}

void RefillBufferB(WaveOutput* output, WaveHeader* header, int32_t user) {
  Refill(output, header, user, sc68Replay.bufferB, RefillBufferB);
}

int32_t StartSc68Replay(const void* data, int32_t byteCount, int32_t fromFile) {
  std::memset(&sc68Replay.init, 0, sizeof sc68Replay.init);
  sc68Replay.init.alloc = AllocateForKit;
  sc68Replay.init.free = ReleaseForKit;
  sc68Replay.kit = api68_init(&sc68Replay.init);
  if (!sc68Replay.kit) return 0;

  const int32_t loaded = fromFile == 0 ? api68_load_mem(sc68Replay.kit, data, byteCount)
                                       : api68_load_file(sc68Replay.kit, static_cast<const char*>(data));
  if (loaded != 0) return 0;
  api68_play(sc68Replay.kit, 1);

  // No audio device at all: a silent start, with no output and no message.
  if (WaveOutDeviceCount() == 0) return 1;

  const WaveFormat format = {kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
  sc68Replay.output = nullptr;
  WaveOutOpen(&sc68Replay.output, format, OnWaveDone, 0);
  if (sc68Replay.output) WaveOutPause(sc68Replay.output);

  for (WaveBuffer* buffer : {&sc68Replay.bufferA, &sc68Replay.bufferB}) {
    buffer->header = WaveHeader{};
    buffer->hook = RefillHook{};
    buffer->header.user = &buffer->hook;
  }
  {
    std::lock_guard<std::mutex> hold(refillState.lock);
    refillState.running = false;
    refillState.stopping = false;
    refillState.refills = 0;
  }

  api68_process(sc68Replay.kit, sc68Replay.bufferA.samples, kWaveBufferFrames);
  api68_process(sc68Replay.kit, sc68Replay.bufferB.samples, kWaveBufferFrames);
  PrepareBuffer(sc68Replay.output, &sc68Replay.bufferA.header, sc68Replay.bufferA.samples, kWaveBufferBytes);
  PrepareBuffer(sc68Replay.output, &sc68Replay.bufferB.header, sc68Replay.bufferB.samples, kWaveBufferBytes);
  QueueBuffer(sc68Replay.output, &sc68Replay.bufferA.header, RefillBufferA, 0);
  QueueBuffer(sc68Replay.output, &sc68Replay.bufferB.header, RefillBufferB, 0);
  return 1;
}

void ResumeSc68Replay() {
  if (sc68Replay.output) WaveOutRestart(sc68Replay.output);
}

void StopSc68Replay() {
  if (sc68Replay.output) {
    {
      std::unique_lock<std::mutex> hold(refillState.lock);
      refillState.stopping = true;
      DisarmBuffer(&sc68Replay.bufferA.header);
      DisarmBuffer(&sc68Replay.bufferB.header);
      refillState.idle.wait(hold, [] { return !refillState.running; });
      // A refill that was under way has queued its buffer and armed it again.
      DisarmBuffer(&sc68Replay.bufferA.header);
      DisarmBuffer(&sc68Replay.bufferB.header);
    }
    WaveOutReset(sc68Replay.output);
    WaveOutClose(sc68Replay.output);
    sc68Replay.output = nullptr;
  }
  if (sc68Replay.kit) {
    api68_stop(sc68Replay.kit);
    api68_shutdown(sc68Replay.kit);
    sc68Replay.kit = nullptr;
  }
}

void WaitForSc68RefillsForTest() {
  std::unique_lock<std::mutex> hold(refillState.lock);
  refillState.idle.wait(hold, [] { return !refillState.running; });
}

int32_t Sc68RefillCountForTest() {
  std::lock_guard<std::mutex> hold(refillState.lock);
  return refillState.refills;
}
