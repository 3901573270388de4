// Stand-in for CreateMessageState (text/message_state.h) until the message
// state and its commands are built: the two buffers are all there is.
#include "text/message_state.h"

namespace vt {

void CreateMessageState() {
  g_messageState.size = 20;
  g_messageState.height = 20;
  g_messageState.colour = 0xFFFFFF;
  g_messageState.colour2 = -1;
  g_messageState.gradient = 1;
  g_messageState.antialias = 1;
}

}  // namespace vt
