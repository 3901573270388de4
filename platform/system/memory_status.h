// The machine's physical memory as the engine reports it to scripts.
// Headless: scripted values.
#pragma once
#include <cstdint>

namespace plat {

struct MemoryStatus {
  uint32_t loadPercent;  // 0..100: the part of physical memory in use
  uint64_t totalPhysical;
  uint64_t availablePhysical;
};

// The real back end reads the kernel's memory figures; a figure it cannot
// read is 0.
MemoryStatus GetMemoryStatus();

// Headless only: what GetMemoryStatus returns.
void SetMemoryStatus(const MemoryStatus& status);

void ResetMemoryStatus();

}  // namespace plat
