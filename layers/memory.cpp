/*
 * Allocates cleared memory; a zero size still requests one byte.
 */
#include "layers/memory.h"

#include <cstdlib>
#include <cstring>

namespace vt {

void* AllocateZeroed(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

}  // namespace vt
