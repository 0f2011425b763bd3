// The reader's background picture: an 800 x 600, 24-bit bottom-up BMP held in the program.
#pragma once
#include <cstdint>

constexpr int32_t kBackgroundBmpSize = 1440054;
constexpr int32_t kBackgroundPixelOffset = 54;

// Fills `background` from the picture's bytes (kBackgroundBmpSize of them). The header
// is not read: offset, size and layout are fixed.
void DecodeBackground(const unsigned char* bmp);
// The first drawing step of every reader frame.
void CopyBackground();
