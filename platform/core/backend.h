// Which back end the platform layer runs: the real one (SDL2 and POSIX) or
// the headless one (recording, scripted answers, a virtual clock). Chosen
// once at start; tests and VANTIR_HEADLESS=1 choose headless. How a module
// holds its two back ends: platform/backend_set.h.
#pragma once
#include <cstdint>

namespace plat {

enum class Backend : uint8_t { HEADLESS, REAL };

// Installs the back end; a build without SDL has no real back end and runs
// the headless one.
void SelectBackend(Backend backend);
Backend CurrentBackend();
bool IsHeadless();

// VANTIR_HEADLESS=1 selects the headless back end; anything else the real
// one (headless when the build has no SDL).
void SelectBackendFromEnvironment();

// The platform's start in the program, before anything else runs: the back
// end from the environment, and SIGXFSZ ignored, so that a write beyond the
// file-size limit fails with EFBIG like a full disk (the save reports it and
// removes its temporary file) instead of ending the process.
void StartPlatform();

// Returns every headless module to its start state: recording, scripted
// answers, message queue, cursor and the virtual clock. For tests.
void ResetHeadless();

}  // namespace plat
