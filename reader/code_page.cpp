#include "reader/code_page.h"

#include "content/cp437.h"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char b : bytes) AppendUtf8(out, kCp437Glyphs[static_cast<unsigned char>(b)]);
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int32_t extra = lead < 0x80                ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
    if (extra < 0 || i + size_t(extra) >= text.size()) {  // a stray or cut-off sequence
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
    bool good = true;
    for (int32_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) {
        good = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (!good) {
      ++i;
      continue;
    }
    i += size_t(extra) + 1;
    const int32_t code = UnicodeToCp437(c);
    if (code > 0) out += char(code);
  }
  return out;
}
