// bmpgen DESCRIPTION OUT.bmp: draws the reader's background picture from its
// description and writes it as an 800 x 600, 24-bit BMP. The same description always
// gives the same bytes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/bmpgen/canvas.h"
#include "tools/bmpgen/layout.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bmpgen DESCRIPTION OUT.bmp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "bmpgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  bmpgen::Canvas canvas;
  std::string error;
  if (!bmpgen::DrawDescription(text.str(), canvas, error)) {
    std::fprintf(stderr, "bmpgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!bmpgen::WriteFile(argv[2], canvas.EncodeBmp())) {
    std::fprintf(stderr, "bmpgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
