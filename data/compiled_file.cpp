/*
 * Looks a compiled file up by its exact name, reads it whole into one heap block and reports each
 * lookup failure with its own error before returning null with size 0.
 */
#include "data/compiled_file.h"

#include <cstdlib>

#include "common/errors.h"
#include "data/resources.h"

namespace vt {

namespace {
// The lookup's result for a pack that failed to open; 0 means not found, other negatives any other
// failure.
constexpr int LOCATE_PACK_OPEN_FAILED = -2;
}

uint8_t* ReadCompiledFile(const char* name, uint32_t* size) {
  *size = 0;
  ResourceLocation location;
  const int found = LocateExact(&location, name, 0);
  if (found == 0) {
    ReportErrorFormat(ERROR_FILE_NOT_FOUND, 1, name);
    return nullptr;
  }
  if (found == LOCATE_PACK_OPEN_FAILED) {
    ReportErrorFormat(ERROR_PACK_OPEN, 1, name);
    return nullptr;
  }
  if (found < 0) {
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return nullptr;
  }
  // The reader reports its own failures; a block it may have left is freed here.
  if (ReadLocatedFile(&location, name) != 0 || location.data == nullptr) {
    std::free(location.data);
    return nullptr;
  }
  *size = location.size;
  return location.data;
}

void ReportDamagedFile(const char* name) { ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name); }

}  // namespace vt
