// embed FILE SYMBOL OUT.cpp: writes FILE's bytes as an initialised C++ byte
// array named SYMBOL, with SYMBOLSize holding its exact length.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: embed FILE SYMBOL OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  text.reserve(bytes.size() * 4 + 256);
  text += "#include <cstdint>\n";
  const std::string symbol = argv[2];
  text += "extern const unsigned char " + symbol + "[];\n";
  text += "extern const int32_t " + symbol + "Size;\n";
  text += "const unsigned char " + symbol + "[] = {\n";
  static const char* const kDigits = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += "0x";
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
    text += (i % 24 == 23) ? ",\n" : ",";
  }
  if (bytes.empty()) text += "0";
  text += "\n};\n";
  text += "const int32_t " + symbol + "Size = " + std::to_string(bytes.size()) + ";\n";
  const std::string outPath = argv[3];
  const std::string tmpPath = outPath + ".tmp";
  std::ofstream out(tmpPath, std::ios::binary);
  out << text;
  out.close();
  if (!out || std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
    std::fprintf(stderr, "embed: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
