// Reading the text art of the reader's font and of the pointer sprites.
//
// Font art: one block per glyph. A heading line "@ CODE [flat] rest" names the
// byte code (32..255); the rest of the line is free text (the character and
// its name). Twelve rows of nine pixel characters follow:
//   '.'  empty; may receive a computed edge shade
//   '#'  main stroke (entry 7)
//   '0'..'7'  that palette entry exactly; '0' is empty and never shaded
// A glyph marked "flat" gets no computed shades (blocks and line drawing).
// Lines starting with "//" and blank lines are ignored.
//
// Sprite art: blocks headed "@ NAME", sixteen rows of sixteen characters,
// '.' for index 0 and '1', '2', '3' for the colour indices.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/font.h"

#include "tools/common/diagnostic.h"

namespace art {

constexpr int32_t kFirstCode = 32;
constexpr int32_t kLastCode = 255;

constexpr uint8_t kStroke = 7;
constexpr uint8_t kLightEdge = 3;
constexpr uint8_t kDarkEdge = 2;
constexpr uint8_t kWarmEdge = 6;

using GlyphPixels = std::array<std::array<uint8_t, kGlyphWidth>, kGlyphHeight>;

struct FontArt {
  std::vector<uint8_t> atlas;  // kFontAtlasSize, row-major, 2048 columns a row
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

struct SpriteArt {
  std::vector<std::array<uint8_t, 256>> sprites;  // in the order of the names asked for
  std::vector<std::string> errors;
};

inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// "file:line: ", the front of a diagnostic.
inline std::string Where(std::string_view file, size_t line) {
  return tools::Diagnostic(std::string(file), static_cast<int32_t>(line), 0, "");
}

inline bool IsIgnored(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos || line.substr(0, 2) == "//";
}

// Edge shades for the empty ('.') pixels of a glyph, from its strokes:
// - the open corner of a diagonal step (strokes on two perpendicular sides,
//   the pixel between them empty) takes the light edge, rounding the step;
// - a pixel right below a stroke, or right of one, takes the warm edge, a
//   soft shadow that gives the thin strokes body;
// - a pixel that only touches a stroke diagonally, down and to the right,
//   takes the dark edge.
// The ninth column is never shaded, so letters keep it empty.
inline void ShadeGlyph(GlyphPixels& pixels, const std::array<std::array<bool, kGlyphWidth>, kGlyphHeight>& open) {
  auto stroke = [&](int32_t r, int32_t c) {
    return r >= 0 && r < kGlyphHeight && c >= 0 && c < kGlyphWidth && pixels[r][c] == kStroke;
  };
  GlyphPixels shaded = pixels;
  for (int32_t r = 0; r < kGlyphHeight; ++r) {
    for (int32_t c = 0; c < kGlyphWidth - 1; ++c) {
      if (!open[r][c]) continue;
      const bool n = stroke(r - 1, c), s = stroke(r + 1, c), w = stroke(r, c - 1), e = stroke(r, c + 1);
      const bool step = (n && e && !stroke(r - 1, c + 1)) || (n && w && !stroke(r - 1, c - 1)) ||
                        (s && e && !stroke(r + 1, c + 1)) || (s && w && !stroke(r + 1, c - 1));
      if (step) {
        shaded[r][c] = kLightEdge;
      } else if (n || w) {
        shaded[r][c] = kWarmEdge;
      } else if (stroke(r - 1, c - 1)) {
        shaded[r][c] = kDarkEdge;
      }
    }
  }
  pixels = shaded;
}

// Parses font art into the atlas. With allowMissing, codes without a glyph
// are left blank with a warning instead of an error (for drafts only).
inline FontArt ParseFontArt(std::string_view text, std::string_view file, bool allowMissing = false) {
  FontArt out;
  out.atlas.assign(kFontAtlasSize, 0);
  std::array<size_t, kLastCode + 1> seenAt{};
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  auto skipIgnored = [&] {
    while (i < lines.size() && IsIgnored(lines[i])) ++i;
  };
  for (skipIgnored(); i < lines.size(); skipIgnored()) {
    const size_t headLine = i + 1;
    std::string_view head = lines[i++];
    if (head.empty() || head[0] != '@') {
      out.errors.push_back(Where(file, headLine) + "expected a glyph heading \"@ CODE\", found a pixel row outside a glyph");
      while (i < lines.size() && !IsIgnored(lines[i]) && lines[i][0] != '@') ++i;
      continue;
    }
    head.remove_prefix(1);
    size_t p = head.find_first_not_of(' ');
    int32_t code = -1;
    size_t digitsEnd = p;
    while (digitsEnd < head.size() && head[digitsEnd] >= '0' && head[digitsEnd] <= '9' && digitsEnd - p < 4) ++digitsEnd;
    if (p != std::string_view::npos && digitsEnd > p) code = std::stoi(std::string(head.substr(p, digitsEnd - p)));
    bool flat = false;
    if (digitsEnd < head.size()) {
      std::string_view rest = head.substr(digitsEnd);
      size_t w = rest.find_first_not_of(' ');
      if (w != std::string_view::npos && rest.substr(w, 4) == "flat" && (rest.size() == w + 4 || rest[w + 4] == ' ')) flat = true;
    }
    bool bad = false;
    if (code < 0) {
      out.errors.push_back(Where(file, headLine) + "glyph heading has no byte code");
      bad = true;
    } else if (code < kFirstCode || code > kLastCode) {
      out.errors.push_back(Where(file, headLine) + "code " + std::to_string(code) + " is outside 32..255");
      bad = true;
    } else if (seenAt[code] != 0) {
      out.errors.push_back(Where(file, headLine) + "code " + std::to_string(code) + " is drawn twice (first at line " +
                           std::to_string(seenAt[code]) + ")");
      bad = true;
    } else {
      seenAt[code] = headLine;
    }
    GlyphPixels pixels{};
    std::array<std::array<bool, kGlyphWidth>, kGlyphHeight> open{};
    int32_t rows = 0;
    while (i < lines.size() && !IsIgnored(lines[i]) && lines[i][0] != '@') {
      const size_t rowLine = i + 1;
      std::string_view row = lines[i++];
      if (rows >= kGlyphHeight) {
        ++rows;
        continue;
      }
      if (static_cast<int32_t>(row.size()) != kGlyphWidth) {
        out.errors.push_back(Where(file, rowLine) + "row has " + std::to_string(row.size()) + " pixels, a glyph row has 9");
        bad = true;
      }
      for (size_t c = 0; c < row.size() && c < static_cast<size_t>(kGlyphWidth); ++c) {
        const char ch = row[c];
        if (ch == '.') {
          open[rows][c] = true;
        } else if (ch == '#') {
          pixels[rows][c] = kStroke;
        } else if (ch >= '0' && ch <= '7') {
          pixels[rows][c] = static_cast<uint8_t>(ch - '0');
        } else {
          out.errors.push_back(Where(file, rowLine) + "unknown pixel character '" + std::string(1, ch) + "'");
          bad = true;
        }
      }
      ++rows;
    }
    if (rows != kGlyphHeight) {
      out.errors.push_back(Where(file, headLine) + "glyph has " + std::to_string(rows) + " rows, a glyph has 12");
      bad = true;
    }
    if (bad) continue;
    if (!flat) ShadeGlyph(pixels, open);
    const int32_t first = GlyphColumn(code);
    for (int32_t r = 0; r < kGlyphHeight; ++r)
      for (int32_t c = 0; c < kGlyphWidth; ++c) out.atlas[r * kFontAtlasColumns + first + c] = pixels[r][c];
  }
  const std::string endWhere = Where(file, lines.size());
  for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
    if (seenAt[code] != 0) continue;
    std::string message = endWhere + "no glyph for code " + std::to_string(code);
    (allowMissing ? out.warnings : out.errors).push_back(message);
  }
  return out;
}

// Parses sprite art; the blocks must come in the order of names.
inline SpriteArt ParseSpriteArt(std::string_view text, std::string_view file, const std::vector<std::string>& names) {
  SpriteArt out;
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  const size_t lastLine = lines.size();
  for (const std::string& name : names) {
    while (i < lines.size() && IsIgnored(lines[i])) ++i;
    if (i >= lines.size()) {
      out.errors.push_back(Where(file, lastLine) + "no sprite \"" + name + "\"");
      continue;
    }
    const size_t headLine = i + 1;
    std::string_view head = lines[i];
    const size_t nameAt = head.find_first_not_of(' ', 1);
    const std::string_view given = nameAt == std::string_view::npos ? std::string_view() : head.substr(nameAt);
    if (head.empty() || head[0] != '@' || given != name) {
      out.errors.push_back(Where(file, headLine) + "expected \"@ " + name + "\"");
      ++i;
      while (i < lines.size() && (lines[i].empty() || lines[i][0] != '@')) ++i;
      continue;
    }
    ++i;
    std::array<uint8_t, 256> pixels{};
    int32_t rows = 0;
    while (i < lines.size() && !IsIgnored(lines[i]) && lines[i][0] != '@') {
      const size_t rowLine = i + 1;
      std::string_view row = lines[i++];
      if (row.size() != 16) out.errors.push_back(Where(file, rowLine) + "row has " + std::to_string(row.size()) + " pixels, a sprite row has 16");
      for (size_t c = 0; c < row.size() && c < 16 && rows < 16; ++c) {
        const char ch = row[c];
        if (ch == '.') continue;
        if (ch >= '1' && ch <= '3')
          pixels[rows * 16 + c] = static_cast<uint8_t>(ch - '0');
        else
          out.errors.push_back(Where(file, rowLine) + "unknown pixel character '" + std::string(1, ch) + "'");
      }
      ++rows;
    }
    if (rows != 16) out.errors.push_back(Where(file, headLine) + "sprite has " + std::to_string(rows) + " rows, a sprite has 16");
    out.sprites.push_back(pixels);
  }
  while (i < lines.size() && IsIgnored(lines[i])) ++i;
  if (i < lines.size()) out.errors.push_back(Where(file, i + 1) + "unexpected text after the last sprite");
  return out;
}

}  // namespace art
