// The audio output on SDL2: one device for the whole run, pulled by SDL's audio
// thread. The callback holds the source lock while it pulls, so adding or removing
// a source waits for a block that is under way.
#include <SDL.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace {

struct SdlAudio {
  bool tried = false;
  bool available = false;
  SDL_AudioDeviceID device = 0;
  AudioMixer mixer;
};

// Never destroyed: SDL's audio thread pulls the mixer until the process is gone, also
// while exit runs the destructors of static objects.
SdlAudio& audio = *new SdlAudio;

void FillDeviceBlock(void*, Uint8* stream, int len) {
  const int32_t frames = len / static_cast<int32_t>(sizeof(int16_t) * kAudioChannels);
  MixAudio(audio.mixer, reinterpret_cast<int16_t*>(stream), frames);
}

// On a machine without a sound card the system's sound library writes its
// complaints to standard error while SDL looks for a device; the program runs
// silently instead, so they are kept off the console while the device is opened.
#ifdef _WIN32
// Windows' sound system keeps quiet when there is no device.
int MuteStandardError() { return -1; }
void RestoreStandardError(int) {}
#else
int MuteStandardError() {
  int null = open("/dev/null", O_WRONLY);
  if (null < 0) return -1;
  int saved = dup(STDERR_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
  return saved;
}

void RestoreStandardError(int saved) {
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  close(saved);
}
#endif

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = kMixBlockFrames;
  want.callback = FillDeviceBlock;
  SDL_AudioSpec have{};
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

bool OpenAudioOutput() {
  if (audio.tried) return audio.available;
  audio.tried = true;
  int saved = MuteStandardError();
  bool opened = OpenDevice();
  RestoreStandardError(saved);
  if (!opened) return false;
  audio.available = true;
  SDL_PauseAudioDevice(audio.device, 0);
  return true;
}

bool AudioOutputAvailable() { return audio.available; }

void DisableAudioOutput() {
  if (audio.tried) return;  // too late: the device is open and stays
  audio.tried = true;
  audio.available = false;
}

int32_t AddAudioSource(AudioPull pull, void* user) {
  if (!OpenAudioOutput()) return -1;
  return AddMixerSource(audio.mixer, pull, user);
}

void RemoveAudioSource(int32_t id) { RemoveMixerSource(audio.mixer, id); }
