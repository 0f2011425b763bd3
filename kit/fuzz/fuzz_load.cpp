// The kit's fuzz entry point: load the input as an SC68 file and, when the
// kit takes it, render a few stretches the ways a host does: large blocks,
// single frames, a restart on the final pass, another track, a stop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/api68/api68.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  api68_init_t init{};
  init.sampling_rate = 22050;
  init.alloc = [](unsigned int bytes) { return std::malloc(bytes); };
  init.free = std::free;
  init.user_path = "";  // no configuration read or written
  init.shared_path = "";
  api68_t* kit = api68_init(&init);
  if (!kit) std::abort();  // a kit left initialised by the last input
  if (api68_load_mem(kit, data, static_cast<int>(size)) == 0) {
    static int16_t frames[2 * 2048];
    for (int call = 0; call < 3; ++call) api68_process(kit, frames, 2048);
    for (int call = 0; call < 600; ++call) {
      int flags = api68_process(kit, frames, 1);
      if (flags & API68_END_BIT) api68_restart(kit);
    }
    api68_music_info_t info;
    if (api68_music_info(kit, &info, 0) == 0 && info.tracks > 1) {
      api68_play(kit, info.tracks);
      api68_process(kit, frames, 2048);
      api68_process(kit, frames, 2048);
    }
    api68_stop(kit);
    api68_process(kit, frames, 16);
  }
  api68_shutdown(kit);
  return 0;
}
