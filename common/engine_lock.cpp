#include "common/engine_lock.h"

namespace vt {

std::recursive_mutex g_criticalSection;

}  // namespace vt
