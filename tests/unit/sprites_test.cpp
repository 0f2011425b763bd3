#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/sprites.h"
#include "tools/fontc/art.h"

namespace {

struct Extent {
  int32_t rows = 0, columns = 0, maxIndex = 0;  // non-empty rows, column span
  bool uses[4] = {};
};

Extent Measure(int32_t sprite) {
  Extent e;
  bool row[kSpriteSize] = {}, column[kSpriteSize] = {};
  for (int32_t r = 0; r < kSpriteSize; ++r)
    for (int32_t c = 0; c < kSpriteSize; ++c) {
      const uint8_t v = kSpritePixels[sprite][r * kSpriteSize + c];
      e.uses[v & 3] = true;
      e.maxIndex = std::max<int32_t>(e.maxIndex, v);
      if (v != 0) row[r] = column[c] = true;
    }
  int32_t first = kSpriteSize, last = -1;
  for (int32_t i = 0; i < kSpriteSize; ++i) {
    e.rows += row[i];
    if (column[i]) first = std::min(first, i), last = i;
  }
  e.columns = last - first + 1;
  return e;
}

TEST(Sprites, ShapesSizesAndIndices) {
  struct Case {
    const char* name;
    int32_t sprite, rows, columns, maxIndex;
  };
  const Case cases[] = {
      {"Arrow", kArrowSprite, 16, 16, 3}, {"Active", kActiveSprite, 16, 16, 3}, {"Scroll", kScrollSprite, 16, 16, 2},
      {"Grab", kGrabSprite, 12, 12, 2},   {"Pull", kPullSprite, 10, 8, 2},
  };
  for (const Case& c : cases) {
    const Extent e = Measure(c.sprite);
    EXPECT_EQ(e.rows, c.rows) << c.name;
    EXPECT_EQ(e.columns, c.columns) << c.name;
    EXPECT_EQ(e.maxIndex, c.maxIndex) << c.name;
    EXPECT_TRUE(e.uses[1] && e.uses[2]) << c.name;
  }
  // The arrows' tips are the top-left pixel.
  EXPECT_NE(kSpritePixels[kArrowSprite][0], 0);
  EXPECT_NE(kSpritePixels[kActiveSprite][0], 0);
  // The double arrowheads are split by a two-pixel gap; the smallest is not.
  for (int32_t r = 0; r < 16; ++r) {
    EXPECT_EQ(kSpritePixels[kScrollSprite][r * 16 + 7] | kSpritePixels[kScrollSprite][r * 16 + 8], 0) << r;
    EXPECT_EQ(kSpritePixels[kGrabSprite][r * 16 + 5] | kSpritePixels[kGrabSprite][r * 16 + 6], 0) << r;
  }
  for (int32_t r = 0; r < 10; ++r) {
    int32_t run = 0;
    for (int32_t c = 0; c < 8; ++c) run += kSpritePixels[kPullSprite][r * 16 + c] != 0;
    const int32_t first = r < 5 ? 3 - r : r - 6;
    EXPECT_EQ(run, 8 - 2 * std::max(first, 0)) << "Pull row " << r;
  }
}

TEST(Sprites, Colours) {
  EXPECT_EQ(kSpriteColours[kArrowSprite][1], PackColour(17, 17, 34));
  EXPECT_EQ(kSpriteColours[kArrowSprite][3], PackColour(153, 153, 204));
  for (int32_t s = 0; s < kSpriteCount; ++s) EXPECT_EQ(kSpriteColours[s][0], 0u);
  for (int32_t s = kActiveSprite; s < kSpriteCount; ++s) {
    EXPECT_EQ(kSpriteColours[s][1], PackColour(17, 17, 68));
    EXPECT_EQ(kSpriteColours[s][2], PackColour(136, 136, 238));
    EXPECT_EQ(kSpriteColours[s][3], PackColour(238, 238, 255));
  }
}

TEST(SpriteArt, BadArtIsReportedWithFileAndLine) {
  const std::string row(16, '.');
  std::string one = "@ One\n";
  for (int32_t i = 0; i < 16; ++i) one += row + "\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  std::string wide = one;
  wide.replace(wide.find(row), 16, row + ".");
  std::string odd = one;
  odd[7 + 17 * 2] = '4';
  const Case cases[] = {
      {"wrong name", "@ Two\n" + one.substr(6), "s.txt:1: expected \"@ One\""},
      {"wide row", wide, "s.txt:2: row has 17 pixels"},
      {"unknown pixel", odd, "s.txt:4: unknown pixel character '4'"},
      {"short", one.substr(0, one.size() - 17), "s.txt:1: sprite has 15 rows"},
      {"missing", "", "no sprite \"One\""},
      {"trailing", one + "\n@ Two\n", "s.txt:19: unexpected text"},
  };
  for (const Case& c : cases) {
    const art::SpriteArt art = art::ParseSpriteArt(c.text, "s.txt", {"One"});
    ASSERT_FALSE(art.errors.empty()) << c.what;
    EXPECT_NE(art.errors.front().find(c.message), std::string::npos) << c.what << ": got " << art.errors.front();
  }
  const art::SpriteArt good = art::ParseSpriteArt(one, "s.txt", {"One"});
  EXPECT_TRUE(good.errors.empty());
}

}  // namespace
