// Text from outside (a file name, a field of a music file) made fit for a one-line
// message: control characters written as \n, \t or \xHH, and any run of characters
// without a blank longer than `maxRun` bytes (a 4,000-digit tag) cut at a character
// boundary and ended with "…". The kit's messages and its tools' go through it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace kit {

inline std::string OneLineText(const std::string& text, size_t maxRun = 160) {
  std::string out;
  size_t run = 0;  // bytes of the current run without a blank
  bool cut = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    if (c == '\n') {
      piece = "\\n";
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      piece = hex;
    } else {
      size_t length = 1;  // a whole UTF-8 character
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
      piece = text.substr(i, length);
      i += length - 1;
    }
    if (c == ' ') {
      run = 0;
      cut = false;
    } else {
      run += piece.size();
      if (run > maxRun) {
        if (!cut) out += "…";
        cut = true;
        continue;
      }
    }
    out += piece;
  }
  return out;
}

}  // namespace kit
