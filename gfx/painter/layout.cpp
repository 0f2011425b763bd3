#include "gfx/painter/layout.h"

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "gfx/painter/elements.h"
#include "gfx/painter/label_font.h"

namespace bmpgen {

namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Splits a line into words and "quoted strings"; '#' outside quotes starts a comment.
std::vector<Token> Tokenise(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw LineError("a quoted text is not closed");
      tokens.push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
             line[end] != '#' && line[end] != '"')
        ++end;
      tokens.push_back({line.substr(i, end - i), false});
      i = end;
    }
  }
  return tokens;
}

class Cursor {
 public:
  explicit Cursor(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  bool AtEnd() const { return next_ >= tokens_.size(); }
  bool Peek(const std::string& word) const {
    return !AtEnd() && !tokens_[next_].quoted && tokens_[next_].text == word;
  }
  std::string Word() {
    if (AtEnd() || tokens_[next_].quoted) throw LineError("a word is missing at the end");
    return tokens_[next_++].text;
  }
  void Expect(const std::string& word) {
    if (!Peek(word)) throw LineError("expected '" + word + "'");
    ++next_;
  }
  std::string Quoted() {
    if (AtEnd() || !tokens_[next_].quoted) throw LineError("expected a \"quoted text\"");
    return tokens_[next_++].text;
  }
  int Number() {
    const std::string word = Word();
    size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != word.size() || word.empty()) throw LineError("'" + word + "' is not a number");
    return value;
  }
  Rgb Colour() {
    Rgb c{Number(), Number(), Number()};
    for (int v : {c.r, c.g, c.b})
      if (v < 0 || v > 255) throw LineError("a colour channel lies outside 0..255");
    return c;
  }
  Rect Area() {
    Rect r{Number(), Number(), Number(), Number()};
    if (r.w < 0 || r.h < 0 || r.x < 0 || r.y < 0 || r.Right() >= kWidth || r.Bottom() >= kHeight)
      throw LineError("the rectangle does not lie on the 800 x 600 picture");
    return r;
  }
  void End() {
    if (!AtEnd()) throw LineError("unexpected '" + tokens_[next_].text + "' at the end");
  }

 private:
  std::vector<Token> tokens_;
  size_t next_ = 0;
};

// A label must be in the font and, with `margin` pixels free on each side, fit r.
void CheckLabel(const std::string& label, const Rect& r, int margin) {
  for (char c : label)
    if (!FindGlyph(c)) throw LineError(std::string("the label font has no '") + c + "'");
  if (TextWidth(label) > r.w + 1 - 2 * margin)
    throw LineError("'" + label + "' is too wide for its rectangle");
}

void Draw(Cursor& in, Elements& draw, Palette& palette) {
  const std::string command = in.Word();
  if (command == "seed") {
    draw.seed = uint32_t(in.Number());
  } else if (command == "colour") {
    const std::string name = in.Word();
    if (!palette.colours.count(name)) throw LineError("there is no colour named '" + name + "'");
    palette.colours[name] = in.Colour();
  } else if (command == "ground") {
    int every = 4;
    if (in.Peek("every")) {
      in.Expect("every");
      every = in.Number();
    }
    draw.Ground(every);
  } else if (command == "plate" || command == "well") {
    in.Expect("at");
    std::vector<Rect> parts{in.Area()};
    while (in.Peek("+")) {
      in.Expect("+");
      parts.push_back(in.Area());
    }
    draw.Plate(parts, command == "plate");
  } else if (command == "window" || command == "panel") {
    in.Expect("at");
    const Rect r = in.Area();
    Rgb colour{0, 0, 0};
    if (command == "panel" || in.Peek("colour")) {
      in.Expect("colour");
      colour = in.Colour();
    }
    draw.FramedArea(r, colour);
  } else if (command == "track") {
    in.Expect("at");
    draw.Track(in.Area());
  } else if (command == "button") {
    const std::string role = in.Word();
    std::string label;
    Icon icon = Icon::kNone;
    if (role == "section" || role == "tune") {
      in.Number();  // which section or tune: for the reader of the description
      label = in.Quoted();
    } else if (role == "exit") {
      icon = Icon::kCross;
    } else if (role == "sound") {
      icon = Icon::kSpeaker;
    } else if (role == "up") {
      icon = Icon::kArrowUp;
    } else if (role == "down") {
      icon = Icon::kArrowDown;
    } else {
      throw LineError("unknown button '" + role + "'");
    }
    in.Expect("at");
    const Rect r = in.Area();
    CheckLabel(label, r, 2);
    draw.Button(r, label, icon);
  } else if (command == "tab") {
    const std::string label = in.Quoted();
    in.Expect("at");
    const Rect r = in.Area();
    CheckLabel(label, r, 2);
    draw.Tab(r, label);
  } else if (command == "engrave" || command == "caption") {
    const std::string text = in.Quoted();
    in.Expect("at");
    const Rect r = in.Area();
    CheckLabel(text, r, 0);
    if (command == "engrave") {
      draw.Engrave(text, r);
    } else {
      Rgb ink = palette["caption"];
      if (in.Peek("colour")) {
        in.Expect("colour");
        ink = in.Colour();
      }
      draw.Caption(text, r, ink);
    }
  } else if (command == "logo") {
    const std::string text = in.Quoted();
    in.Expect("at");
    const int x = in.Number();
    const int y = in.Number();
    in.Expect("scale");
    const int scale = in.Number();
    int slant = 0;
    if (in.Peek("slant")) {
      in.Expect("slant");
      slant = in.Number();
    }
    if (scale < 1 || scale > 16 || slant < 0) throw LineError("scale is 1..16, slant 0 or more");
    for (char c : text)
      if (!FindGlyph(c)) throw LineError(std::string("the label font has no '") + c + "'");
    draw.Logo(text, x, y, scale, slant);
  } else if (command == "glow") {
    in.Expect("at");
    const Rect r = in.Area();
    in.Expect("colour");
    const Rgb colour = in.Colour();
    in.Expect("strength");
    const int strength = in.Number();
    if (strength < 0 || strength > 256) throw LineError("strength is 0..256");
    draw.Glow(r, colour, strength);
  } else if (command == "rivet") {
    in.Expect("at");
    const int x = in.Number();
    const int y = in.Number();
    draw.Rivet(x, y);
  } else if (command == "grille") {
    in.Expect("at");
    draw.Grille(in.Area());
  } else {
    throw LineError("unknown command '" + command + "'");
  }
  in.End();
}

}  // namespace

bool DrawDescription(const std::string& text, Canvas& canvas, int& errorLine, std::string& error) {
  Palette palette;
  Elements draw{canvas, palette};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    try {
      Cursor in(Tokenise(line));
      if (in.AtEnd()) continue;
      Draw(in, draw, palette);
    } catch (const LineError& e) {
      errorLine = number;
      error = e.what();
      return false;
    }
  }
  return true;
}

}  // namespace bmpgen
