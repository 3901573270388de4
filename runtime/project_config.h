// The compiled project's configuration as the runtime reads it.
#pragma once
#include <cstdint>

namespace vt {

struct ProjectConfig {
  uint8_t developmentMode;
  int32_t imageProbeOrder[5];  // 1 ".png", 2 ".bmp", 3 ".jpg", 4 ".gif", 5 ".psb"; others passed over
  int32_t soundProbeOrder[2];  // 1 ".ogg", 2 ".wav"
};

extern ProjectConfig g_projectConfig;

}  // namespace vt
