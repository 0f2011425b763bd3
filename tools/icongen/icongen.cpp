// icongen: draws the desktop icon from its description (packaging/icon.txt) into one
// RGBA PNG per size: a tile of dark brushed metal with a raised bevel, a recess, and a
// leaning chrome V in a blue glow.
//
//   icongen DESCRIPTION OUTDIR   writes OUTDIR/veldrune-SIZE.png for every listed size
//
// Every pixel is the mean of a grid of samples taken on the 256-unit design grid, so
// the small sizes are smooth and all sizes show the same picture. Only arithmetic and
// square roots are used, so the output is the same on every machine.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/diagnostic.h"

namespace {

constexpr double kGrid = 256.0;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
  double x = 0, y = 0;
};

struct RoundBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, radius = 0, bevel = 0;
};

struct Description {
  std::vector<int> sizes;
  RoundBox plate, well;
  std::vector<Point> letter;
  double outline = 0, rim = 0, horizon = 0.5, glowReach = 0, glowStrength = 0;
  Point glint;
  double glintSize = 0;
  std::map<std::string, Rgb> colours;

  Rgb Colour(const std::string& name) const {
    auto found = colours.find(name);
    if (found == colours.end()) throw std::runtime_error("no colour named " + name);
    return found->second;
  }
};

// Reads "name value value ..." lines; '#' starts a note.
Description ReadDescription(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot read the file"));
  Description d;
  std::string line;
  int number = 0;
  auto box = [](std::istringstream& words, RoundBox& b) {
    std::string radius, bevel;
    words >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> radius >> b.radius >> bevel >> b.bevel;
    return radius == "radius" && bevel == "bevel";
  };
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    bool ok = true;
    if (key == "sizes") {
      int n;
      while (words >> n) d.sizes.push_back(n);
      ok = !d.sizes.empty() && words.eof();
    } else if (key == "plate") {
      ok = box(words, d.plate);
    } else if (key == "well") {
      ok = box(words, d.well);
    } else if (key == "letter") {
      Point p;
      while (words >> p.x >> p.y) d.letter.push_back(p);
      ok = d.letter.size() >= 3 && words.eof();
    } else if (key == "outline") {
      ok = static_cast<bool>(words >> d.outline);
    } else if (key == "rim") {
      ok = static_cast<bool>(words >> d.rim);
    } else if (key == "horizon") {
      ok = static_cast<bool>(words >> d.horizon);
    } else if (key == "glow") {
      ok = static_cast<bool>(words >> d.glowReach >> d.glowStrength);
    } else if (key == "glint") {
      ok = static_cast<bool>(words >> d.glint.x >> d.glint.y >> d.glintSize);
    } else if (key == "colour") {
      std::string name;
      Rgb c;
      ok = static_cast<bool>(words >> name >> c.r >> c.g >> c.b);
      d.colours[name] = c;
    } else {
      ok = false;
    }
    if (!ok) throw tools::DiagnosticError(path, number, 0, "cannot read \"" + line + "\"");
  }
  if (d.sizes.empty() || d.letter.empty()) throw tools::DiagnosticError(path, 0, 0, "sizes and letter are required");
  return d;
}

// Signed distance to a rounded box: negative inside.
double BoxDistance(const RoundBox& b, double x, double y) {
  const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  const double qx = std::abs(x - cx) - ((b.x1 - b.x0) / 2 - b.radius);
  const double qy = std::abs(y - cy) - ((b.y1 - b.y0) / 2 - b.radius);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - b.radius;
}

// How much a surface whose outward normal is (nx, ny) faces the light from the top left.
double Facing(double nx, double ny) {
  const double length = std::sqrt(nx * nx + ny * ny);
  if (length == 0) return 0;
  return (-nx - ny) / (length * std::sqrt(2.0));
}

double BoxFacing(const RoundBox& b, double x, double y) {
  constexpr double h = 0.25;
  return Facing(BoxDistance(b, x + h, y) - BoxDistance(b, x - h, y),
                BoxDistance(b, x, y + h) - BoxDistance(b, x, y - h));
}

struct Edge {
  double distance = 0;  // to the outline, negative inside the letter
  double nx = 0, ny = 0;  // outward normal of the nearest side
};

Edge LetterEdge(const std::vector<Point>& poly, double x, double y) {
  Edge e;
  double best = 1e30;
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[j], b = poly[i];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    const double dx = x - (a.x + ex * t), dy = y - (a.y + ey * t);
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      e.nx = ey;  // the corners run clockwise on screen, so (ey, -ex) points outwards
      e.ny = -ex;
    }
  }
  e.distance = inside ? -std::sqrt(best) : std::sqrt(best);
  return e;
}

// Fine horizontal streaks of brushed metal, the same at every size.
double Brush(double x, double y) {
  uint32_t row = static_cast<uint32_t>(std::floor(y * 2)) * 2654435761u;
  uint32_t run = (static_cast<uint32_t>(std::floor(x / 24)) + row) * 2246822519u;
  row ^= row >> 15;
  run ^= run >> 13;
  return static_cast<double>(row % 9) - 4 + (static_cast<double>(run % 5) - 2) * 0.5;
}

struct Sample {
  Rgb colour;
  double alpha = 0;
};

Sample Shade(const Description& d, double x, double y) {
  Sample s;
  const double plate = BoxDistance(d.plate, x, y);
  if (plate > 0) return s;
  s.alpha = 1;

  // The tile: brushed metal with a raised bevel, lit at the top left.
  Rgb c = d.Colour("metal");
  const double streak = Brush(x, y);
  c = {c.r + streak, c.g + streak, c.b + streak * 1.2};
  if (-plate < d.plate.bevel) {
    const double edge = 1 + plate / d.plate.bevel;
    const double light = BoxFacing(d.plate, x, y);
    c = Mix(c, d.Colour(light > 0 ? "highlight" : "shadow"), std::abs(light) * edge * 0.85);
  }

  // The recess: darker, its walls lit the other way round.
  const double well = BoxDistance(d.well, x, y);
  if (well < 0) {
    c = Mix(d.Colour("well"), c, 0.15);
    if (-well < d.well.bevel) {
      const double edge = 1 + well / d.well.bevel;
      const double light = BoxFacing(d.well, x, y);
      c = Mix(c, d.Colour(light > 0 ? "shadow" : "highlight"), std::abs(light) * edge * 0.7);
    }
  } else if (well < 1.5) {
    c = Mix(c, d.Colour("shadow"), 0.6);  // the cut around the recess
  }

  const Edge letter = LetterEdge(d.letter, x, y);
  if (letter.distance > 0) {
    if (well < 0 && letter.distance < d.glowReach) {
      const double fall = 1 - letter.distance / d.glowReach;
      const Rgb glow = d.Colour("glow");
      const double k = d.glowStrength / 256 * fall * fall;
      c = {c.r + glow.r * k, c.g + glow.g * k, c.b + glow.b * k};
    }
    if (letter.distance < d.outline) c = Mix(c, d.Colour("chrome-outline"), 1 - letter.distance / d.outline * 0.3);
  } else {
    // Chrome: a bright sky above the horizon, a dark ground that lightens below it.
    double top = 1e30, bottom = -1e30;
    for (const Point& p : d.letter) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    const double v = (y - top) / (bottom - top);
    c = v < d.horizon ? Mix(d.Colour("chrome-top"), d.Colour("chrome-mid"), v / d.horizon)
                      : Mix(d.Colour("chrome-low"), d.Colour("chrome-mid"), (v - d.horizon) / (1 - d.horizon) * 0.8);
    const double inner = -letter.distance;
    if (inner < d.rim) {
      const double light = Facing(letter.nx, letter.ny);
      const double edge = 1 - inner / d.rim;
      c = light > 0 ? Mix(c, d.Colour("chrome-rim"), light * edge)
                    : Mix(c, d.Colour("chrome-shade"), -light * edge * 0.8);
    }
  }

  // The sparkle: two thin diamonds crossed over the letter's corner.
  if (d.glintSize > 0) {
    const double dx = std::abs(x - d.glint.x) / d.glintSize, dy = std::abs(y - d.glint.y) / d.glintSize;
    const double ray = std::max(1 - (dx + dy * 6), 1 - (dy + dx * 6));
    if (ray > 0) c = Mix(c, d.Colour("chrome-glint"), ray * 1.5);
  }
  s.colour = c;
  return s;
}

std::vector<uint8_t> Draw(const Description& d, int size) {
  const int grid = std::max(3, (768 + size - 1) / size);  // samples per pixel and axis
  const double unit = kGrid / size;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const Sample s = Shade(d, (px + (sx + 0.5) / grid) * unit, (py + (sy + 0.5) / grid) * unit);
          r += std::clamp(s.colour.r, 0.0, 255.0) * s.alpha;
          g += std::clamp(s.colour.g, 0.0, 255.0) * s.alpha;
          b += std::clamp(s.colour.b, 0.0, 255.0) * s.alpha;
          a += s.alpha;
        }
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      if (a > 0) {
        out[0] = static_cast<uint8_t>(std::lround(r / a));
        out[1] = static_cast<uint8_t>(std::lround(g / a));
        out[2] = static_cast<uint8_t>(std::lround(b / a));
        out[3] = static_cast<uint8_t>(std::lround(a / (grid * grid) * 255));
      }
    }
  }
  return rgba;
}

void PutBig(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
  PutBig(file, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  file.insert(file.end(), body.begin(), body.end());
  PutBig(file, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8-bit RGBA PNG; every row uses the "sub" filter, which suits the smooth shading.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int size) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(1);
    const uint8_t* row = &rgba[static_cast<size_t>(y) * size * 4];
    for (int i = 0; i < size * 4; ++i) rows.push_back(static_cast<uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0)));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) {
    throw std::runtime_error("compression failed");
  }
  packed.resize(packedSize);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutBig(header, static_cast<uint32_t>(size));
  PutBig(header, static_cast<uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: icongen DESCRIPTION OUTDIR\n";
    return 2;
  }
  try {
    const Description d = ReadDescription(argv[1]);
    for (int size : d.sizes) {
      if (size < 8 || size > 1024) throw std::runtime_error("size " + std::to_string(size) + " is out of range");
      const std::vector<uint8_t> png = EncodePng(Draw(d, size), size);
      const std::string path = std::string(argv[2]) + "/veldrune-" + std::to_string(size) + ".png";
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      if (!out) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot write the file"));
    }
  } catch (const tools::DiagnosticError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    tools::PrintDiagnostic("icongen", 0, 0, e.what());
    return 1;
  }
  return 0;
}
