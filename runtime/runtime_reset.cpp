#include "runtime/runtime_reset.h"

#include "runtime/appended_block.h"
#include "runtime/command_arguments.h"
#include "runtime/command_table.h"
#include "runtime/compiled_project.h"
#include "runtime/compiler_bridge.h"
#include "runtime/errors.h"
#include "runtime/evaluator.h"
#include "runtime/loader_tables.h"
#include "runtime/memory_slots.h"
#include "runtime/object_tree.h"
#include "runtime/packs.h"
#include "runtime/project_config.h"
#include "runtime/random.h"
#include "runtime/resources.h"
#include "runtime/save_data.h"
#include "runtime/script_file.h"
#include "runtime/script_runtime.h"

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
