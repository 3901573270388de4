// Stand-in for text/typewriter.h until the typewriter is built: the message
// step does nothing.
#include "text/typewriter.h"

namespace vt {

void StepMessage(TaskContext*) {}

}  // namespace vt
