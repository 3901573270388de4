#include "runtime/project_config.h"

namespace vt {

ProjectConfig g_projectConfig = {};

}  // namespace vt
