/*
 * Forwards message boxes and the input box to the installed dialogs back end, converting the CP932
 * caption, label and message texts the engine passes into UTF-8 on the way.
 */
#include "platform/desktop/dialogs.h"

#include "platform/core/backend_set.h"
#include "platform/desktop/dialogs_backend.h"
#include "platform/text/cp932.h"

namespace plat {

int MessageBox(WindowHandle owner, std::string_view textCp932, std::string_view captionCp932, uint32_t flags) {
  return detail::Installed().dialogs->messageBox(owner, Cp932ToUtf8(textCp932), Cp932ToUtf8(captionCp932), flags);
}

bool InputBox(WindowHandle owner, std::string_view captionCp932, std::string_view labelCp932,
              std::string_view initialCp932, int32_t limitBytes, std::string* out) {
  // The initial text stays CP932: the back end edits it, counts limitBytes in CP932 bytes and
  // writes CP932 back into *out.
  return detail::Installed().dialogs->inputBox(owner, Cp932ToUtf8(captionCp932), Cp932ToUtf8(labelCp932), initialCp932,
                                               limitBytes, out);
}

}  // namespace plat
