// The song text. Lines; ';' starts a comment; '|' is a bar line and means nothing.
//
//   name <module name>          speed <ticks per row>     bpm <beats per minute>
//   channels <n>                restart <order position>
//   gain <factor>               every volume of the module (the instruments' own and
//                               the volume columns') times the factor, at most 64: the
//                               loudness of the whole tune
//   instrument <name> ... end   one "key words..." line per synthesis parameter
//   track <name> [instrument] ... end
//                               one token per row: '.' empty, 'C-4' / 'C#4' a note,
//                               '==' key off, '-' no note; then any of '@inst',
//                               '%vol' (0..64), '/EPP' (effect letter, hex param);
//                               'X*n' repeats token X n times
//   track <name> = part...      a track made of others: 'name', 'name+5' (transposed),
//                               'name*2' (repeated), 'name-12*2', or row tokens
//   pattern <name> = part...    one track per channel ('-' an empty channel); a track
//                               shorter than the pattern repeats to fill it
//   order <pattern>...          appends to the order list
//   echo <name> <track> <rows> <volume> [pan]
//                               the track delayed by rows (its end cut off), each note's
//                               level scaled by volume/64, and panned to pan (0..255)
//   alias <word> <token>        the word stands for the token in tracks ('k' for 'C-4@kick');
//                               modifiers may follow it ('k%40')
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "music/synth/song.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w == "|") continue;
    words.push_back(w);
  }
  return words;
}

// The song file being read, for the messages.
std::string songFile;

[[noreturn]] void Fail(int32_t line, const std::string& what) { throw SongFault(songFile, line, what); }

int32_t ParseInt(const std::string& s, int32_t line) {
  try {
    size_t used = 0;
    int32_t v = std::stoi(s, &used);
    if (used != s.size()) Fail(line, "not a number: " + s);
    return v;
  } catch (const std::logic_error&) {
    Fail(line, "not a number: " + s);
  }
}

struct Parser {
  Song song;
  std::map<std::string, int32_t> instrumentIndex;  // 1-based
  std::map<std::string, std::string> aliases;

  uint8_t InstrumentNumber(const std::string& name, int32_t line) {
    auto it = instrumentIndex.find(name);
    if (it == instrumentIndex.end()) Fail(line, "unknown instrument " + name);
    return static_cast<uint8_t>(it->second);
  }

  Cell ParseCell(const std::string& token, uint8_t defaultInstrument, int32_t line) {
    Cell cell;
    if (token == ".") return cell;
    size_t i = 0;
    static const char* kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (token.rfind("==", 0) == 0) {
      cell.note = 97;
      i = 2;
    } else if (token[0] == '-') {
      i = 1;
    } else if (token.size() >= 3 && token[0] >= 'A' && token[0] <= 'G') {
      std::string key = token.substr(0, 2);
      int32_t semitone = -1;
      for (int32_t s = 0; s < 12; ++s)
        if (key == std::string(kNames + 2 * s, 2)) semitone = s;
      if (semitone < 0 || token[2] < '0' || token[2] > '7') Fail(line, "bad note " + token);
      cell.note = static_cast<uint8_t>((token[2] - '0') * 12 + semitone + 1);
      cell.instrument = defaultInstrument;
      i = 3;
    } else {
      Fail(line, "bad row token " + token);
    }
    while (i < token.size()) {
      char c = token[i];
      size_t end = token.find_first_of("@%/", i + 1);
      if (end == std::string::npos) end = token.size();
      std::string arg = token.substr(i + 1, end - i - 1);
      if (c == '@') {
        cell.instrument = InstrumentNumber(arg, line);
      } else if (c == '%') {
        int32_t v = ParseInt(arg, line);
        if (v < 0 || v > 64) Fail(line, "volume out of range in " + token);
        cell.volume = static_cast<uint8_t>(0x10 + v);
      } else if (c == '/') {
        if (arg.size() != 3) Fail(line, "effect needs a letter and two hex digits: " + token);
        char e = arg[0];
        cell.effect = static_cast<uint8_t>(e >= '0' && e <= '9' ? e - '0' : e - 'A' + 10);
        cell.param = static_cast<uint8_t>(std::stoi(arg.substr(1), nullptr, 16));
      } else {
        Fail(line, "bad row token " + token);
      }
      i = end;
    }
    return cell;
  }

  // A row token or a reference to a track, expanded into `out`.
  void AppendPart(Track& out, const std::string& word, uint8_t defaultInstrument, int32_t line) {
    // "name", "name+5", "name*2", "name-12*2": a track, transposed and repeated.
    std::string base = word;
    int32_t repeat = 1;
    size_t star = base.find('*');
    if (star != std::string::npos) {
      repeat = ParseInt(base.substr(star + 1), line);
      base = base.substr(0, star);
    }
    std::string name = base;
    int32_t transpose = 0;
    size_t sign = base.find_first_of("+-", 1);
    if (!song.tracks.count(base) && sign != std::string::npos && song.tracks.count(base.substr(0, sign))) {
      name = base.substr(0, sign);
      transpose = ParseInt(base.substr(sign), line);
    }
    auto it = song.tracks.find(name);
    if (it != song.tracks.end()) {
      for (int32_t r = 0; r < repeat; ++r) {
        for (Cell c : it->second) {
          if (c.note >= 1 && c.note <= 96) {
            int32_t n = c.note + transpose;
            if (n < 1 || n > 96) Fail(line, "transposed note out of range in " + word);
            c.note = static_cast<uint8_t>(n);
          }
          out.push_back(c);
        }
      }
      return;
    }
    size_t mods = base.find_first_of("@%/");
    auto alias = aliases.find(base.substr(0, mods));
    if (alias != aliases.end()) base = alias->second + (mods == std::string::npos ? "" : base.substr(mods));
    for (int32_t r = 0; r < repeat; ++r) out.push_back(ParseCell(base, defaultInstrument, line));
  }

  // The track `rows` later, cut at its end, every note at `volume` (0..64) of its
  // level and, with pan 0..255, panned there (effect 8).
  static Track Echo(const Track& source, int32_t rows, int32_t volume, int32_t pan) {
    Track out(source.size());
    for (size_t r = 0; r + rows < source.size(); ++r) {
      Cell c = source[r];
      if (c.note >= 1 && c.note <= 96) {
        int32_t level = c.volume >= 0x10 && c.volume <= 0x50 ? c.volume - 0x10 : 64;
        c.volume = static_cast<uint8_t>(0x10 + level * volume / 64);
        if (pan >= 0 && c.effect == 0 && c.param == 0) {
          c.effect = 8;
          c.param = static_cast<uint8_t>(pan);
        }
      }
      out[r + rows] = c;
    }
    return out;
  }

  void ParsePattern(const std::vector<std::string>& w, int32_t line) {
    if (w.size() < 3 || w[2] != "=") Fail(line, "pattern <name> = <tracks>");
    std::vector<Track> channels;
    for (size_t i = 3; i < w.size(); ++i) {
      Track t;
      if (w[i] != "-") AppendPart(t, w[i], 0, line);
      channels.push_back(t);
    }
    if (static_cast<int32_t>(channels.size()) != song.channels)
      Fail(line, "pattern " + w[1] + " needs one track per channel");
    Pattern p;
    p.name = w[1];
    for (const Track& t : channels) p.rows = std::max<int32_t>(p.rows, static_cast<int32_t>(t.size()));
    if (p.rows < 1 || p.rows > 256) Fail(line, "pattern " + w[1] + " has a bad row count");
    p.cells.assign(p.rows, std::vector<Cell>(song.channels));
    for (int32_t ch = 0; ch < song.channels; ++ch) {
      const Track& t = channels[ch];
      if (t.empty()) continue;
      if (p.rows % static_cast<int32_t>(t.size()) != 0)
        Fail(line, "channel " + std::to_string(ch + 1) + " has " + std::to_string(t.size()) +
                       " rows, which do not divide the pattern's " + std::to_string(p.rows) + " in " + w[1]);
      for (int32_t r = 0; r < p.rows; ++r) p.cells[r][ch] = t[r % t.size()];
    }
    for (const Pattern& q : song.patterns)
      if (q.name == p.name) Fail(line, "pattern defined twice: " + p.name);
    song.patterns.push_back(p);
  }

  void Parse(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int32_t line = 0;
    enum { kTop, kInstrument, kTrack } mode = kTop;
    std::string trackName;
    uint8_t trackInstrument = 0;
    Track track;
    while (std::getline(in, raw)) {
      ++line;
      size_t hash = raw.find(';');
      if (hash != std::string::npos) raw = raw.substr(0, hash);
      std::vector<std::string> w = Words(raw);
      if (w.empty()) continue;
      if (mode == kInstrument) {
        if (w[0] == "end") {
          mode = kTop;
          continue;
        }
        song.instruments.back().params[w[0]] = std::vector<std::string>(w.begin() + 1, w.end());
        continue;
      }
      if (mode == kTrack) {
        if (w[0] == "end") {
          song.tracks[trackName] = track;
          mode = kTop;
          continue;
        }
        for (const std::string& word : w) AppendPart(track, word, trackInstrument, line);
        continue;
      }
      const std::string& key = w[0];
      if (key == "name") {
        song.name = raw.substr(raw.find("name") + 5);
        song.name.erase(0, song.name.find_first_not_of(' '));
      } else if (key == "speed" && w.size() == 2) {
        song.speed = ParseInt(w[1], line);
      } else if (key == "bpm" && w.size() == 2) {
        song.bpm = ParseInt(w[1], line);
      } else if (key == "channels" && w.size() == 2) {
        song.channels = ParseInt(w[1], line);
      } else if (key == "restart" && w.size() == 2) {
        song.restart = ParseInt(w[1], line);
      } else if (key == "gain" && w.size() == 2) {
        size_t used = 0;
        double gain = 0.0;
        try {
          gain = std::stod(w[1], &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used != w[1].size() || !(gain > 0.0 && gain <= 4.0)) Fail(line, "gain must be a number above 0, at most 4");
        song.gain = gain;
      } else if (key == "alias" && w.size() == 3) {
        aliases[w[1]] = w[2];
      } else if (key == "instrument" && w.size() == 2) {
        if (instrumentIndex.count(w[1])) Fail(line, "instrument defined twice: " + w[1]);
        Instrument inst;
        inst.name = w[1];
        song.instruments.push_back(inst);
        instrumentIndex[w[1]] = static_cast<int32_t>(song.instruments.size());
        mode = kInstrument;
      } else if (key == "track" && w.size() >= 2) {
        trackName = w[1];
        if (song.tracks.count(trackName)) Fail(line, "track defined twice: " + trackName);
        track.clear();
        trackInstrument = 0;
        size_t eq = std::find(w.begin(), w.end(), "=") - w.begin();
        if (eq > 2) trackInstrument = InstrumentNumber(w[2], line);
        if (eq < w.size()) {
          for (size_t i = eq + 1; i < w.size(); ++i) AppendPart(track, w[i], trackInstrument, line);
          song.tracks[trackName] = track;
        } else {
          mode = kTrack;
        }
      } else if (key == "echo" && (w.size() == 5 || w.size() == 6)) {
        auto source = song.tracks.find(w[2]);
        if (source == song.tracks.end()) Fail(line, "unknown track " + w[2]);
        if (song.tracks.count(w[1])) Fail(line, "track defined twice: " + w[1]);
        song.tracks[w[1]] = Echo(source->second, ParseInt(w[3], line), ParseInt(w[4], line),
                                 w.size() == 6 ? ParseInt(w[5], line) : -1);
      } else if (key == "pattern") {
        ParsePattern(w, line);
      } else if (key == "order") {
        for (size_t i = 1; i < w.size(); ++i) {
          int32_t found = -1;
          for (size_t p = 0; p < song.patterns.size(); ++p)
            if (song.patterns[p].name == w[i]) found = static_cast<int32_t>(p);
          if (found < 0) Fail(line, "unknown pattern " + w[i]);
          song.order.push_back(found);
        }
      } else {
        Fail(line, "unknown statement " + key);
      }
    }
    if (mode != kTop) Fail(line, "missing end");
    if (song.order.empty()) Fail(line, "empty order list");
    if (song.channels < 1 || song.channels > 32) Fail(line, "bad channel count");
  }
};

}  // namespace

Song ParseSong(const std::string& text, const std::string& file) {
  songFile = file;
  Parser p;
  p.Parse(text);
  return p.song;
}
