#include "platform/core/recorded_size.h"

#include <atomic>

namespace plat {
namespace {

// The section's bytes, read through a volatile object so that the value
// stamped into the file is what the program sees, never the 4 it was
// compiled with.
__attribute__((section(".vt_res"), used)) volatile const uint8_t RECORDED_SIZE_BYTES[4] = {RECORDED_SIZE_UNSTAMPED, 0,
                                                                                           0, 0};

std::atomic<bool> g_scripted{false};
std::atomic<uint32_t> g_scriptedSize{0};

}  // namespace

uint32_t RecordedProgramSize() {
  if (g_scripted.load()) return g_scriptedSize.load();
  return static_cast<uint32_t>(RECORDED_SIZE_BYTES[0]) | static_cast<uint32_t>(RECORDED_SIZE_BYTES[1]) << 8 |
         static_cast<uint32_t>(RECORDED_SIZE_BYTES[2]) << 16 | static_cast<uint32_t>(RECORDED_SIZE_BYTES[3]) << 24;
}

void ScriptRecordedProgramSize(uint32_t size) {
  g_scriptedSize.store(size);
  g_scripted.store(true);
}

void ResetRecordedSize() { g_scripted.store(false); }

}  // namespace plat
