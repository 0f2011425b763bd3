// The bottom ticker: tickerText scrolling sideways, coloured by its {X} codes.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int32_t kTickerY = 569;
constexpr int32_t kTickerWindowChars = 97;
constexpr int32_t kTickerStep = 8;  // per character; the cells are 9 wide

extern int32_t tickerPos;          // 1-based first character drawn; 0 or past the end: nothing
extern int32_t tickerX;            // screen x of that character's cell
extern int32_t tickerColour;       // ink while the window is being drawn
extern int32_t tickerStartColour;  // ink in force at tickerPos

// Ink 1..8 of the colour code starting at text[index] (0-based), or 0 if none starts there.
int32_t TickerCodeInk(std::string_view text, int64_t index);

void ResetTicker();
void StepTicker();
void DrawTickerText(int32_t x, int32_t y, std::string_view text, int32_t clipLeft, int32_t clipRight,
                    int32_t clipTop, int32_t clipBottom);
