#include "gfx/painter/canvas.h"

#include <algorithm>
#include <cstdio>

namespace bmpgen {

namespace {

int Clamp255(int v) { return std::clamp(v, 0, 255); }

void Put16(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

}  // namespace

Rgb Canvas::Get(int x, int y) const {
  if (!Inside(x, y)) return {};
  const uint32_t p = pixels_[y * kWidth + x];
  return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

void Canvas::Set(int x, int y, Rgb c) {
  if (!Inside(x, y)) return;
  pixels_[y * kWidth + x] =
      (uint32_t(Clamp255(c.r)) << 16) | (uint32_t(Clamp255(c.g)) << 8) | uint32_t(Clamp255(c.b));
}

void Canvas::Mix(int x, int y, Rgb c, int amount) {
  if (!Inside(x, y)) return;
  Set(x, y, Lerp(Get(x, y), c, amount, 256));
}

void Canvas::Fill(const Rect& r, Rgb c) {
  for (int y = r.y; y <= r.Bottom(); ++y)
    for (int x = r.x; x <= r.Right(); ++x) Set(x, y, c);
}

std::vector<unsigned char> Canvas::EncodeBmp() const {
  constexpr uint32_t kHeaderBytes = 14 + 40;
  constexpr uint32_t kRowBytes = kWidth * 3;  // 2,400: already a multiple of four
  constexpr uint32_t kImageBytes = kRowBytes * kHeight;
  constexpr uint32_t kPixelsPerMetre = 2833;  // 72 dots per inch
  std::vector<unsigned char> out(kHeaderBytes + kImageBytes, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, kHeaderBytes + kImageBytes);
  Put32(out, 10, kHeaderBytes);
  Put32(out, 14, 40);
  Put32(out, 18, kWidth);
  Put32(out, 22, kHeight);  // positive: the bottom row is stored first
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 30, 0);
  Put32(out, 34, kImageBytes);
  Put32(out, 38, kPixelsPerMetre);
  Put32(out, 42, kPixelsPerMetre);
  size_t at = kHeaderBytes;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = pixels_[y * kWidth + x];
      out[at++] = uint8_t(p);
      out[at++] = uint8_t(p >> 8);
      out[at++] = uint8_t(p >> 16);
    }
  }
  return out;
}

Rgb Shade(Rgb c, int delta) {
  return {Clamp255(c.r + delta), Clamp255(c.g + delta), Clamp255(c.b + delta)};
}

Rgb Lerp(Rgb a, Rgb b, int t, int span) {
  if (span <= 0) return a;
  t = std::clamp(t, 0, span);
  return {a.r + (b.r - a.r) * t / span, a.g + (b.g - a.g) * t / span, a.b + (b.b - a.b) * t / span};
}

uint32_t Hash(int x, int y, uint32_t salt) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

int Noise(int x, int y, uint32_t salt, int amplitude) {
  if (amplitude <= 0) return 0;
  return int(Hash(x, y, salt) % uint32_t(2 * amplitude + 1)) - amplitude;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace bmpgen
