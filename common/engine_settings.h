// The user's engine settings that other subsystems read. The settings file
// reader fills them once at start-up; until then they hold the defaults.
#pragma once
#include <cstdint>

namespace vt {

struct EngineSettings {
  int32_t sseKernels = 1;   // index 2: SSE kernels allowed
  int32_t sse2Kernels = 1;  // index 3: SSE2 kernels allowed
};

extern EngineSettings g_engineSettings;

// Back to the defaults.
void ResetEngineSettings();

}  // namespace vt
