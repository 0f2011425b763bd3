#include "kit/machines/st/tos_memory.h"

#include <algorithm>

namespace kit {

void TosMemory::reset(uint32_t low, uint32_t high) {
  low_ = Round(low);
  high_ = std::max(low_, high & ~(kAlign - 1));
  used_.clear();
}

uint32_t TosMemory::allocate(uint32_t size) {
  if (size == 0 || size > high_ - low_) return 0;
  const uint32_t need = Round(size);
  // The first gap from the bottom up that holds it: below each block, then above the last.
  uint32_t bottom = low_;
  for (size_t i = 0; i <= used_.size(); ++i) {
    const uint32_t top = i < used_.size() ? used_[i].address : high_;
    if (top - bottom >= need) {
      used_.insert(used_.begin() + static_cast<std::ptrdiff_t>(i), Block{bottom, need});
      return bottom;
    }
    if (i < used_.size()) bottom = used_[i].address + used_[i].size;
  }
  return 0;
}

uint32_t TosMemory::largest() const {
  uint32_t best = 0, bottom = low_;
  for (const Block& b : used_) {
    best = std::max(best, b.address - bottom);
    bottom = b.address + b.size;
  }
  return std::max(best, high_ - bottom);
}

int32_t TosMemory::release(uint32_t address) {
  auto it = std::find_if(used_.begin(), used_.end(), [&](const Block& b) { return b.address == address; });
  if (it == used_.end()) return -40;
  used_.erase(it);
  return 0;
}

int32_t TosMemory::shrink(uint32_t address, uint32_t size) {
  auto it = std::find_if(used_.begin(), used_.end(), [&](const Block& b) { return b.address == address; });
  if (it == used_.end()) return -40;
  if (Round(size) > it->size) return -67;
  it->size = std::max(Round(size), kAlign);
  return 0;
}

}  // namespace kit
