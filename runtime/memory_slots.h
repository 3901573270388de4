// The save buffers and memory save slots: scripts serialise variables and
// layers into numbered buffers, which save files and the 500 memory slots
// are written from. Not built yet: runtime/memory_slots_standin.cpp holds no
// buffer.
#pragma once
#include <cstdint>

namespace vt {

// Empties save buffer `index` (DNO - 1), or all of them for -1.
void FreeSaveBuffer(int32_t index);

}  // namespace vt
