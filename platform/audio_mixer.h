// The sources on the audio output and their mix: shared by the SDL adapter, whose
// device thread pulls it, and the test double, where a test pulls it.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"

struct AudioSource {
  int32_t id;
  AudioPull pull;
  void* user;
};

constexpr int32_t kMixBlockFrames = 1024;

struct AudioMixer {
  std::mutex lock;  // held while the sources are pulled
  std::vector<AudioSource> sources;
  int32_t nextId = 1;
  int32_t sum[kMixBlockFrames * kAudioChannels];
  int16_t part[kMixBlockFrames * kAudioChannels];
};

int32_t AddMixerSource(AudioMixer& mixer, AudioPull pull, void* user);
// When it returns, the source is not being pulled and will not be again.
void RemoveMixerSource(AudioMixer& mixer, int32_t id);
void ClearMixerSources(AudioMixer& mixer);
int32_t MixerSourceCount(AudioMixer& mixer);
// Pulls every source for `frames` frames and writes their sum, saturated, to `out`.
void MixAudio(AudioMixer& mixer, int16_t* out, int32_t frames);
