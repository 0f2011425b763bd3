// xmcompose: songs written as text, instruments as synthesis recipes, written out
// as XM modules.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// One instrument: how its sample is synthesised and how the module plays it.
struct Instrument {
  std::string name;
  std::map<std::string, std::vector<std::string>> params;  // key -> words after it
  // Filled by Synthesise.
  std::vector<int16_t> samples;
  int32_t loopStart = 0;
  int32_t loopLength = 0;  // 0: one-shot
  bool sixteenBit = true;
  int32_t relativeNote = 0;
  int32_t finetune = 0;
};

// One pattern cell, as the module stores it. note 0: none, 1..96 C-0..B-7, 97 key off.
struct Cell {
  uint8_t note = 0;
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t volume = 0;      // volume column byte, 0 none
  uint8_t effect = 0;
  uint8_t param = 0;
  bool Empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0; }
};

using Track = std::vector<Cell>;

struct Pattern {
  std::string name;
  int32_t rows = 0;
  std::vector<std::vector<Cell>> cells;  // [row][channel]
};

struct Song {
  std::string name;
  int32_t speed = 6;
  int32_t bpm = 125;
  int32_t channels = 4;
  int32_t restart = 0;
  double gain = 1.0;  // every volume (instruments', volume columns') times this, at most 64
  std::vector<Instrument> instruments;
  std::map<std::string, Track> tracks;
  std::vector<Pattern> patterns;
  std::vector<int32_t> order;  // indices into patterns
};

// A fault in a song's text: the file it was read as, the line (0 for the whole
// file) and what is wrong. The generator reports it as file:line: what.
struct SongFault : std::runtime_error {
  SongFault(const std::string& file, int32_t line, const std::string& what)
      : std::runtime_error(what), file(file), line(line) {}
  std::string file;
  int32_t line;
};

// ParseSong throws a SongFault naming `file` and the line on a fault in the text;
// Synthesise and WriteXm throw std::runtime_error.
Song ParseSong(const std::string& text, const std::string& file);
void Synthesise(Instrument& instrument);
std::vector<uint8_t> WriteXm(const Song& song);
