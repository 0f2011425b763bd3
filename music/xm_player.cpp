// Each started module gets a fresh libxmp context that becomes a source on the
// audio output; the audio thread renders it block by block. Stopping removes the
// source first (the output's lock makes that wait for a block under way) and only
// then frees the context, so the old sound has ended when XmPlay goes on.
//
// libxmp plays the order list endlessly when the loop count given to
// xmp_play_buffer is 0: at the end of the list it jumps to the module's restart
// position, or to order 0 when that position is not below the song length, with
// no gap in the output.
#include "music/xm_player.h"

#include <xmp.h>

#include <cstring>

#include "platform/audio_output.h"

namespace {

struct XmPlayerState {
  xmp_context context = nullptr;
  int32_t sourceId = -1;
};

XmPlayerState player;

void PullModule(int16_t* out, int32_t frames, void* user) {
  auto context = static_cast<xmp_context>(user);
  int bytes = frames * kAudioChannels * static_cast<int>(sizeof(int16_t));
  if (xmp_play_buffer(context, out, bytes, 0) != 0) std::memset(out, 0, bytes);
}

void StopModule() {
  if (player.sourceId >= 0) RemoveAudioSource(player.sourceId);
  player.sourceId = -1;
  if (player.context != nullptr) {
    xmp_end_player(player.context);
    xmp_release_module(player.context);
    xmp_free_context(player.context);
    player.context = nullptr;
  }
}

}  // namespace

int32_t XmPlay(const uint8_t* data, int32_t byteCount) {
  StopModule();
  if (data == nullptr || byteCount <= 0) return 0;
  xmp_context context = xmp_create_context();
  if (context == nullptr) return 0;
  if (xmp_load_module_from_memory(context, data, byteCount) != 0) {
    xmp_free_context(context);
    return 0;
  }
  if (xmp_start_player(context, kAudioRate, 0) != 0) {
    xmp_release_module(context);
    xmp_free_context(context);
    return 0;
  }
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  player.context = context;
  player.sourceId = AddAudioSource(PullModule, context);
  return 1;
}
