/*
 * Holds the embedded-mode flag and the two offsets that locate the pack; ResetAppendedBlock zeroes
 * all three.
 */
#include "data/appended_block.h"

namespace vt {

uint8_t g_embeddedData = 0;
int32_t g_recordedSize = 0;
int64_t g_appendedPackOffset = 0;

void ResetAppendedBlock() {
  g_embeddedData = 0;
  g_recordedSize = 0;
  g_appendedPackOffset = 0;
}

}  // namespace vt
