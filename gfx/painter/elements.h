// The picture's building blocks: ground, metal plates and wells, framed windows,
// buttons and tabs, engraved labels, the title lettering and small ornaments.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "gfx/painter/canvas.h"

namespace bmpgen {

// Every colour the elements use, by the name a description may change it with.
struct Palette {
  std::map<std::string, Rgb> colours = {
      {"ground", {15, 18, 25}},         {"stripe", {24, 28, 38}},
      {"metal", {58, 66, 84}},          {"highlight", {156, 168, 196}},
      {"shadow", {10, 12, 17}},         {"well", {31, 35, 46}},
      {"face", {88, 99, 124}},          {"face-low", {56, 64, 82}},
      {"label", {228, 233, 246}},       {"label-shadow", {14, 16, 22}},
      {"engrave", {22, 25, 33}},        {"engrave-light", {96, 106, 128}},
      {"groove", {12, 14, 19}},         {"cross", {236, 92, 70}},
      {"chrome-top", {246, 250, 255}},  {"chrome-mid", {128, 158, 220}},
      {"chrome-low", {34, 46, 96}},     {"chrome-rim", {190, 210, 250}},
      {"chrome-glint", {255, 255, 255}}, {"chrome-shade", {10, 14, 34}},
      {"chrome-outline", {6, 8, 16}},   {"caption", {136, 156, 196}},
  };
  Rgb operator[](const std::string& name) const { return colours.at(name); }
};

enum class Icon { kNone, kCross, kSpeaker, kArrowUp, kArrowDown };

struct Elements {
  Canvas& canvas;
  const Palette& palette;
  uint32_t seed = 1;

  // The whole picture: a dark ground with a faint diagonal hatch every `every` pixels.
  void Ground(int every);
  // Brushed metal standing out of the ground (raised) or sunk into a plate (well); the
  // rectangles are joined into one outline that gets one bevel.
  void Plate(const std::vector<Rect>& parts, bool raised);
  // A flat area of one colour exactly over r, in a sunken frame just outside it.
  void FramedArea(const Rect& r, Rgb colour);
  // The groove a scrollbar thumb slides in, exactly over r.
  void Track(const Rect& r);
  // A raised button whose face is exactly r, with a centred label or an icon.
  void Button(const Rect& r, const std::string& label, Icon icon);
  // Like a button, with its two upper corners cut round.
  void Tab(const Rect& r, const std::string& label);
  // Text cut into the metal, centred in r.
  void Engrave(const std::string& text, const Rect& r);
  // Lettering that stands on the surface with a shadow, centred in r.
  void Caption(const std::string& text, const Rect& r, Rgb ink);
  // Large bevelled chrome lettering; each font pixel becomes a scale x scale block, and
  // every `slant` rows the letters lean one pixel further right.
  void Logo(const std::string& text, int x, int y, int scale, int slant);
  // A soft oval of light filling r, strongest (strength / 256) in its middle.
  void Glow(const Rect& r, Rgb colour, int strength);
  // A round screw head with its centre at (x, y).
  void Rivet(int x, int y);
  // Horizontal vent slots across r.
  void Grille(const Rect& r);

 private:
  Rgb Brushed(Rgb base, int x, int y, int strength) const;
  void Text(const std::string& text, int x, int y, Rgb ink);
  void DrawIcon(const Rect& r, Icon icon);
};

}  // namespace bmpgen
