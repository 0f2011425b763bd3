// icepack [--picture] IN OUT     packs IN into an ICE 2.4 file OUT
// icepack --unpack IN OUT        unpacks an ICE file
//
// Our own packer, for making packed test files; see kit/tools/ice_pack.h. IN is a
// regular file of at most 16 MiB; OUT is written whole under a temporary name and
// renamed into place, and may not be IN.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/ice_depack.h"
#include "kit/tools/file_bytes.h"
#include "kit/tools/ice_pack.h"

int main(int argc, char** argv) {
  bool picture = false, unpack = false;
  int at = 1;
  for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; ++at) {
    if (std::strcmp(argv[at], "--picture") == 0) {
      picture = true;
    } else if (std::strcmp(argv[at], "--unpack") == 0) {
      unpack = true;
    } else {
      break;
    }
  }
  if (argc - at != 2 || (picture && unpack)) {
    std::fprintf(stderr, "usage: icepack [--picture] IN OUT\n       icepack --unpack IN OUT\n");
    return 2;
  }
  const char* inPath = argv[at];
  const char* outPath = argv[at + 1];
  std::vector<uint8_t> in, out;
  std::string error;
  if (!kit::tools::CheckOutput(inPath, outPath, error) || !kit::tools::ReadFile(inPath, in, error)) {
    std::fprintf(stderr, "icepack: %s\n", error.c_str());
    return 1;
  }
  bool ok = unpack ? kit::IceDepack(in.data(), in.size(), 64u << 20, out, error) : kit::IcePack(in, picture, out, error);
  if (!ok) {
    std::fprintf(stderr, "icepack: %s: %s\n", kit::OneLineText(inPath).c_str(), error.c_str());
    return 1;
  }
  if (!kit::tools::WriteFile(outPath, out, error)) {
    std::fprintf(stderr, "icepack: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu -> %zu bytes\n", outPath, in.size(), out.size());
  return 0;
}
