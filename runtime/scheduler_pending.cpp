// TEMPORARY: stands in for the scheduler's unknown-command handler until
// the scheduler is merged; delete this file then.
#include "runtime/errors.h"
#include "runtime/script_runtime.h"

namespace vt {

int32_t CmdUnknown() {
  ReportScriptError(900050, 1);
  return 1;
}

}  // namespace vt
