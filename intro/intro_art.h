// The intro's built-in art, generated at build time from the intro/ folder.
#pragma once
#include <cstdint>

extern const int32_t kIntroFontTable[4096];     // 64 glyphs x 8 rows x 8 columns, 0 or 1
extern const double kWireWordPoints[37][3];     // x, y, z in model units
extern const int32_t kWireWordEdges[28][2];     // 1-based point numbers
