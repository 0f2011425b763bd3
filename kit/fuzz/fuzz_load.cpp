// The kit's fuzz entry point: load the input as an SC68 file and, when the
// kit takes it, render a few stretches the ways a host does: large blocks,
// single frames with a restart on the final pass (as the intro's replay does,
// giving up the stretch at an error), another track, a stop.
#include "kit/fuzz/fuzz_load.h"

#include <cstdlib>

#include "kit/api68/api68.h"

int FuzzLoadAndRender(const uint8_t* data, size_t size) {
  api68_init_t init{};
  init.sampling_rate = 22050;
  init.alloc = [](unsigned int bytes) { return std::malloc(bytes); };
  init.free = std::free;
  init.user_path = "";  // no configuration read or written
  init.shared_path = "";
  api68_t* kit = api68_init(&init);
  if (!kit) std::abort();  // a kit left initialised by the last input
  int failed = 0;
  auto render = [&](int16_t* frames, int n) {
    int flags = api68_process(kit, frames, n);
    if (flags == API68_ERROR) ++failed;
    return flags;
  };
  if (api68_load_mem(kit, data, static_cast<int>(size)) == 0) {
    static int16_t frames[2 * 2048];
    for (int call = 0; call < 3; ++call) render(frames, 2048);
    for (int call = 0; call < 600; ++call) {
      int flags = render(frames, 1);
      if (flags == API68_ERROR) break;  // -1 has every bit set: it is no final pass
      if (flags & API68_END_BIT) api68_restart(kit);
    }
    api68_music_info_t info;
    if (api68_music_info(kit, &info, 0) == 0 && info.tracks > 1) {
      api68_play(kit, info.tracks);
      render(frames, 2048);
      render(frames, 2048);
    }
    api68_stop(kit);
    render(frames, 16);
  }
  api68_shutdown(kit);
  return failed;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoadAndRender(data, size);
  return 0;
}
