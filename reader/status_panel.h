// The status panel: issue title, section, tune, composer and the time of day.
#pragma once
#include <cstdint>

#include "gfx/font.h"

// The issue's title line, clipped to columns kTitleLeft..kTitleRight (inclusive).
constexpr int32_t kTitleLeft = 282;
constexpr int32_t kTitleRight = 502;
constexpr int32_t kTitleTop = 40;
constexpr int32_t kTitleBottom = 55;
// The panel's lines, clipped to the panel (inclusive).
constexpr int32_t kPanelLeft = 266;
constexpr int32_t kPanelRight = 511;
constexpr int32_t kPanelTop = 61;
constexpr int32_t kPanelBottom = 150;

// The most characters each shows whole; the content tool refuses longer titles.
constexpr int32_t kIssueTitleChars = (kTitleRight - kTitleLeft + 1) / kGlyphWidth;
constexpr int32_t kPanelLineChars = (kPanelRight - kPanelLeft + 1) / kGlyphWidth;
static_assert(kIssueTitleChars == 24 && kPanelLineChars == 27);

void DrawStatusPanel();
