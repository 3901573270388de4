/*
 * Shows an error dialog with an optional Edit button: the texts are converted from CP932 to UTF-8
 * and an SDL dialog is tried unless headless; otherwise the scripted run prints and records the
 * dialog, then replays queued button presses, calling onEdit for each Edit press, until a Close
 * press or an empty queue ends it.
 */
#include "platform/error_dialog.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/record.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_error_dialog.h"
#endif

namespace plat {
namespace {
std::mutex g_pressMutex;
std::deque<ErrorDialogButton> g_presses;

const char* EditName(EditButton edit) {
  switch (edit) {
    case EditButton::Absent:
      return "absent";
    case EditButton::Disabled:
      return "disabled";
    case EditButton::Enabled:
      return "enabled";
  }
  return "absent";
}

// Takes the oldest scripted press under the mutex; on false *button is left as it was, so the
// caller's Close stands.
bool NextPress(ErrorDialogButton* button) {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  if (g_presses.empty()) return false;
  *button = g_presses.front();
  g_presses.pop_front();
  return true;
}

// Dialog texts carry Windows line ends; the console wants plain line feeds.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

void RunScripted(WindowHandle owner, const std::string& title, const std::string& text, EditButton edit,
                 const std::function<void()>& onEdit) {
  std::fprintf(stderr, "[error dialog] %s\n%s\n", title.c_str(), WithoutCarriageReturns(text).c_str());
  std::fflush(stderr);
  Record("ErrorDialog",
         "owner=" + std::to_string(owner) + " edit=" + EditName(edit) + " title=" + title + " text=" + text);
  ErrorDialogButton button = ErrorDialogButton::Close;
  // Presses are consumed one at a time; the first Close press or an empty queue ends the dialog,
  // and any later presses stay queued for the next dialog.
  while (NextPress(&button) && button == ErrorDialogButton::Edit) {
    // An Edit press on an absent or disabled button is consumed without calling onEdit.
    if (edit != EditButton::Enabled) continue;
    Record("ErrorDialogPress", "edit");
    if (onEdit) onEdit();
  }
  Record("ErrorDialogPress", "close");
}
}  // namespace

void RunErrorDialog(WindowHandle owner, std::string_view titleCp932, std::string_view textCp932, EditButton edit,
                    const std::function<void()>& onEdit) {
  const std::string title = Cp932ToUtf8(titleCp932);
  const std::string text = Cp932ToUtf8(textCp932);
  if (!IsHeadless()) {
#ifdef VANTIR_HAVE_SDL
    if (sdl::RunErrorDialog(title, WithoutCarriageReturns(text), edit, onEdit)) return;
#endif
  }
  RunScripted(owner, title, text, edit, onEdit);
}

void ScriptErrorDialogPress(ErrorDialogButton button) {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  g_presses.push_back(button);
}

void ResetErrorDialog() {
  std::lock_guard<std::mutex> lock(g_pressMutex);
  g_presses.clear();
}

}  // namespace plat
