#include "text/text_reset.h"

#include "text/message_state.h"

namespace vt {

void ResetText() { ResetMessageState(); }

}  // namespace vt
