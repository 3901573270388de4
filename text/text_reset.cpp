#include "text/text_reset.h"

#include "text/message_state.h"
#include "text/typewriter.h"

namespace vt {

void ResetText() {
  ResetMessageState();
  ResetTypewriter();
}

}  // namespace vt
