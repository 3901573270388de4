// The engine's one lock: taken around state that the window procedure (main
// thread) and the frames (possibly the script thread) both change. It may be
// taken again by the thread that holds it.
#pragma once
#include <mutex>

namespace vt {

extern std::recursive_mutex g_criticalSection;

}  // namespace vt
