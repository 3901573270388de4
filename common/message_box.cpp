#include "common/message_box.h"

#include <cstdio>

#include "common/sjis.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"

namespace vt {

int ShowMessageBoxV(const char* caption, const char* format, va_list args) {
  char text[MESSAGE_BOX_TEXT_SIZE];
  const int written = std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
  size_t length = 0;
  if (written > 0) {
    length = static_cast<size_t>(written);
    // A cut text ends on a whole character.
    if (length >= sizeof text) length = LastBoundary(text, sizeof text - 1);
  }
  text[length] = '\0';
  // Boxes belong to the main thread; other threads wait there for the answer.
  int answer = 0;
  plat::RunOnMainThread([&] {
    answer =
        plat::MessageBox(0, std::string_view(text, length), caption != nullptr ? caption : "", plat::MB_SYSTEMMODAL);
  });
  return answer;
}

int ShowMessageBox(const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = ShowMessageBoxV(caption, format, args);
  va_end(args);
  return answer;
}

}  // namespace vt
