#include "data/data_reset.h"

#include "data/appended_block.h"
#include "data/compiler_bridge.h"
#include "data/loader_tables.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "data/resources.h"

namespace vt {

void ResetData() {
  ResetProjectConfig();
  ResetPackIndex();
  ResetResourceLocator();
  ResetAppendedBlock();
  ResetCompilerBridge();
  BuildLoaderTables();  // back to their constant start values
}

}  // namespace vt
