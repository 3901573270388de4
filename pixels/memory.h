// The engine's zero-filled allocation. Blocks are released with std::free.
#pragma once
#include <cstddef>

namespace vt {

// size bytes from the heap, cleared with the pixel table's clear; null when
// the allocation fails (then nothing is cleared).
void* AllocateZeroed(size_t size);

}  // namespace vt
