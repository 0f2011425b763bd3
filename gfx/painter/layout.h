// The picture's description: one drawing command per line, drawn in order.
#pragma once
#include <string>

#include "gfx/painter/canvas.h"

namespace bmpgen {

// Draws every command of the description onto the canvas. On a fault returns false
// with the line in `errorLine` and what is wrong with it in `error`.
bool DrawDescription(const std::string& text, Canvas& canvas, int& errorLine, std::string& error);

}  // namespace bmpgen
