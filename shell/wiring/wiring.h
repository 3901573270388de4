// The wiring of the floors: a lower floor that must reach work owned by one
// above it (a layer's release that frees its textures, the reader of the
// system variables, the screen's part of run control) declares a hook and
// calls it; WireEngine sets every such hook to the work of its owner. Until
// it runs, each hook does nothing (or answers as no owner would). Start-up
// wires the engine first, and ResetEngine ends by wiring it again, so every
// test and fuzz run starts from a wired engine.
#pragma once

namespace vt {

void WireEngine();

}  // namespace vt
