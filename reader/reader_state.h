// Where the reader is: the chosen and the shown section, the scroll position and
// the state of the section change, the scrollbar and the ticker keys.
#pragma once
#include <cstdint>

struct TextWindow {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

constexpr TextWindow kTextWindow = {24, 169, 728, 386};
constexpr int32_t kLineHeight = 12;
constexpr int32_t kWindowLines = 33;  // the last top line is lineCount - kWindowLines
// A glow (a hotspot's or the scroll thumb's) runs from 0 to full.
constexpr int32_t kFullGlow = 125;

struct ReaderState {
  int32_t currentSection = 1;
  int32_t shownSection = 1;
  int32_t topLine = 0;
  int32_t lineOffset = 0;
  int32_t lineCount = 0;
  int32_t transition = 0;  // 0 idle, 1 closing, 2 opening
  int32_t transitionExtent = 0;
  TextWindow textWindow = kTextWindow;
  int32_t thumbGlow = 0;
  int32_t thumbDragging = 0;
  int32_t tickerSpeed = -1;
  int32_t tickerKeyLatch = 0;
  uint32_t wheelSeen = 0;
};

extern ReaderState readerState;
