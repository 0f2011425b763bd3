// The audio output in a browser tab: the page (page.js) pulls the mix on its own
// thread, half a second ahead of what plays, and posts it to an AudioWorklet
// that plays it on the browser's audio thread, once a user's gesture has let the page
// sound. The program has no other thread: a source is added or removed only between
// two pulls.
#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace {

// What the page asks for in one pull at most.
constexpr int32_t kPullFramesMost = 16384;
// Test hook: the first seconds each of the first sources sounded through the output.
constexpr int32_t kCaptureSources = 2;
constexpr int32_t kCaptureFrames = kAudioRate * 3 / 2;

struct WebAudio {
  bool disabled = false;
  AudioMixer mixer;
  int16_t block[kPullFramesMost * kAudioChannels];
  int16_t capture[kCaptureSources][kCaptureFrames * kAudioChannels];
  int32_t captured[kCaptureSources] = {};
};

WebAudio audio;

// A capture starts with the first block in which its source (ids 1, 2, ... in the
// order they were added) is the newest on the output.
void Capture(const int16_t* out, int32_t frames) {
  if (audio.mixer.sources.empty()) return;
  const int32_t newest = audio.mixer.sources.back().id;
  if (newest < 1 || newest > kCaptureSources) return;
  const int32_t k = newest - 1;
  const int32_t take = std::min(frames, kCaptureFrames - audio.captured[k]);
  if (take <= 0) return;
  std::memcpy(audio.capture[k] + audio.captured[k] * kAudioChannels, out,
              sizeof(int16_t) * size_t(take) * kAudioChannels);
  audio.captured[k] += take;
}

}  // namespace

extern "C" {
// The page pulls `frames` stereo frames; they are at the returned address.
EMSCRIPTEN_KEEPALIVE int16_t* web_audio_pull(int32_t frames) {
  frames = std::clamp(frames, 0, kPullFramesMost);
  MixAudio(audio.mixer, audio.block, frames);
  Capture(audio.block, frames);
  return audio.block;
}
EMSCRIPTEN_KEEPALIVE int32_t web_audio_sources() { return MixerSourceCount(audio.mixer); }
EMSCRIPTEN_KEEPALIVE const int16_t* web_audio_capture(int32_t source) {
  return source >= 1 && source <= kCaptureSources ? audio.capture[source - 1] : nullptr;
}
EMSCRIPTEN_KEEPALIVE int32_t web_audio_captured_frames(int32_t source) {
  return source >= 1 && source <= kCaptureSources ? audio.captured[source - 1] : 0;
}
}

// Every browser the page runs in has Web Audio; it starts sounding at the first gesture.
bool OpenAudioOutput() { return !audio.disabled; }
bool AudioOutputAvailable() { return !audio.disabled; }
void DisableAudioOutput() { audio.disabled = true; }

int32_t AddAudioSource(AudioPull pull, void* user) {
  if (audio.disabled) return -1;
  return AddMixerSource(audio.mixer, pull, user);
}

void RemoveAudioSource(int32_t id) { RemoveMixerSource(audio.mixer, id); }
