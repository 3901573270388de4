#include "script/script_reset.h"

#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/random.h"
#include "script/script_file.h"
#include "script/script_runtime.h"

namespace vt {

void ResetScript() {
  ResetObjectTree();  // first: the task payloads go with the tree
  ResetScheduler();
  FreeLoadedScripts();
  ResetCommandArguments();
  ResetEvaluator();
  ResetCommandTable();
  ResetCompiledProject();  // error texts, script list, labels, variables
  ResetRandom();
}

}  // namespace vt
