// One reset for the whole engine: every subsystem's state back to the
// values it has before start-up, and the headless platform's scripted
// answers and records cleared. Every test fixture and fuzz target starts
// from it. A module with state gives one Reset function, called by its
// folder's reset (common/common_reset.cpp, data/data_reset.cpp,
// script/script_reset.cpp, save/save_reset.cpp, layers/, render/, text/,
// media/, desktop/desktop_reset.cpp and shell/shell_reset.cpp), which this
// one calls.
#pragma once

namespace vt {

void ResetEngine();

}  // namespace vt
