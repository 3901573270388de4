/*
 * Forwards clipboard writes and reads to the installed back end's clipboard table; no state is
 * kept here.
 */
#include "platform/desktop/clipboard.h"

#include "platform/core/backend_set.h"
#include "platform/desktop/clipboard_backend.h"

namespace plat {

bool SetClipboardText(std::string_view textCp932) { return detail::Installed().clipboard->setText(textCp932); }

std::optional<std::string> GetClipboardText() { return detail::Installed().clipboard->getText(); }

}  // namespace plat
