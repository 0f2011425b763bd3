#include "reader/text_view.h"

#include <cmath>
#include <cstring>

#include "gfx/font.h"
#include "gfx/rounding.h"
#include "gfx/screen.h"
#include "reader/content.h"
#include "reader/reader_state.h"

int32_t rainbowPhase = 0;

namespace {

constexpr int32_t kTextIndent = 5;
constexpr int32_t kRuleRow = 6;     // a rule's row within its slot
constexpr int32_t kBarFirstRow = 3;  // a bar covers slot rows 3..9
constexpr int32_t kBarRows = 7;
constexpr int32_t kBarLevelStep = 50;
constexpr int32_t kGradientRamp = 250;
constexpr int32_t kLastRule = 6;

// The bars' channel masks: which of red, green, blue carry the level.
constexpr bool kBarChannels[14][3] = {
    {}, {}, {}, {}, {}, {}, {},
    {true, false, false},  // H7
    {false, true, false},  // H8
    {false, false, true},  // H9
    {true, true, false},   // H10
    {true, false, true},   // H11
    {false, true, true},   // H12
    {true, true, true},    // H13
};

uint32_t RainbowColour(double t) {
  return PackColour(Nearest(124.0 * std::sin(0.002 * t) + 125.0), Nearest(124.0 * std::sin(0.003 * t) + 125.0),
                    Nearest(124.0 * std::sin(0.001 * t) + 125.0));
}

// The rainbow of the current phase. The phase moves 14 a frame, so most of the
// previous frame's colours are still good: only the new ones are computed.
struct RainbowRow {
  int64_t firstT = 0;
  int32_t span = 0;
  uint32_t colour[kScreenWidth];
};

const uint32_t* RainbowColours(int32_t span) {
  static RainbowRow row;
  const int64_t firstT = rainbowPhase;
  const int64_t shift = firstT - row.firstT;
  int32_t fresh = 0;
  if (row.span == span && shift >= 0 && shift < span) {
    std::memmove(row.colour, row.colour + shift, size_t(span - shift) * sizeof(uint32_t));
    fresh = span - int32_t(shift);
  }
  for (int32_t k = fresh; k < span; ++k) row.colour[k] = RainbowColour(double(firstT + k));
  row.firstT = firstT;
  row.span = span;
  return row.colour;
}

uint32_t* RowStart(int32_t row) {
  const TextWindow& w = readerState.textWindow;
  return &readerScreen.pixel[row * kScreenWidth + w.x + 1];
}

void DrawRule(int32_t tag, int32_t row) {
  const TextWindow& w = readerState.textWindow;
  const int32_t span = w.width - 1;
  uint32_t* out = RowStart(row);
  if (tag == 1) {
    for (int32_t k = 0; k < span; ++k) out[k] = PackColour(255, 255, 255);
    return;
  }
  if (tag == 6) {
    std::memcpy(out, RainbowColours(span), size_t(span) * sizeof(uint32_t));
    return;
  }
  // Gradient rules: the level climbs over the first 250 pixels and falls over the last.
  int32_t v = 0;
  for (int32_t k = 0; k < span; ++k) {
    if (k < kGradientRamp) v += 1;
    if (k > w.width - kGradientRamp) v -= 1;
    switch (tag) {
      case 2: out[k] = PackColour(v, v, v); break;
      case 3: out[k] = PackColour(v, 0, 0); break;
      case 4: out[k] = PackColour(0, v, 0); break;
      default: out[k] = PackColour(0, 0, v); break;
    }
  }
}

void DrawBar(int32_t tag, int32_t slotTop) {
  const TextWindow& w = readerState.textWindow;
  const bool* channel = kBarChannels[tag];
  int32_t level = kBarLevelStep;
  for (int32_t i = 0; i < kBarRows; ++i) {
    const int32_t row = slotTop + kBarFirstRow + i;
    if (w.y < row && row < w.y + w.height) {
      const uint32_t colour = PackColour(channel[0] ? level : 0, channel[1] ? level : 0, channel[2] ? level : 0);
      uint32_t* out = RowStart(row);
      for (int32_t k = 0; k < w.width - 1; ++k) out[k] = colour;
    }
    level += row < slotTop + kRuleRow ? kBarLevelStep : -kBarLevelStep;
  }
}

void DrawLine(int32_t i, int32_t slotTop) {
  const TextWindow& w = readerState.textWindow;
  const std::string_view line = viewLines[i];
  const int32_t tag = BarTagNumber(line);
  if (tag == 0) {
    if (line.empty()) return;
    DrawText(w.x + kTextIndent, slotTop, line, w.x, w.x + w.width, w.y, w.y + w.height,
             contentStore.lineInk[i][readerState.shownSection]);
    return;
  }
  if (tag <= kLastRule) {
    const int32_t row = slotTop + kRuleRow;
    if (w.y < row && row < w.y + w.height) DrawRule(tag, row);
    return;
  }
  DrawBar(tag, slotTop);
}

}  // namespace

int32_t BarTagNumber(std::string_view line) {
  // "<H1>" .. "<H9>" and "<H10>" .. "<H13>", exactly; nothing else.
  if (line.size() < 4 || line.size() > 5 || line[0] != '<' || line[1] != 'H' || line.back() != '>') return 0;
  const char first = line[2];
  if (line.size() == 4) return first >= '1' && first <= '9' ? first - '0' : 0;
  const char second = line[3];
  return first == '1' && second >= '0' && second <= '3' ? 10 + (second - '0') : 0;
}

void DrawTextView(int32_t firstLine) {
  const TextWindow& w = readerState.textWindow;
  int32_t y = w.y + readerState.lineOffset - kLineHeight;
  for (int32_t i = firstLine; y < w.y + w.height + kLineHeight && i < readerState.lineCount; ++i) {
    if (i >= 0) DrawLine(i, y);
    y += kLineHeight;
  }
}
