// ICE 2.4 unpacking ("ICE!", and the older "Ice!" whose streams read the same).
//
// The file: the mark, then the packed length (the whole file, these 12 bytes
// included) and the unpacked length, both big-endian longs, then the stream.
// The stream is read backwards from its end and the output is written
// backwards from its end. Bits come from a one-byte buffer, most significant
// first; its last byte is the first buffer and carries an end mark (the lowest
// set bit) below its data bits; later buffer bytes are fetched, from the same
// backward run as the literal bytes, when a bit is wanted and the buffer is
// empty, and give eight bits each.
//
// Then, until the output is full:
//   1 bit: 1 = a literal run follows, its length coded as
//       0 -> 1;  1 then 2 bits v < 3 -> 2 + v;  then 2 bits v < 3 -> 5 + v;
//       then 3 bits v < 7 -> 8 + v;  then 8 bits v < 255 -> 15 + v;
//       then 15 bits v -> 270 + v  (all ones at a level moves to the next)
//     and its bytes copied from the stream;
//   (the output full: stop)
//   a string: its length L
//       0 -> 2;  10 -> 3;  110 + 1 bit -> 4 + v;  1110 + 2 bits -> 6 + v;
//       1111 + 10 bits -> 10 + v
//     and a value s, from which the distance D back to the copied bytes (the
//     bytes already unpacked, above the string) is s + L:
//       L = 2:   0 + 6 bits -> v - 1;  1 + 9 bits -> v + 63
//       L > 2:   0 + 8 bits -> v + 31;  10 + 5 bits -> v - 1;  11 + 12 bits -> v + 287
//     where s = -1 means D = 1 (a run of the byte above) whatever the length.
// Last, one bit: 1 = the final 32,000 bytes are a picture whose four bit planes
// the packer stored apart; they are put back into the ST's interleaved words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

constexpr size_t kIceHeaderSize = 12;
constexpr size_t kIcePictureSize = 32000;

// True when the bytes start with ICE's mark ("ICE!" or "Ice!").
bool IcePacked(const uint8_t* bytes, size_t size);

// Unpacks `bytes` into `out`. False, with the reason in `error`, when the data
// is damaged or would unpack to more than `maxUnpacked` bytes; nothing is ever
// read or written outside the two buffers. Every byte of the stream must be
// used: a packed length that does not match the stream is damage too.
bool IceDepack(const uint8_t* bytes, size_t size, size_t maxUnpacked, std::vector<uint8_t>& out, std::string& error);

// The picture pass on one group of four words: the 64 bits, taken from the
// last word to the first and from each word's top bit down, are dealt out in
// turn to four new words, the first of them getting bits 0, 4, 8, ...
void IcePictureGroup(uint16_t words[4]);

}  // namespace kit
