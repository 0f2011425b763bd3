#include "gfx/painter/elements.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "gfx/painter/label_font.h"

namespace bmpgen {

namespace {

using Mask = std::function<bool(int, int)>;

// Whether (x, y) lies in the joined rectangles once their outer corners are rounded
// off with the given radius; a corner covered by another rectangle stays square.
bool InRounded(const std::vector<Rect>& parts, int radius, int x, int y) {
  bool inSome = false;
  for (const Rect& r : parts) {
    if (!r.Contains(x, y)) continue;
    inSome = true;
    const int cx = x < r.x + radius ? r.x + radius : (x > r.Right() - radius ? r.Right() - radius : x);
    const int cy = y < r.y + radius ? r.y + radius : (y > r.Bottom() - radius ? r.Bottom() - radius : y);
    const int dx = x - cx, dy = y - cy;
    if (dx == 0 || dy == 0 || dx * dx + dy * dy <= radius * radius) return true;
  }
  if (!inSome) return false;
  // Cut from every rectangle that holds it: keep it only if a neighbouring rectangle
  // continues the shape past this corner.
  for (const Rect& r : parts)
    if (!r.Contains(x, y) && (r.Contains(x - radius, y) || r.Contains(x + radius, y) ||
                              r.Contains(x, y - radius) || r.Contains(x, y + radius)))
      return true;
  return false;
}

Rect Bounds(const std::vector<Rect>& parts) {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  for (const Rect& r : parts) {
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.Right());
    bottom = std::max(bottom, r.Bottom());
  }
  return {left, top, right - left, bottom - top};
}

// Distance (1..depth) from a mask pixel to the nearest outside pixel above or to the
// left of it (lit side), and below or to the right (shaded side); depth + 1 if none.
void EdgeDistances(const Mask& inside, int x, int y, int depth, int& lit, int& shaded) {
  lit = shaded = depth + 1;
  for (int k = 1; k <= depth; ++k) {
    if (lit > depth && (!inside(x, y - k) || !inside(x - k, y))) lit = k;
    if (shaded > depth && (!inside(x, y + k) || !inside(x + k, y))) shaded = k;
  }
}

// The upper-left and lower-right edges of every shape in the mask, `depth` pixels
// deep: level 1 is the outermost ring and takes the full edge colour, deeper rings
// fade towards what is already there.
void BevelMask(Canvas& canvas, const Rect& box, const Mask& inside, int depth, Rgb light,
               Rgb dark) {
  for (int y = box.y; y <= box.Bottom(); ++y) {
    for (int x = box.x; x <= box.Right(); ++x) {
      if (!canvas.Inside(x, y) || !inside(x, y)) continue;
      int lit = 0, shaded = 0;
      EdgeDistances(inside, x, y, depth, lit, shaded);
      if (lit > depth && shaded > depth) continue;
      // Where both edges meet (the upper-right and lower-left corners) the shade wins.
      const bool isLit = lit < shaded;
      const int level = isLit ? lit : shaded;
      const int amount = 256 * (depth + 1 - level) / depth;
      canvas.Mix(x, y, isLit ? light : dark, std::min(amount, 256));
    }
  }
}

// A small one-bit picture, used to enlarge glyphs for the title lettering.
struct Bits {
  int w = 0, h = 0;
  std::vector<char> on;
  bool At(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h && on[size_t(y * w + x)]; }
  void Put(int x, int y) { on[size_t(y * w + x)] = 1; }
};

Bits GlyphBits(const Glyph& g) {
  Bits b{g.width, kGlyphHeight, std::vector<char>(size_t(g.width * kGlyphHeight), 0)};
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (g.rows[size_t(y)][size_t(x)] == '#') b.Put(x, y);
  return b;
}

// Doubles a picture, filling in its stair steps: each pixel becomes four, and an empty
// quarter is inked when the two neighbours it touches are both inked (and the picture
// does not simply continue on the far sides). Corners stay square.
Bits Double(const Bits& b) {
  Bits out{b.w * 2, b.h * 2, std::vector<char>(size_t(b.w * b.h * 4), 0)};
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      const bool p = b.At(x, y);
      const bool up = b.At(x, y - 1), down = b.At(x, y + 1);
      const bool left = b.At(x - 1, y), right = b.At(x + 1, y);
      const bool quarter[4] = {
          p || (left && up && !down && !right),
          p || (up && right && !left && !down),
          p || (down && left && !right && !up),
          p || (right && down && !up && !left),
      };
      for (int q = 0; q < 4; ++q)
        if (quarter[q]) out.Put(2 * x + q % 2, 2 * y + q / 2);
    }
  }
  return out;
}

// Enlarges by `scale`: smooth doublings while the factor is even, blocks for the rest.
Bits Enlarge(Bits b, int scale) {
  while (scale % 2 == 0) {
    b = Double(b);
    scale /= 2;
  }
  if (scale == 1) return b;
  Bits out{b.w * scale, b.h * scale, std::vector<char>(size_t(b.w * b.h * scale * scale), 0)};
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      if (b.At(x / scale, y / scale)) out.Put(x, y);
  return out;
}

}  // namespace

Rgb Elements::Brushed(Rgb base, int x, int y, int strength) const {
  // Long horizontal streaks: each row drifts between random levels every 16 pixels.
  constexpr int kCell = 16;
  const int a = Noise(x / kCell, y, seed, strength);
  const int b = Noise(x / kCell + 1, y, seed, strength);
  const int streak = a + (b - a) * (x % kCell) / kCell;
  const int row = Noise(0, y, seed + 7, strength / 2);
  return Shade(base, streak + row + Noise(x, y, seed + 3, 1));
}

void Elements::Text(const std::string& text, int x, int y, Rgb ink) {
  for (char c : text) {
    const Glyph* g = FindGlyph(c);
    if (!g) continue;
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < g->width; ++gx)
        if (g->rows[size_t(gy)][size_t(gx)] == '#') canvas.Set(x + gx, y + gy, ink);
    x += g->width + 1;
  }
}

void Elements::Ground(int every) {
  const Rgb base = palette["ground"];
  const Rgb stripe = palette["stripe"];
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int phase = (x + y) % std::max(every, 2);
      Rgb c = phase == 0 ? stripe : (phase == 1 ? Lerp(base, stripe, 1, 3) : base);
      canvas.Set(x, y, Shade(c, Noise(x, y, seed + 11, 2)));
    }
  }
}

void Elements::Plate(const std::vector<Rect>& parts, bool raised) {
  const Rect box = Bounds(parts);
  const Rgb base = raised ? palette["metal"] : palette["well"];
  const int radius = raised ? 4 : 2;
  const Mask inside = [&parts, radius](int x, int y) { return InRounded(parts, radius, x, y); };
  for (int y = box.y; y <= box.Bottom(); ++y) {
    for (int x = box.x; x <= box.Right(); ++x) {
      if (!inside(x, y)) continue;
      // Light falls from above: metal darkens a little towards the bottom, and a well
      // lies in the shadow of its own upper rim.
      int shade = 6 - 12 * (y - box.y) / std::max(box.h, 1);
      if (!raised) {
        int fromTop = 0;
        while (fromTop < 6 && inside(x, y - fromTop - 1)) ++fromTop;
        shade -= (6 - fromTop) * 2;
      }
      canvas.Set(x, y, Brushed(Shade(base, shade), x, y, raised ? 5 : 3));
    }
  }
  if (raised)
    BevelMask(canvas, box, inside, 3, palette["highlight"], palette["shadow"]);
  else
    BevelMask(canvas, box, inside, 2, palette["shadow"], palette["highlight"]);
}

void Elements::FramedArea(const Rect& r, Rgb colour) {
  // The frame is a sunken ring three pixels wide; the area itself is left flat.
  const Rect outer = r.Grown(3);
  const Mask ring = [&outer](int x, int y) { return outer.Contains(x, y); };
  BevelMask(canvas, outer, ring, 3, palette["shadow"], palette["highlight"]);
  // Its innermost pixel is a dark lip all round.
  const Rect inner = r.Grown(1);
  const Mask lip = [&inner](int x, int y) { return inner.Contains(x, y); };
  BevelMask(canvas, inner, lip, 1, palette["shadow"], palette["shadow"]);
  canvas.Fill(r, colour);
}

void Elements::Track(const Rect& r) {
  const Rgb groove = palette["groove"];
  for (int y = r.y; y <= r.Bottom(); ++y) {
    for (int x = r.x; x <= r.Right(); ++x) {
      // Fine ribs across the groove, darker towards its walls.
      const int fromWall = std::min(x - r.x, r.Right() - x);
      Rgb c = Shade(groove, std::min(fromWall, 4) * 2 + ((y - r.y) % 4 == 0 ? 5 : 0));
      canvas.Set(x, y, Shade(c, Noise(x, y, seed + 5, 1)));
    }
  }
  const Mask inside = [&r](int x, int y) { return r.Contains(x, y); };
  BevelMask(canvas, r, inside, 1, palette["shadow"], Lerp(palette["groove"], palette["highlight"], 1, 3));
}

void Elements::Button(const Rect& r, const std::string& label, Icon icon) {
  const Rgb top = palette["face"];
  const Rgb low = palette["face-low"];
  for (int y = r.y; y <= r.Bottom(); ++y)
    for (int x = r.x; x <= r.Right(); ++x)
      canvas.Set(x, y, Brushed(Lerp(top, low, y - r.y, r.h), x, y, 2));
  const Mask inside = [&r](int x, int y) { return r.Contains(x, y); };
  // Small buttons get a narrower bevel, which leaves their labels room to breathe.
  BevelMask(canvas, r, inside, r.h < 13 ? 1 : 2, palette["highlight"], palette["shadow"]);
  if (!label.empty()) {
    const int x = r.x + (r.w + 1 - TextWidth(label)) / 2;
    const int y = r.y + (r.h + 1 - kGlyphHeight) / 2;
    Text(label, x + 1, y + 1, palette["label-shadow"]);
    Text(label, x, y, palette["label"]);
  }
  DrawIcon(r, icon);
}

void Elements::Tab(const Rect& r, const std::string& label) {
  const Rgb keep[4] = {canvas.Get(r.x, r.y), canvas.Get(r.x + 1, r.y), canvas.Get(r.Right(), r.y),
                       canvas.Get(r.Right() - 1, r.y)};
  const Rgb keepBelow[2] = {canvas.Get(r.x, r.y + 1), canvas.Get(r.Right(), r.y + 1)};
  Button(r, label, Icon::kNone);
  canvas.Set(r.x, r.y, keep[0]);
  canvas.Set(r.x + 1, r.y, keep[1]);
  canvas.Set(r.Right(), r.y, keep[2]);
  canvas.Set(r.Right() - 1, r.y, keep[3]);
  canvas.Set(r.x, r.y + 1, keepBelow[0]);
  canvas.Set(r.Right(), r.y + 1, keepBelow[1]);
}

void Elements::DrawIcon(const Rect& r, Icon icon) {
  static const std::vector<std::string> kCross = {
      "##.....##", "###...###", ".###.###.", "..#####..", "...###...",
      "..#####..", ".###.###.", "###...###", "##.....##"};
  static const std::vector<std::string> kSpeaker = {
      ".....#......", "....##....#.", "######..#..#", "######...#.#",
      "######...#.#", "######..#..#", "....##....#.", ".....#......"};
  static const std::vector<std::string> kUp = {
      "....#....", "...###...", "..#####..", ".#######.", "#########"};
  static const std::vector<std::string> kDown = {
      "#########", ".#######.", "..#####..", "...###...", "....#...."};
  const std::vector<std::string>* art = nullptr;
  Rgb ink = palette["label"];
  switch (icon) {
    case Icon::kNone: return;
    case Icon::kCross: art = &kCross; ink = palette["cross"]; break;
    case Icon::kSpeaker: art = &kSpeaker; break;
    case Icon::kArrowUp: art = &kUp; break;
    case Icon::kArrowDown: art = &kDown; break;
  }
  const int w = int((*art)[0].size());
  const int h = int(art->size());
  const int x0 = r.x + (r.w + 1 - w) / 2;
  const int y0 = r.y + (r.h + 1 - h) / 2;
  for (int pass = 0; pass < 2; ++pass) {
    const int shift = pass == 0 ? 1 : 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((*art)[size_t(y)][size_t(x)] == '#')
          canvas.Set(x0 + x + shift, y0 + y + shift, pass == 0 ? palette["label-shadow"] : ink);
  }
}

void Elements::Engrave(const std::string& text, const Rect& r) {
  const int x = r.x + (r.w + 1 - TextWidth(text)) / 2;
  const int y = r.y + (r.h + 1 - kGlyphHeight) / 2;
  Text(text, x + 1, y + 1, palette["engrave-light"]);
  Text(text, x, y, palette["engrave"]);
}

void Elements::Caption(const std::string& text, const Rect& r, Rgb ink) {
  const int x = r.x + (r.w + 1 - TextWidth(text)) / 2;
  const int y = r.y + (r.h + 1 - kGlyphHeight) / 2;
  Text(text, x + 1, y + 1, palette["shadow"]);
  Text(text, x, y, ink);
}

void Elements::Logo(const std::string& text, int x, int y, int scale, int slant) {
  scale = std::max(scale, 1);
  // Strokes are half a block wider than the font's, which makes the lettering heavy.
  const int bold = scale / 2;
  const int height = kGlyphHeight * scale;
  int width = slant > 0 ? (height - 1) / slant : 0;
  for (char c : text)
    if (const Glyph* g = FindGlyph(c)) width += (g->width + 1) * scale + bold;
  // The lettering as a mask, rows leaning right towards the top.
  std::vector<char> mask(size_t(width * height), 0);
  int penX = 0;
  for (char c : text) {
    const Glyph* g = FindGlyph(c);
    if (!g) continue;
    const Bits big = Enlarge(GlyphBits(*g), scale);
    for (int py = 0; py < height; ++py) {
      const int lean = slant > 0 ? (height - 1 - py) / slant : 0;
      for (int px = 0; px < big.w; ++px) {
        if (!big.At(px, py)) continue;
        for (int k = 0; k <= bold; ++k) mask[size_t(py * width + penX + px + k + lean)] = 1;
      }
    }
    penX += (g->width + 1) * scale + bold;
  }
  const Mask inside = [&](int mx, int my) {
    mx -= x;
    my -= y;
    return mx >= 0 && mx < width && my >= 0 && my < height && mask[size_t(my * width + mx)] != 0;
  };
  const Rect box{x - 2, y - 2, width + 6, height + 6};
  // Drop shadow, then a dark rim all round, then the chrome with its bevel.
  for (int py = box.y; py <= box.Bottom(); ++py)
    for (int px = box.x; px <= box.Right(); ++px)
      if (!inside(px, py) && inside(px - 3, py - 3)) canvas.Mix(px, py, {0, 0, 0}, 150);
  for (int py = box.y; py <= box.Bottom(); ++py) {
    for (int px = box.x; px <= box.Right(); ++px) {
      if (inside(px, py)) continue;
      bool rim = false;
      for (int dy = -1; dy <= 1 && !rim; ++dy)
        for (int dx = -1; dx <= 1 && !rim; ++dx) rim = inside(px + dx, py + dy);
      if (rim) canvas.Set(px, py, palette["chrome-outline"]);
    }
  }
  const int horizon = height * 11 / 20;
  for (int py = 0; py < height; ++py) {
    Rgb c = py < horizon ? Lerp(palette["chrome-top"], palette["chrome-mid"], py, horizon)
                         : Lerp(palette["chrome-low"], palette["chrome-rim"], py - horizon,
                                height - 1 - horizon);
    for (int px = 0; px < width; ++px)
      if (mask[size_t(py * width + px)]) canvas.Set(x + px, y + py, c);
  }
  BevelMask(canvas, box, inside, 1, palette["chrome-glint"], palette["chrome-shade"]);
}

void Elements::Glow(const Rect& r, Rgb colour, int strength) {
  const int64_t rx = std::max(r.w / 2, 1), ry = std::max(r.h / 2, 1);
  const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  for (int y = r.y; y <= r.Bottom(); ++y) {
    for (int x = r.x; x <= r.Right(); ++x) {
      const int64_t dx = x - cx, dy = y - cy;
      // 256 at the centre, 0 on the oval's edge, falling off with the square of the distance.
      const int64_t falloff = 256 - (dx * dx * 256 / (rx * rx) + dy * dy * 256 / (ry * ry));
      if (falloff > 0) canvas.Mix(x, y, colour, int(falloff * strength / 256));
    }
  }
}

void Elements::Rivet(int x, int y) {
  const Rgb metal = palette["metal"];
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const int d = dx * dx + dy * dy;
      if (d <= 5) {
        // Lit from the upper left: brighter where dx + dy is small.
        canvas.Set(x + dx, y + dy, Shade(metal, 34 - 14 * (dx + dy)));
      } else if (d <= 10 && dx + dy > 0) {
        canvas.Mix(x + dx, y + dy, palette["shadow"], 160);
      } else if (d <= 10) {
        canvas.Mix(x + dx, y + dy, palette["engrave"], 90);
      }
    }
  }
}

void Elements::Grille(const Rect& r) {
  for (int y = r.y; y + 1 <= r.Bottom(); y += 3) {
    for (int x = r.x; x <= r.Right(); ++x) {
      const bool end = x == r.x || x == r.Right();
      canvas.Mix(x, y, palette["shadow"], end ? 140 : 230);
      canvas.Mix(x, y + 1, palette["highlight"], end ? 40 : 80);
    }
  }
}

}  // namespace bmpgen
