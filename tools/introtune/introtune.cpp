// introtune: builds the intro tune's SC68 file from its song text and its replay
// routine. The song text (waveforms, instruments, patterns, sequence) becomes
// song.bin, the 68000 replay routine is assembled with song.bin beside it, and the
// routine's bytes become the data of the file's one Amiga track.
//
//   introtune AS OBJCOPY replay.s song.txt OUT.sc68 WORKDIR [--check]
//
// With --check the file is not written but compared with OUT.sc68: exit 0 when
// equal, 1 when not, 77 when the assembler is not installed.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/chips/paula/paula.h"
#include "kit/formats/sc68_file.h"
#include "tools/common/diagnostic.h"

namespace {

constexpr double kPaulaClock = static_cast<double>(kit::Paula::kClock);
constexpr int32_t kTableWaveLength = 32;   // the period table is for 32-sample waves
constexpr int32_t kNoteCount = 96;         // C-0 .. B-7
constexpr int32_t kRows = 16;
constexpr int32_t kKeyOff = 0x7f;
constexpr int32_t kStepRest = 0xfe;
constexpr int32_t kStepEcho = 0xff;
constexpr uint32_t kReplayRate = 50;  // passes a second

struct Wave {
  std::string name;
  std::vector<int8_t> samples;
  bool tonal = true;
};

struct Instrument {
  std::string name;
  int32_t wave = 0;
  int32_t volume = 64, decay = 0, sustain = 64, release = 8;
  int32_t sweep = 0, vibDepth = 0, vibSpeed = 0, vibDelay = 0, pwm = 0;
  int32_t transpose = 0;
};

struct Row {
  int32_t note = 0, instrument = 0, arp = 0;
};

struct Song {
  std::string title, author, composer;
  int32_t passes = 0, speedEven = 6, speedOdd = 6, echoDelay = 16, echoVolume = 32;
  std::vector<Wave> waves;
  std::vector<Instrument> instruments;
  std::map<std::string, int32_t> waveIndex, instrumentIndex, patternIndex;
  std::vector<std::vector<Row>> patterns;
  std::vector<std::vector<int32_t>> steps;
};

// The song text's path as given, for the messages.
std::string songPath = "song.txt";

[[noreturn]] void Fail(int32_t line, const std::string& what) { throw tools::DiagnosticError(songPath, line, 0, what); }

std::vector<int8_t> MakeWave(const std::string& kind, int32_t length, int32_t param) {
  std::vector<int8_t> out(length);
  uint32_t seed = static_cast<uint32_t>(param) * 2654435761u + 12345u;
  auto noise = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) & 0xff) - 128;
  };
  int32_t previous = 0;
  for (int32_t i = 0; i < length; ++i) {
    const double phase = static_cast<double>(i) / length;
    double v = 0;
    if (kind == "square") {
      v = phase < 0.5 ? 100 : -100;
    } else if (kind == "pulse") {
      // duty `param` of 32, levels balanced so the wave carries no DC
      v = i < param * length / 32 ? 127.0 * (32 - param) / 32 : -127.0 * param / 32;
    } else if (kind == "saw") {
      v = 127 - 254.0 * i / (length - 1);
    } else if (kind == "triangle") {
      v = phase < 0.5 ? -127 + 508 * phase : 381 - 508 * phase;
    } else if (kind == "sine") {
      v = 127 * std::sin(2 * M_PI * phase);
    } else if (kind == "organ") {
      v = 80 * std::sin(2 * M_PI * phase) + 35 * std::sin(4 * M_PI * phase) + 20 * std::sin(8 * M_PI * phase);
    } else if (kind == "noise") {
      v = noise();
    } else if (kind == "hat") {
      const int32_t n = noise();
      v = (n - previous) * 0.6;
      previous = n;
    } else {
      throw std::runtime_error("unknown wave kind " + kind);
    }
    out[i] = static_cast<int8_t>(std::lround(std::fmax(-128, std::fmin(127, v))));
  }
  return out;
}

int32_t ParseNote(const std::string& t, int32_t line) {
  static const std::string kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (t.size() != 3) Fail(line, "bad note " + t);
  const size_t at = kNames.find(t.substr(0, 2));
  if (at == std::string::npos || at % 2 != 0 || t[2] < '0' || t[2] > '7') Fail(line, "bad note " + t);
  return (t[2] - '0') * 12 + static_cast<int32_t>(at / 2);
}

int32_t Number(const std::string& t, int32_t line) {
  try {
    size_t used = 0;
    const int32_t v = std::stoi(t, &used, 0);
    if (used != t.size()) Fail(line, "bad number " + t);
    return v;
  } catch (const std::logic_error&) {
    Fail(line, "bad number " + t);
  }
}

std::string Quoted(std::istringstream& in, int32_t line) {
  std::string rest;
  std::getline(in, rest);
  const size_t a = rest.find('"'), b = rest.rfind('"');
  if (a == std::string::npos || b == a) Fail(line, "expected a quoted text");
  return rest.substr(a + 1, b - a - 1);
}

void ParsePattern(Song& song, const std::string& name, const std::vector<std::string>& tokens, int32_t line) {
  std::vector<Row> rows;
  int32_t instrument = 0;
  for (const std::string& t : tokens) {
    if (t[0] == '@') {
      auto it = song.instrumentIndex.find(t.substr(1));
      if (it == song.instrumentIndex.end()) Fail(line, "unknown instrument " + t);
      instrument = it->second + 1;
      continue;
    }
    Row row;
    if (t == ".") {
    } else if (t == "^") {
      row.note = kKeyOff;
    } else {
      if (instrument == 0) Fail(line, "a note before any @instrument");
      const size_t colon = t.find(':');
      row.note = ParseNote(t.substr(0, colon), line) + 1;
      row.instrument = instrument;
      if (colon != std::string::npos) row.arp = Number("0x" + t.substr(colon + 1), line);
    }
    rows.push_back(row);
  }
  if (static_cast<int32_t>(rows.size()) != kRows) {
    Fail(line, "pattern " + name + " has " + std::to_string(rows.size()) + " rows, not 16");
  }
  if (song.patternIndex.count(name)) Fail(line, "pattern " + name + " twice");
  song.patternIndex[name] = static_cast<int32_t>(song.patterns.size());
  song.patterns.push_back(rows);
}

Song ParseSong(const std::string& text) {
  Song song;
  std::vector<std::string> lines;
  {
    std::istringstream all(text);
    std::string l;
    // '#' starts a comment at the start of a line or after a space; G#4 is a note.
    while (std::getline(all, l)) {
      size_t at = 0;
      while ((at = l.find('#', at)) != std::string::npos && at > 0 && l[at - 1] != ' ' && l[at - 1] != '\t') ++at;
      lines.push_back(at == std::string::npos ? l : l.substr(0, at));
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t line = static_cast<int32_t>(i) + 1;
    std::istringstream in(lines[i]);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "title") {
      song.title = Quoted(in, line);
    } else if (word == "author") {
      song.author = Quoted(in, line);
    } else if (word == "composer") {
      song.composer = Quoted(in, line);
    } else if (word == "passes") {
      std::string v;
      in >> v;
      song.passes = Number(v, line);
    } else if (word == "speed") {
      std::string a, b;
      in >> a >> b;
      song.speedEven = Number(a, line);
      song.speedOdd = Number(b, line);
    } else if (word == "echo") {
      std::string a, b;
      in >> a >> b;
      song.echoDelay = Number(a, line);
      song.echoVolume = Number(b, line);
      if (song.echoDelay < 1 || song.echoDelay > 63) Fail(line, "echo delay must be 1..63");
    } else if (word == "wave") {
      std::string name, length, kind, param = "0";
      in >> name >> length >> kind >> param;
      Wave w;
      w.name = name;
      const int32_t n = Number(length, line);
      if (n < 2 || n % 2 != 0 || n > 65534) Fail(line, "a wave's length must be even");
      w.samples = MakeWave(kind, n, Number(param, line));
      w.tonal = kind != "noise" && kind != "hat";
      song.waveIndex[name] = static_cast<int32_t>(song.waves.size());
      song.waves.push_back(w);
    } else if (word == "instrument") {
      Instrument ins;
      std::string wave;
      in >> ins.name >> wave;
      auto it = song.waveIndex.find(wave);
      if (it == song.waveIndex.end()) Fail(line, "unknown wave " + wave);
      ins.wave = it->second;
      const Wave& w = song.waves[ins.wave];
      // A note sounds at its pitch whatever the wave's length: the period table is for
      // 32-sample waves, so a 16-sample wave reads it an octave lower.
      if (w.tonal) {
        const int32_t len = static_cast<int32_t>(w.samples.size());
        ins.transpose = static_cast<int32_t>(std::lround(12 * std::log2(static_cast<double>(len) / kTableWaveLength)));
      }
      std::string kv;
      while (in >> kv) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) Fail(line, "expected key=value, got " + kv);
        const std::string key = kv.substr(0, eq);
        const std::string value = kv.substr(eq + 1);
        if (key == "vib") {
          std::istringstream parts(value);
          std::string d, s, l;
          std::getline(parts, d, '/');
          std::getline(parts, s, '/');
          std::getline(parts, l, '/');
          ins.vibDepth = Number(d, line);
          ins.vibSpeed = Number(s, line);
          ins.vibDelay = Number(l, line);
          continue;
        }
        const int32_t v = Number(value, line);
        if (key == "vol") ins.volume = v;
        else if (key == "decay") ins.decay = v;
        else if (key == "sustain") ins.sustain = v;
        else if (key == "release") ins.release = v;
        else if (key == "sweep") ins.sweep = v;
        else if (key == "pwm") ins.pwm = v;
        else if (key == "transpose") ins.transpose = v;
        else Fail(line, "unknown key " + key);
      }
      if (ins.volume > 64 || ins.sustain > 64) Fail(line, "volumes go up to 64");
      song.instrumentIndex[ins.name] = static_cast<int32_t>(song.instruments.size());
      song.instruments.push_back(ins);
    } else if (word == "pattern") {
      std::string name, t;
      in >> name;
      std::vector<std::string> tokens;
      while (in >> t) tokens.push_back(t);
      // Indented lines that follow carry on the pattern.
      while (i + 1 < lines.size() && !lines[i + 1].empty() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) {
        std::istringstream more(lines[++i]);
        while (more >> t) tokens.push_back(t);
      }
      ParsePattern(song, name, tokens, line);
    } else if (word == "step") {
      std::vector<int32_t> step;
      std::string t;
      while (in >> t) {
        if (t == "-") {
          step.push_back(kStepRest);
        } else if (t == "echo") {
          if (step.size() != 3) Fail(line, "only channel 4 echoes");
          step.push_back(kStepEcho);
        } else {
          auto it = song.patternIndex.find(t);
          if (it == song.patternIndex.end()) Fail(line, "unknown pattern " + t);
          step.push_back(it->second);
        }
      }
      if (step.size() != 4) Fail(line, "a step names four channels");
      song.steps.push_back(step);
    } else {
      Fail(line, "unknown word " + word);
    }
  }
  const int32_t passes = static_cast<int32_t>(song.steps.size()) * (kRows / 2) * (song.speedEven + song.speedOdd);
  if (passes != song.passes) {
    throw std::runtime_error("the sequence lasts " + std::to_string(passes) + " passes, the song says " +
                             std::to_string(song.passes));
  }
  return song;
}

struct Writer {
  std::vector<uint8_t> bytes;
  void Byte(int32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void Word(int32_t v) {
    Byte(v >> 8);
    Byte(v);
  }
  void Align() {
    if (bytes.size() % 2) Byte(0);
  }
  void PutWord(size_t at, int32_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<uint8_t>(v);
  }
  int32_t Here() const { return static_cast<int32_t>(bytes.size()); }
};

// The song data the replay routine reads; every table starts on an even offset.
std::vector<uint8_t> PackSong(const Song& song) {
  Writer w;
  for (int32_t i = 0; i < 11; ++i) w.Word(0);
  w.PutWord(0, static_cast<int32_t>(song.steps.size()));
  w.PutWord(14, song.speedEven);
  w.PutWord(16, song.speedOdd);
  w.PutWord(18, song.echoDelay);
  w.PutWord(20, song.echoVolume);

  w.PutWord(2, w.Here());
  for (const auto& step : song.steps) {
    for (int32_t p : step) w.Byte(p);
  }
  w.PutWord(4, w.Here());
  const int32_t patternTable = w.Here();
  for (size_t i = 0; i < song.patterns.size(); ++i) w.Word(0);
  for (size_t i = 0; i < song.patterns.size(); ++i) {
    w.PutWord(patternTable + 2 * i, w.Here());
    for (const Row& r : song.patterns[i]) {
      w.Byte(r.note);
      w.Byte(r.instrument);
      w.Byte(r.arp);
    }
  }
  w.Align();
  w.PutWord(6, w.Here());
  for (const Instrument& ins : song.instruments) {
    const int32_t start = w.Here();
    w.Byte(ins.wave);
    w.Byte(ins.volume);
    w.Byte(ins.decay);
    w.Byte(ins.sustain);
    w.Word(ins.sweep);
    w.Byte(ins.vibDepth);
    w.Byte(ins.vibSpeed);
    w.Byte(ins.vibDelay);
    w.Byte(ins.pwm);
    w.Byte(ins.release);
    w.Byte(ins.transpose);
    while (w.Here() < start + 16) w.Byte(0);
  }
  w.PutWord(8, w.Here());
  const int32_t waveTable = w.Here();
  for (size_t i = 0; i < song.waves.size(); ++i) {
    w.Word(0);
    w.Word(static_cast<int32_t>(song.waves[i].samples.size() / 2));
  }
  for (size_t i = 0; i < song.waves.size(); ++i) {
    w.PutWord(waveTable + 4 * i, w.Here());
    for (int8_t s : song.waves[i].samples) w.Byte(s);
    w.Align();
  }
  w.PutWord(10, w.Here());
  for (int32_t n = 0; n < kNoteCount; ++n) {
    const double frequency = 440.0 * std::pow(2.0, (n - 57) / 12.0);
    w.Word(static_cast<int32_t>(std::lround(kPaulaClock / (kTableWaveLength * frequency))));
  }
  w.PutWord(12, w.Here());
  for (int32_t i = 0; i < 32; ++i) w.Byte(static_cast<int32_t>(std::lround(64 * std::sin(2 * M_PI * i / 32))));
  if (w.Here() > 0x7fff) throw std::runtime_error("the song data outgrows word offsets");
  return w.bytes;
}

// The file: one Amiga track whose data is the assembled replay routine, loaded at
// the default address and called at the default rate.
std::vector<uint8_t> MakeSc68(const Song& song, const std::vector<uint8_t>& replay) {
  kit::Sc68File file;
  file.name = "intro.sc68";
  kit::Sc68Track track;
  track.title = song.title;
  track.author = song.author;
  track.composer = song.composer;
  track.loadAddress = kit::kDefaultLoadAddress;
  track.passes = static_cast<uint32_t>(song.passes);
  track.rate = kReplayRate;
  track.hardware = kit::kHardwareAmiga;
  track.data = 0;
  file.tracks.push_back(track);
  file.data.push_back(replay);
  return kit::WriteSc68(file);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot read the file"));
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw tools::DiagnosticError(path, 0, 0, tools::Cannot("cannot write the file"));
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: introtune AS OBJCOPY replay.s song.txt OUT.sc68 WORKDIR [--check]\n");
    return 2;
  }
  const std::string as = argv[1], objcopy = argv[2], source = argv[3], songText = argv[4], out = argv[5],
                    work = argv[6];
  const bool check = argc == 8 && std::string(argv[7]) == "--check";
  songPath = songText;
  if (access(as.c_str(), X_OK) != 0 || access(objcopy.c_str(), X_OK) != 0) {
    tools::PrintDiagnostic("introtune", 0, 0, "no 68000 assembler (" + as + ")");
    return 77;
  }
  try {
    const std::vector<uint8_t> text = ReadAll(songText);
    const Song song = ParseSong(std::string(text.begin(), text.end()));
    Run("mkdir -p " + Q(work));
    WriteAll(work + "/song.bin", PackSong(song));
    Run(Q(as) + " -m68000 -I " + Q(work) + " -o " + Q(work + "/replay.o") + " " + Q(source));
    Run(Q(objcopy) + " -O binary " + Q(work + "/replay.o") + " " + Q(work + "/replay.bin"));
    const std::vector<uint8_t> file = MakeSc68(song, ReadAll(work + "/replay.bin"));
    if (check) {
      std::vector<uint8_t> committed;
      try {
        committed = ReadAll(out);
      } catch (const std::exception&) {
      }
      if (committed != file) {
        tools::PrintDiagnostic(out, 0, 0, "differs from the tool's output; rebuild it (target introtune_asset)");
        return 1;
      }
      return 0;
    }
    WriteAll(out, file);
    std::printf("introtune: %s, %zu bytes\n", out.c_str(), file.size());
  } catch (const tools::DiagnosticError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    tools::PrintDiagnostic("introtune", 0, 0, e.what());
    return 1;
  }
  return 0;
}
