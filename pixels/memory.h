// The engine's zero-filled allocation. Blocks are released with std::free.
#pragma once
#include <cstddef>

namespace vt {

// size bytes from the heap, all zero; null when the allocation fails.
void* AllocateZeroed(size_t size);

}  // namespace vt
