#include "tests/double/audio_double.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "music/audio_output.h"

namespace {

struct Source {
  int32_t id;
  AudioPull pull;
  void* user;
};

struct DoubleAudio {
  bool present = true;
  bool open = false;
  std::mutex lock;
  std::vector<Source> sources;
  int32_t nextId = 1;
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
  std::lock_guard<std::mutex> hold(audio.lock);
  int32_t id = audio.nextId++;
  audio.sources.push_back({id, pull, user});
  return id;
}

void RemoveAudioSource(int32_t id) {
  std::lock_guard<std::mutex> hold(audio.lock);
  std::erase_if(audio.sources, [id](const Source& s) { return s.id == id; });
}

void PullAudioForTest(int16_t* out, int32_t frames) {
  std::vector<int32_t> sum(static_cast<size_t>(frames) * kAudioChannels, 0);
  std::vector<int16_t> part(sum.size());
  std::lock_guard<std::mutex> hold(audio.lock);
  for (const Source& s : audio.sources) {
    s.pull(part.data(), frames, s.user);
    AccumulateAudio(sum.data(), part.data(), frames);
  }
  SaturateAudio(out, sum.data(), frames);
}

void SetAudioDeviceForTest(bool present) {
  std::lock_guard<std::mutex> hold(audio.lock);
  audio.present = present;
  if (!present) {
    audio.open = false;
    audio.sources.clear();
  }
}

int32_t AudioSourceCountForTest() {
  std::lock_guard<std::mutex> hold(audio.lock);
  return static_cast<int32_t>(audio.sources.size());
}
