// The pointer sprites' pictures: five 16 x 16 images of colour indices 0..3
// (0 transparent), generated from assets/sprites.txt, and their colours.
#pragma once
#include <cstdint>

#include "gfx/screen.h"

constexpr int32_t kSpriteCount = 5;
constexpr int32_t kSpriteSize = 16;

// Rows of kSpritePixels and kSpriteColours.
constexpr int32_t kArrowSprite = 0;
constexpr int32_t kActiveSprite = 1;
constexpr int32_t kScrollSprite = 2;
constexpr int32_t kGrabSprite = 3;
constexpr int32_t kPullSprite = 4;

// Row by row, 16 indices a row.
extern const uint8_t kSpritePixels[kSpriteCount][kSpriteSize * kSpriteSize];

// The screen colour of each index; index 0 is 0 and is never drawn.
constexpr uint32_t kSpriteColours[kSpriteCount][4] = {
    {0, PackColour(17, 17, 34), PackColour(85, 85, 187), PackColour(153, 153, 204)},
    {0, PackColour(17, 17, 68), PackColour(136, 136, 238), PackColour(238, 238, 255)},
    {0, PackColour(17, 17, 68), PackColour(136, 136, 238), PackColour(238, 238, 255)},
    {0, PackColour(17, 17, 68), PackColour(136, 136, 238), PackColour(238, 238, 255)},
    {0, PackColour(17, 17, 68), PackColour(136, 136, 238), PackColour(238, 238, 255)},
};
