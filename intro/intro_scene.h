// The intro: a star field, a tumbling wire word, two blue bars and a big scroller,
// all drawn into introScreen. Arrays are indexed from 1; entry 0 holds nothing.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kStarCount = 90;
constexpr int32_t kPointCount = 37;
constexpr int32_t kEdgeCount = 28;
constexpr int32_t kIntroGlyphs = 64;
constexpr int32_t kScrollWindow = 52;  // characters drawn per frame: 52 cells of 16 pixels cover 800

struct IntroScene {
  double starX[kStarCount + 1];
  double starY[kStarCount + 1];
  double starZ[kStarCount + 1];
  double pointX[kPointCount + 1];
  double pointY[kPointCount + 1];
  double pointZ[kPointCount + 1];
  int32_t edgeFrom[kEdgeCount + 1];
  int32_t edgeTo[kEdgeCount + 1];
  int32_t screenX[kPointCount + 1];
  int32_t screenY[kPointCount + 1];
  double angleX;
  double angleY;
  double angleZ;
  int32_t centreX;
  int32_t centreY;
  double projectionScale;
  int32_t barTop[3];  // the two bars' top rows, [1] upper and [2] lower
  // glyph[g][row][column]: glyph 1..64 for codes 32..95, rows 0..7, columns 1..8
  int32_t glyph[kIntroGlyphs + 1][8][9];
  std::string scrollText;
  int32_t scrollPos;
  double scrollX;
};

extern IntroScene introScene;

// Back to the state before start-up: everything zero, the fixed values set.
void ResetIntroScene();

// The random source: 15-bit values in [0, 1), the same sequence on every run.
double IntroRandom();
void ResetIntroRandom();

void InitStars();
void StepStars();
void LoadWireObject();
void ProjectWireObject();
void DrawWireObject();
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t red, int32_t green, int32_t blue);
void DrawIntroBackground();

void BuildScrollText(const std::string& title, const std::string& dedication, const std::string& credits);
void LoadIntroFont();
void StepScroller();
void DrawBigText(int32_t x, int32_t y, const std::string& text, int32_t red, int32_t green, int32_t blue);
