// bmpgen DESCRIPTION OUT.bmp: draws the reader's background picture from its
// description and writes it as an 800 x 600, 24-bit BMP. The same description always
// gives the same bytes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gfx/painter/canvas.h"
#include "gfx/painter/layout.h"
#include "tools/common/diagnostic.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bmpgen DESCRIPTION OUT.bmp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    tools::PrintDiagnostic(argv[1], 0, 0, tools::Cannot("cannot read the file"));
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  bmpgen::Canvas canvas;
  std::string error;
  int errorLine = 0;
  if (!bmpgen::DrawDescription(text.str(), canvas, errorLine, error)) {
    tools::PrintDiagnostic(argv[1], errorLine, 0, error);
    return 1;
  }
  if (!bmpgen::WriteFile(argv[2], canvas.EncodeBmp())) {
    tools::PrintDiagnostic(argv[2], 0, 0, tools::Cannot("cannot write the file"));
    return 1;
  }
  return 0;
}
