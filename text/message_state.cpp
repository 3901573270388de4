#include "text/message_state.h"

namespace vt {

MessageState g_messageState = {};

void ResetMessageState() { g_messageState = {}; }

}  // namespace vt
