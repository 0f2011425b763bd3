#include <gtest/gtest.h>

#include <vector>

#include "gfx/background.h"
#include "gfx/screen.h"

namespace {

// A picture whose every stored pixel carries its own index, so the mapping shows.
std::vector<unsigned char> NumberedPicture() {
  std::vector<unsigned char> bmp(kBackgroundBmpSize, 0);
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    unsigned char* p = &bmp[kBackgroundPixelOffset + i * 3];
    p[0] = uint8_t(i);        // blue
    p[1] = uint8_t(i >> 8);   // green
    p[2] = uint8_t(i >> 16);  // red
  }
  return bmp;
}

TEST(DecodeBackground, MapsBottomUpRowsOntoTheScreen) {
  const std::vector<unsigned char> bmp = NumberedPicture();
  DecodeBackground(bmp.data());
  // Stored pixel number of screen pixel (x, y): row 599 - y of the data, column x.
  auto stored = [](int32_t x, int32_t y) { return uint32_t((599 - y) * 800 + x); };
  EXPECT_EQ(PixelAt(background, 0, 0), stored(0, 0));  // first pixel of the last stored row
  EXPECT_EQ(PixelAt(background, 0, 0), 599u * 800u);
  EXPECT_EQ(PixelAt(background, 799, 599), 799u);  // last pixel of the first stored row
  EXPECT_EQ(PixelAt(background, 799, 0), stored(799, 0));
  EXPECT_EQ(PixelAt(background, 0, 599), stored(0, 599));
  EXPECT_EQ(PixelAt(background, 123, 456), stored(123, 456));
}

TEST(CopyBackground, CopiesEveryPixel) {
  for (int32_t i = 0; i < kScreenPixels; ++i) background.pixel[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  CopyBackground();
  for (int32_t i = 0; i < kScreenPixels; ++i) ASSERT_EQ(readerScreen.pixel[i], background.pixel[i]) << i;
}

}  // namespace
