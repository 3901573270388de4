// One reset for the whole engine: every subsystem's state back to the
// values it has before start-up, and the headless platform's scripted
// answers and records cleared. Every test fixture and fuzz target starts
// from it. A module with state gives one Reset function, called by its
// subsystem's reset (common/common_reset.cpp, script/runtime_reset.cpp,
// layers/, render/, text/, media/ and shell/shell_reset.cpp), which this
// one calls.
#pragma once

namespace vt {

void ResetEngine();

}  // namespace vt
