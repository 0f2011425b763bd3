#include <cmath>

#include "gfx/rounding.h"
#include "gfx/screen.h"
#include "intro/intro_art.h"
#include "intro/intro_scene.h"

namespace {
constexpr double kStretchX = 2.5;
constexpr double kStretchY = 2.9;
constexpr double kTurnX = 0.025;
constexpr double kTurnY = -0.015;
constexpr double kTurnZ = 0.0;
constexpr double kPerspective = 100.0;
}  // namespace

void LoadWireObject() {
  for (int32_t p = 1; p <= kPointCount; ++p) {
    introScene.pointX[p] = kWireWordPoints[p - 1][0];
    introScene.pointY[p] = kWireWordPoints[p - 1][1];
    introScene.pointZ[p] = kWireWordPoints[p - 1][2];
    introScene.pointY[p] *= kStretchY;
    introScene.pointX[p] *= kStretchX;
  }
  for (int32_t e = 1; e <= kEdgeCount; ++e) {
    introScene.edgeFrom[e] = kWireWordEdges[e - 1][0];
    introScene.edgeTo[e] = kWireWordEdges[e - 1][1];
  }
}

void ProjectWireObject() {
  const double ca = std::cos(introScene.angleX), sa = std::sin(introScene.angleX);
  const double cb = std::cos(introScene.angleY), sb = std::sin(introScene.angleY);
  const double cc = std::cos(introScene.angleZ), sc = std::sin(introScene.angleZ);
  const double scale = introScene.projectionScale;
  for (int32_t p = 1; p <= kPointCount; ++p) {
    const double x = introScene.pointX[p], y = introScene.pointY[p], z = introScene.pointZ[p];
    const double y1 = ca * y + sa * z;
    const double z1 = ca * z - sa * y;
    const double x2 = cb * x - sb * z1;
    const double z2 = sb * x + cb * z1;
    const double x3 = cc * x2 - sc * y1;
    const double y3 = sc * x2 + cc * y1;
    const double d = z2 / kPerspective + 1;
    introScene.screenX[p] = int32_t(std::floor(x3 / d * scale + introScene.centreX));
    introScene.screenY[p] = int32_t(std::floor(y3 / d * scale + introScene.centreY));
  }
  introScene.angleX += kTurnX;
  introScene.angleY += kTurnY;
  introScene.angleZ += kTurnZ;
}

void DrawWireObject() {
  for (int32_t e = 1; e <= kEdgeCount; ++e) {
    const int32_t from = introScene.edgeFrom[e], to = introScene.edgeTo[e];
    DrawLine(introScene.screenX[from], introScene.screenY[from], introScene.screenX[to], introScene.screenY[to],
             255, 255, 255);
  }
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t red, int32_t green, int32_t blue) {
  const uint32_t colour = PackColour(red, green, blue);
  const double dx = double(x2) - x1;
  const double dy = double(y2) - y1;
  const int32_t n = Nearest(std::sqrt(dx * dx + dy * dy));
  // A line of length 0 plots its start point only.
  const double stepX = n > 0 ? (1.0 / n) * dx : 0.0;
  const double stepY = n > 0 ? (1.0 / n) * dy : 0.0;
  double x = x1, y = y1;
  for (int32_t i = 0; i <= n; ++i) {
    // Points off the screen are skipped one by one: the line is clipped pixel by pixel.
    if (x > 0 && x < kScreenWidth && y > 0 && y < kScreenHeight)
      PixelAt(introScreen, int32_t(std::floor(x)), int32_t(std::floor(y))) = colour;
    x += stepX;
    y += stepY;
  }
}
