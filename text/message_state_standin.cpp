// Stand-in for CreateMessageState (text/message_state.h) until the message
// state and its commands are built: the two buffers are all there is.
#include "text/message_state.h"

namespace vt {

void CreateMessageState() {}

}  // namespace vt
