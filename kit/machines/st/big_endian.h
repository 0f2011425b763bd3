// Words and longs in the ST's memory, big-endian, at even addresses wrapped
// into a memory of `size` bytes (a power of two).
#pragma once
#include <cstdint>

namespace kit::big_endian {

template <uint32_t size>
inline uint16_t Peek16(const uint8_t* m, uint32_t a) {
  a &= size - 2;
  return static_cast<uint16_t>(m[a] << 8 | m[a + 1]);
}
template <uint32_t size>
inline uint32_t Peek32(const uint8_t* m, uint32_t a) {
  return static_cast<uint32_t>(Peek16<size>(m, a)) << 16 | Peek16<size>(m, a + 2);
}
template <uint32_t size>
inline void Poke16(uint8_t* m, uint32_t a, uint16_t v) {
  a &= size - 2;
  m[a] = static_cast<uint8_t>(v >> 8);
  m[a + 1] = static_cast<uint8_t>(v);
}
template <uint32_t size>
inline void Poke32(uint8_t* m, uint32_t a, uint32_t v) {
  Poke16<size>(m, a, static_cast<uint16_t>(v >> 16));
  Poke16<size>(m, a + 2, static_cast<uint16_t>(v));
}

}  // namespace kit::big_endian
