// The headless error dialog: the title and text go to standard error, the
// dialog is recorded and the scripted buttons are pressed (none scripted:
// close).
#include "platform/desktop/error_dialog.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/core/record.h"
#include "platform/desktop/error_dialog_backend.h"

namespace plat {
namespace {
// The scripted presses are used in order across all dialogs and are shared by every dialog that
// runs.
std::mutex g_pressMutex;
std::deque<ErrorDialogButton> g_presses;

// Any value outside the three cases is named "absent".
const char* EditName(EditButton edit) {
  switch (edit) {
    case EditButton::ABSENT:
      return "absent";
    case EditButton::DISABLED:
      return "disabled";
    case EditButton::ENABLED:
      return "enabled";
  }
  return "absent";
}

// This takes the front press. It returns false when none is queued and leaves *button unchanged.
bool NextPress(ErrorDialogButton* button) {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  if (g_presses.empty()) return false;
  *button = g_presses.front();
  g_presses.pop_front();
  return true;
}

void RunScripted(WindowHandle owner, const std::string& title, const std::string& text, EditButton edit,
                 const std::function<void()>& onEdit) {
  std::fprintf(stderr, "[error dialog] %s\n%s\n", title.c_str(), detail::WithoutCarriageReturns(text).c_str());
  std::fflush(stderr);
  Record("ErrorDialog",
         "owner=" + std::to_string(owner) + " edit=" + EditName(edit) + " title=" + title + " text=" + text);
  ErrorDialogButton button = ErrorDialogButton::CLOSE;
  // Presses are consumed while they are EDIT. The first other press, or an empty queue, ends the
  // dialog, and that press is consumed too. With presses EDIT, EDIT, CLOSE, EDIT, there are two
  // edits, then a close, and the last EDIT is left for the next dialog.
  while (NextPress(&button) && button == ErrorDialogButton::EDIT) {
    // When the edit button is absent or disabled, an EDIT press is used up without any effect and
    // without a record.
    if (edit != EditButton::ENABLED) continue;
    Record("ErrorDialogPress", "edit");
    if (onEdit) onEdit();
  }
  // Every way out is recorded as "close", whichever button ended the loop.
  Record("ErrorDialogPress", "close");
}
}  // namespace

const detail::ErrorDialogBackend detail::HEADLESS_ERROR_DIALOG = {
    .run = RunScripted,
};

void ScriptErrorDialogPress(ErrorDialogButton button) {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  g_presses.push_back(button);
}

void ResetErrorDialog() {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  g_presses.clear();
}

}  // namespace plat
