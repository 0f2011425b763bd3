// icopack OUT.ico ICON.png...: packs the desktop icon's PNG pictures into one Windows
// icon file, each picture stored as it stands (an icon entry may hold a whole PNG).
// The Windows edition's resource takes its icon from it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
  std::string path;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<unsigned char> bytes;
};

uint32_t BigEndian32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

void Put16(std::string& out, uint32_t value) {
  out += char(value & 0xff);
  out += char(value >> 8 & 0xff);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

// The PNG signature, then the header chunk's width and height.
bool ReadPicture(Picture& picture) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::ifstream in(picture.path, std::ios::binary);
  if (!in) return false;
  picture.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<unsigned char>& b = picture.bytes;
  if (b.size() < 24 || !std::equal(kSignature, kSignature + 8, b.begin())) return false;
  if (std::string(b.begin() + 12, b.begin() + 16) != "IHDR") return false;
  picture.width = BigEndian32(&b[16]);
  picture.height = BigEndian32(&b[20]);
  return picture.width >= 1 && picture.width <= 256 && picture.height >= 1 && picture.height <= 256;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icopack OUT.ico ICON.png...\n");
    return 2;
  }
  std::vector<Picture> pictures;
  for (int i = 2; i < argc; ++i) {
    Picture picture;
    picture.path = argv[i];
    if (!ReadPicture(picture)) {
      std::fprintf(stderr, "icopack: %s is not a PNG picture of 1 to 256 pixels a side\n", argv[i]);
      return 1;
    }
    pictures.push_back(std::move(picture));
  }
  // Smallest first, as icon files usually list them.
  std::stable_sort(pictures.begin(), pictures.end(),
                   [](const Picture& a, const Picture& b) { return a.width < b.width; });

  constexpr uint32_t kHeaderBytes = 6;
  constexpr uint32_t kEntryBytes = 16;
  std::string out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, uint32_t(pictures.size()));
  uint32_t offset = kHeaderBytes + kEntryBytes * uint32_t(pictures.size());
  for (const Picture& picture : pictures) {
    out += char(picture.width & 0xff);  // 256 is written as 0
    out += char(picture.height & 0xff);
    out += char(0);  // no palette
    out += char(0);  // reserved
    Put16(out, 1);   // colour planes
    Put16(out, 32);  // bits per pixel
    Put32(out, uint32_t(picture.bytes.size()));
    Put32(out, offset);
    offset += uint32_t(picture.bytes.size());
  }
  for (const Picture& picture : pictures) out.append(picture.bytes.begin(), picture.bytes.end());

  std::ofstream file(argv[1], std::ios::binary);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "icopack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
