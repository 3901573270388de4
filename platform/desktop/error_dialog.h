// The engine's error dialog: a read-only message, an optional edit button
// and a close button. Modal: the call returns when the close button is
// pressed; the edit button runs the given action and leaves the dialog open.
// Texts are CP932. The headless back end writes the title and text as UTF-8
// to standard error, records the dialog and presses the scripted buttons
// (none scripted: close).
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/desktop/messages.h"

namespace plat {

enum class EditButton : uint8_t {
  ABSENT,    // the dialog has no edit button
  DISABLED,  // shown but cannot be pressed; the close button is the default
  ENABLED,   // can be pressed and is the default button
};

enum class ErrorDialogButton : uint8_t { EDIT, CLOSE };

// The button captions, as UTF-8 (converted by the back ends).
inline constexpr const char* ERROR_DIALOG_EDIT_CAPTION = "編集(&E)";
inline constexpr const char* ERROR_DIALOG_CLOSE_CAPTION = "終了(&X)";

void RunErrorDialog(WindowHandle owner, std::string_view titleCp932, std::string_view textCp932, EditButton edit,
                    const std::function<void()>& onEdit);

// Headless only: the next button pressed in an error dialog (queued; an edit
// press on a dialog whose edit button cannot be pressed is dropped).
void ScriptErrorDialogPress(ErrorDialogButton button);

void ResetErrorDialog();

}  // namespace plat
