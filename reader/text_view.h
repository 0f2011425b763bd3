// The text view: the shown section's lines, rules and bars inside the text window.
#pragma once
#include <cstdint>
#include <string_view>

// Advanced by 14 at the start of every reader frame; makes the rainbow rule drift.
extern int32_t rainbowPhase;

// 0 for a text line, 1..13 for a line that is exactly "<H1>" .. "<H13>".
int32_t BarTagNumber(std::string_view line);

// Draws the lines from firstLine on into readerScreen, slot by slot (12 rows each),
// clipped to the text window.
void DrawTextView(int32_t firstLine);
