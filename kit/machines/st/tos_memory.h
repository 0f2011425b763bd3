// The free memory the ST's operating system hands out through GEMDOS
// (Malloc, Mxalloc, Mfree, Mshrink): one region, each block cut from the
// bottom of the first gap that holds it, as GEMDOS's first fit cuts them
// (a program that asks for memory gets it just above itself).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class TosMemory {
 public:
  static constexpr uint32_t kAlign = 16;  // every block starts and ends on this

  // The region [low, high) is free; everything allocated before is gone.
  void reset(uint32_t low, uint32_t high);

  // A block of `size` bytes (rounded up), or 0 when none is free.
  uint32_t allocate(uint32_t size);
  // The largest block allocate() would give now.
  uint32_t largest() const;
  // GEMDOS results: 0, or -40 (EIMBA) for an address that is no block's.
  int32_t release(uint32_t address);
  // A block made shorter in place; growing it is refused with -67 (EGSBF).
  int32_t shrink(uint32_t address, uint32_t size);

  size_t blocks() const { return used_.size(); }

 private:
  struct Block {
    uint32_t address, size;
  };
  static uint32_t Round(uint32_t size) { return (size + kAlign - 1) & ~(kAlign - 1); }
  std::vector<Block> used_;  // by address
  uint32_t low_ = 0, high_ = 0;
};

}  // namespace kit
