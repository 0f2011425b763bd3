// libxmp on its own, set up as the XM player sets it up: the reference the tests hold
// the player's output against.
#pragma once
#include <xmp.h>

#include <cstdint>
#include <vector>

#include "platform/audio_output.h"

// The first `frames` stereo frames of a module rendered from its start; `loadResult`
// receives libxmp's result for loading it.
inline std::vector<int16_t> RenderWithLibxmp(const uint8_t* data, int32_t byteCount, int32_t frames,
                                             int* loadResult = nullptr) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
  xmp_context c = xmp_create_context();
  const int loaded = xmp_load_module_from_memory(c, data, byteCount);
  if (loadResult) *loadResult = loaded;
  xmp_start_player(c, kAudioRate, 0);
  xmp_set_player(c, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  xmp_play_buffer(c, out.data(), static_cast<int>(out.size() * 2), 0);
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
  return out;
}
