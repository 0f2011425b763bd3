#include "reader/ticker.h"

#include <algorithm>
#include <string_view>

#include "gfx/font.h"
#include "reader/reader_state.h"
#include "reader/ticker_text.h"

int32_t tickerPos = 0;
int32_t tickerX = 0;
int32_t tickerColour = 1;
int32_t tickerStartColour = 1;

namespace {

constexpr int32_t kTickerClipLeft = 24;
constexpr int32_t kTickerClipRight = 753;
constexpr int32_t kTickerClipTop = 0;
constexpr int32_t kTickerClipBottom = 600;

constexpr int32_t InkOfCodeLetter(char letter) {
  switch (letter) {
    case 'W': return 1;
    case 'R': return 2;
    case 'G': return 3;
    case 'B': return 4;
    case 'D': return 5;
    case 'Y': return 6;
    case 'P': return 7;
    case 'C': return 8;
    default: return 0;
  }
}

// When the window shifts by one character, a code at tickerPos sets the start ink.
void ShiftPastCode(int32_t pos) {
  const int32_t ink = TickerCodeInk(tickerText, int64_t(pos) - 1);
  if (ink != 0) tickerStartColour = ink;
}

}  // namespace

int32_t TickerCodeInk(std::string_view text, int64_t index) {
  if (index < 0 || index + 2 >= int64_t(text.size())) return 0;
  if (text[index] != '{' || text[index + 2] != '}') return 0;
  return InkOfCodeLetter(text[index + 1]);
}

void ResetTicker() {
  tickerPos = 0;
  tickerX = 0;
  tickerColour = 1;
  tickerStartColour = 1;
}

void StepTicker() {
  tickerColour = tickerStartColour;
  const int32_t length = int32_t(tickerText.size());
  std::string_view window;
  if (tickerPos >= 1 && tickerPos <= length)
    window = std::string_view(tickerText).substr(size_t(tickerPos - 1), kTickerWindowChars);
  DrawTickerText(tickerX, kTickerY, window, kTickerClipLeft, kTickerClipRight, kTickerClipTop, kTickerClipBottom);

  const int32_t speed = readerState.tickerSpeed;
  tickerX += speed;
  if (speed <= 0 && tickerX < 0) {
    ShiftPastCode(tickerPos);
    tickerPos += 1;
    if (tickerPos > length) tickerPos = 0;  // wraps through one empty step
    tickerX += kTickerStep;
  }
  if (speed > 0 && tickerX > kTickerStep) {
    ShiftPastCode(tickerPos);
    tickerPos -= 1;
    if (tickerPos < 1) tickerPos = length;
    tickerX -= kTickerStep;
  }
}

void DrawTickerText(int32_t x, int32_t y, std::string_view text, int32_t clipLeft, int32_t clipRight,
                    int32_t clipTop, int32_t clipBottom) {
  const int64_t n = int64_t(text.size());
  int32_t skip = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t ink = TickerCodeInk(text, i);
    if (ink != 0) tickerColour = ink;
    // Any brace group is hidden, known code or not.
    if (text[i] == '{' && i + 2 < n && text[i + 2] == '}') skip = 3;
    if (skip <= 0) {
      const int32_t k = std::max(int32_t(static_cast<unsigned char>(text[i])) - 32, 0);
      DrawGlyph(x, y, kGlyphWidth * k + 1, clipLeft, clipRight, clipTop, clipBottom, tickerColour);
    }
    if (skip > 0) skip -= 1;
    x += kTickerStep;
  }
}
