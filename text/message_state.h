// The message window's record: the text that the message commands append
// and the display codes the typewriter runs. Scripts can also read and
// replace both buffers directly. Only the two buffers are built so far;
// text/message_state_standin.cpp stands in for CreateMessageState.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr size_t MESSAGE_BUFFER_SIZE = 8192;

struct MessageState {
  // Style 0 as the message text uses it (the text styles' commands mirror
  // every change to style 0 here).
  int32_t size;
  int32_t height;
  int32_t colour;
  int32_t colour2;  // -1: the first colour
  uint8_t gradient;
  uint8_t orientation;
  uint8_t bold;
  uint8_t transparentCell;
  uint8_t antialias;
  char text[MESSAGE_BUFFER_SIZE];   // NUL-terminated CP932
  char codes[MESSAGE_BUFFER_SIZE];  // one display code per step, NUL-terminated
};
extern MessageState g_messageState;

// Makes the message state with its defaults (start-up).
void CreateMessageState();

// Empties both buffers.
void ResetMessageState();

}  // namespace vt
