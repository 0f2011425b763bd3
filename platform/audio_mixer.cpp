#include "platform/audio_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
std::atomic<int32_t> outputVolume{kOutputVolumeSteps};
}  // namespace

void SetOutputVolume(int32_t step) { outputVolume.store(std::clamp(step, 1, kOutputVolumeSteps)); }

int32_t OutputVolume() { return outputVolume.load(); }

int32_t AddMixerSource(AudioMixer& mixer, AudioPull pull, void* user) {
  std::lock_guard<std::mutex> hold(mixer.lock);
  const int32_t id = mixer.nextId++;
  mixer.sources.push_back({id, pull, user});
  return id;
}

void RemoveMixerSource(AudioMixer& mixer, int32_t id) {
  std::lock_guard<std::mutex> hold(mixer.lock);
  std::erase_if(mixer.sources, [id](const AudioSource& s) { return s.id == id; });
}

void ClearMixerSources(AudioMixer& mixer) {
  std::lock_guard<std::mutex> hold(mixer.lock);
  mixer.sources.clear();
}

int32_t MixerSourceCount(AudioMixer& mixer) {
  std::lock_guard<std::mutex> hold(mixer.lock);
  return static_cast<int32_t>(mixer.sources.size());
}

void MixAudio(AudioMixer& mixer, int16_t* out, int32_t frames) {
  std::lock_guard<std::mutex> hold(mixer.lock);
  while (frames > 0) {
    const int32_t n = std::min(frames, kMixBlockFrames);
    std::memset(mixer.sum, 0, sizeof(int32_t) * n * kAudioChannels);
    for (const AudioSource& s : mixer.sources) {
      s.pull(mixer.part, n, s.user);
      AccumulateAudio(mixer.sum, mixer.part, n);
    }
    // The volume scales the sum (truncating towards zero) before it is saturated.
    const int32_t volume = outputVolume.load(std::memory_order_relaxed);
    if (volume != kOutputVolumeSteps)
      for (int32_t i = 0; i < n * kAudioChannels; ++i) mixer.sum[i] = mixer.sum[i] * volume / kOutputVolumeSteps;
    SaturateAudio(out, mixer.sum, n);
    out += n * kAudioChannels;
    frames -= n;
  }
}
