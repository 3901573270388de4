// The engine's zero-filled allocation. Blocks are released with std::free.
#pragma once
#include <cstddef>

namespace vt {

// size bytes, cleared; null when the allocation fails (nothing is cleared).
void* AllocateZeroed(size_t size);

}  // namespace vt
