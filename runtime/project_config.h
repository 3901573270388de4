// The compiled project's configuration as the runtime reads it.
#pragma once
#include <cstdint>

namespace vt {

struct ProjectConfig {
  uint8_t developmentMode;
};

extern ProjectConfig g_projectConfig;

}  // namespace vt
