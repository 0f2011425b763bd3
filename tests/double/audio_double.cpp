#include "tests/double/audio_double.h"

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace {

struct DoubleAudio {
  bool present = true;
  bool open = false;
  AudioMixer mixer;
};

DoubleAudio audio;

}  // namespace

bool OpenAudioOutput() {
  audio.open = audio.present;
  return audio.open;
}

bool AudioOutputAvailable() { return audio.open; }

int32_t AddAudioSource(AudioPull pull, void* user) {
  if (!OpenAudioOutput()) return -1;
  return AddMixerSource(audio.mixer, pull, user);
}

void RemoveAudioSource(int32_t id) { RemoveMixerSource(audio.mixer, id); }

void DisableAudioOutput() { SetAudioDeviceForTest(false); }

void PullAudioForTest(int16_t* out, int32_t frames) { MixAudio(audio.mixer, out, frames); }

void SetAudioDeviceForTest(bool present) {
  audio.present = present;
  if (!present) {
    audio.open = false;
    ClearMixerSources(audio.mixer);
  }
}

int32_t AudioSourceCountForTest() { return MixerSourceCount(audio.mixer); }
