/*
 * Resets the save floor: the memory slots first, then the formats' working memory.
 */
#include "save/save_reset.h"

#include "save/memory_slots.h"
#include "save/save_data.h"

namespace vt {

void ResetSave() {
  ResetMemorySlots();
  ResetSaveData();
}

}  // namespace vt
