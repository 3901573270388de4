/*
 * Hands the error dialog to the installed back end with its texts converted from CP932 to UTF-8,
 * and provides the line-end helper the back ends share.
 */
#include "platform/desktop/error_dialog.h"

#include "platform/core/backend_set.h"
#include "platform/desktop/error_dialog_backend.h"
#include "platform/text/cp932.h"

namespace plat {

void RunErrorDialog(WindowHandle owner, std::string_view titleCp932, std::string_view textCp932, EditButton edit,
                    const std::function<void()>& onEdit) {
  detail::Installed().errorDialog->run(owner, Cp932ToUtf8(titleCp932), Cp932ToUtf8(textCp932), edit, onEdit);
}

std::string detail::WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

}  // namespace plat
