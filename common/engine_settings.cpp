#include "common/engine_settings.h"

namespace vt {

EngineSettings g_engineSettings;

void ResetEngineSettings() { g_engineSettings = EngineSettings{}; }

}  // namespace vt
