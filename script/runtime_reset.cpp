#include "script/runtime_reset.h"

#include "data/appended_block.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "data/compiler_bridge.h"
#include "common/errors.h"
#include "script/evaluator.h"
#include "data/loader_tables.h"
#include "save/memory_slots.h"
#include "script/object_tree.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "script/random.h"
#include "data/resources.h"
#include "save/save_data.h"
#include "script/script_file.h"
#include "script/script_runtime.h"

namespace vt {

void ResetRuntime() {
  ResetObjectTree();  // first: the task payloads go with the tree
  ResetScheduler();
  FreeLoadedScripts();
  ResetCommandArguments();
  ResetEvaluator();
  ResetErrorReporter();
  ResetCommandTable();
  ResetCompiledProject();  // error texts, script list, labels, variables
  ResetProjectConfig();
  ResetPackIndex();
  ResetResourceLocator();
  ResetAppendedBlock();
  ResetRandom();
  ResetCompilerBridge();
  ResetMemorySlots();
  ResetSaveData();
  BuildLoaderTables();  // back to their constant start values
}

}  // namespace vt
