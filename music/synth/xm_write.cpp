// The Extended Module file: header, packed patterns, one single-sample instrument
// per recipe. All numbers little-endian; sample data stored as deltas.
//
// Instrument envelope and playback keys:
//   env t:v t:v ...   (ticks : 0..64, up to 12 points)   sustain i   envloop a b
//   fade n (volume fade after key off, per tick)   volume 0..64   pan 0..255
//   vibrato type sweep depth rate (the instrument's automatic vibrato)
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "music/synth/song.h"

namespace {

struct Writer {
  std::vector<uint8_t> bytes;
  void U8(int32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(int32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(int64_t v) {
    U16(static_cast<int32_t>(v & 0xFFFF));
    U16(static_cast<int32_t>((v >> 16) & 0xFFFF));
  }
  void Text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : 0);
  }
  void PatchU16(size_t at, int32_t v) {
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
};

int32_t Param(const Instrument& inst, const char* key, int32_t fallback, size_t index = 0) {
  auto it = inst.params.find(key);
  if (it == inst.params.end() || it->second.size() <= index) return fallback;
  return std::stoi(it->second[index]);
}

// A volume (0..64) times the song's gain, to the nearest step, at most 64.
int32_t Louder(int32_t volume, double gain) {
  const int32_t v = static_cast<int32_t>(std::lround(volume * gain));
  return std::clamp(v, 0, 64);
}

void WritePattern(Writer& w, const Pattern& p, double gain) {
  w.U32(9);
  w.U8(0);
  w.U16(p.rows);
  size_t sizeAt = w.bytes.size();
  w.U16(0);
  size_t start = w.bytes.size();
  for (const auto& row : p.cells) {
    for (const Cell& c : row) {
      int32_t mask = 0x80;
      if (c.note) mask |= 0x01;
      if (c.instrument) mask |= 0x02;
      if (c.volume) mask |= 0x04;
      if (c.effect) mask |= 0x08;
      if (c.param) mask |= 0x10;
      w.U8(mask);
      if (c.note) w.U8(c.note);
      if (c.instrument) w.U8(c.instrument);
      if (c.volume) w.U8(c.volume >= 0x10 && c.volume <= 0x50 ? 0x10 + Louder(c.volume - 0x10, gain) : c.volume);
      if (c.effect) w.U8(c.effect);
      if (c.param) w.U8(c.param);
    }
  }
  w.PatchU16(sizeAt, static_cast<int32_t>(w.bytes.size() - start));
}

void WriteInstrument(Writer& w, const Instrument& inst, double gain) {
  w.U32(263);
  w.Text(inst.name, 22);
  w.U8(0);
  w.U16(1);
  w.U32(40);
  for (int32_t i = 0; i < 96; ++i) w.U8(0);

  std::vector<std::pair<int32_t, int32_t>> points;
  auto env = inst.params.find("env");
  if (env != inst.params.end()) {
    for (const std::string& p : env->second) {
      size_t colon = p.find(':');
      if (colon == std::string::npos) throw std::runtime_error("instrument " + inst.name + ": env point " + p);
      points.push_back({std::stoi(p.substr(0, colon)), std::stoi(p.substr(colon + 1))});
    }
  }
  if (points.size() > 12) throw std::runtime_error("instrument " + inst.name + ": more than 12 env points");
  for (size_t i = 0; i < 12; ++i) {
    w.U16(i < points.size() ? points[i].first : 0);
    w.U16(i < points.size() ? points[i].second : 0);
  }
  for (int32_t i = 0; i < 12; ++i) w.U32(0);  // panning envelope points
  w.U8(static_cast<int32_t>(points.size()));
  w.U8(0);
  int32_t sustain = Param(inst, "sustain", -1);
  int32_t loopStart = Param(inst, "envloop", -1, 0);
  int32_t loopEnd = Param(inst, "envloop", -1, 1);
  w.U8(sustain < 0 ? 0 : sustain);
  w.U8(loopStart < 0 ? 0 : loopStart);
  w.U8(loopEnd < 0 ? 0 : loopEnd);
  w.U8(0);
  w.U8(0);
  w.U8(0);
  int32_t type = points.empty() ? 0 : 1;
  if (!points.empty() && sustain >= 0) type |= 2;
  if (!points.empty() && loopStart >= 0) type |= 4;
  w.U8(type);
  w.U8(0);
  w.U8(Param(inst, "vibrato", 0, 0));
  w.U8(Param(inst, "vibrato", 0, 1));
  w.U8(Param(inst, "vibrato", 0, 2));
  w.U8(Param(inst, "vibrato", 0, 3));
  w.U16(Param(inst, "fade", 0));
  for (int32_t i = 0; i < 22; ++i) w.U8(0);

  int32_t unit = inst.sixteenBit ? 2 : 1;
  w.U32(static_cast<int64_t>(inst.samples.size()) * unit);
  w.U32(static_cast<int64_t>(inst.loopStart) * unit);
  w.U32(static_cast<int64_t>(inst.loopLength) * unit);
  w.U8(Louder(Param(inst, "volume", 64), gain));
  w.U8(inst.finetune & 0xFF);
  w.U8((inst.loopLength > 0 ? 1 : 0) | (inst.sixteenBit ? 0x10 : 0));
  w.U8(Param(inst, "pan", 128));
  w.U8(inst.relativeNote & 0xFF);
  w.U8(0);
  w.Text(inst.name, 22);

  int32_t previous = 0;
  for (int16_t s : inst.samples) {
    int32_t v = inst.sixteenBit ? s : s / 256;
    int32_t delta = v - previous;
    previous = v;
    if (inst.sixteenBit) {
      w.U16(delta & 0xFFFF);
    } else {
      w.U8(delta & 0xFF);
    }
  }
}

}  // namespace

std::vector<uint8_t> WriteXm(const Song& song) {
  // Only patterns the order list uses are written, numbered by first use.
  std::vector<int32_t> number(song.patterns.size(), -1);
  std::vector<int32_t> written;
  for (int32_t p : song.order) {
    if (number[p] < 0) {
      number[p] = static_cast<int32_t>(written.size());
      written.push_back(p);
    }
  }
  if (song.order.size() > 256) throw std::runtime_error("order list longer than 256");

  Writer w;
  w.Text("Extended Module: ", 17);
  w.Text(song.name, 20);
  w.U8(0x1A);
  w.Text("xmcompose", 20);
  w.U16(0x0104);
  w.U32(276);
  w.U16(static_cast<int32_t>(song.order.size()));
  w.U16(song.restart);
  w.U16(song.channels);
  w.U16(static_cast<int32_t>(written.size()));
  w.U16(static_cast<int32_t>(song.instruments.size()));
  w.U16(1);  // linear frequency table
  w.U16(song.speed);
  w.U16(song.bpm);
  for (size_t i = 0; i < 256; ++i) w.U8(i < song.order.size() ? number[song.order[i]] : 0);
  for (int32_t p : written) WritePattern(w, song.patterns[p], song.gain);
  for (const Instrument& inst : song.instruments) WriteInstrument(w, inst, song.gain);
  return w.bytes;
}
