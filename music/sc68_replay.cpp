#include "music/sc68_replay.h"

#include <atomic>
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
  std::atomic<bool> abandon{false};  // a refill under way stops rendering: the stop is waiting
  int32_t refills = 0;
};

// Never destroyed: when the process ends through exit (Xlib does that when the display
// goes away) the audio thread may still be refilling.
RefillState& refillState = *new RefillState;

void* AllocateForKit(unsigned int size) { return std::malloc(size); }
void ReleaseForKit(void* ptr) { std::free(ptr); }

}  // namespace

// One call per frame; after the track's final pass the track restarts and the frame
// is asked for again, which only switches to track 1: the frame keeps the final
// pass's sample. A kit error ends the buffer's rendering (the rest is silence) and
// the next refill tries track 1 again, until kMaxFailedBuffers in a row have failed.
void RenderRefillFrames(int16_t* samples) {
  int32_t frame = 0;
  if (sc68Replay.failedBuffers < kMaxFailedBuffers) {
    if (sc68Replay.errorPending) api68_restart(sc68Replay.kit);
    sc68Replay.errorPending = false;
    for (; frame < kWaveBufferFrames; ++frame) {
      if (refillState.abandon.load(std::memory_order_relaxed)) break;
      int16_t* at = samples + 2 * frame;
      int32_t flags = api68_process(sc68Replay.kit, at, 1);
      if (flags != API68_ERROR && (flags & API68_END_BIT)) {
        api68_restart(sc68Replay.kit);
        if (api68_process(sc68Replay.kit, at, 1) == API68_ERROR) {
          ++frame;  // the switch failed; this frame already holds the final pass's sample
          flags = API68_ERROR;
        }
      }
      if (flags == API68_ERROR) {
        ++sc68Replay.kitErrors;
        sc68Replay.errorPending = true;
        break;
      }
    }
    sc68Replay.failedBuffers = sc68Replay.errorPending ? sc68Replay.failedBuffers + 1 : 0;
  }
  std::memset(samples + 2 * frame, 0, static_cast<size_t>(kWaveBufferFrames - frame) * 4);
}

namespace {

// The start's rendering: the whole buffer in one render call. Frames the call
// does not write (after a kit error) are silence; after an error in buffer A,
// buffer B is silence and the first refill tries track 1 again.
void RenderStartFrames(int16_t* samples) {
  std::memset(samples, 0, kWaveBufferBytes);
  if (sc68Replay.errorPending) return;
  if (api68_process(sc68Replay.kit, samples, kWaveBufferFrames) == API68_ERROR) {
    ++sc68Replay.kitErrors;
    sc68Replay.errorPending = true;
    ++sc68Replay.failedBuffers;
  }
}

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
  // The rate is asked for, not left to the kit's configuration file: a user's
  // sampling_rate there must not change the intro's speed and pitch.
  sc68Replay.init.sampling_rate = kSc68ReplayRate;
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

  // The output plays at the rate the kit wrote back, the one it renders at; an
  // output that cannot take it is an output that cannot open.
  const int32_t rate = static_cast<int32_t>(sc68Replay.init.sampling_rate);
  const WaveFormat format = {kWaveFormatPcm, 2, rate, rate * 4, 4, 16, 0};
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
    refillState.abandon = false;
  }

  sc68Replay.errorPending = false;
  sc68Replay.failedBuffers = 0;
  sc68Replay.kitErrors = 0;
  RenderStartFrames(sc68Replay.bufferA.samples);
  RenderStartFrames(sc68Replay.bufferB.samples);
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
      refillState.abandon = true;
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
