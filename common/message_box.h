// The program-wide message box for start-up and platform failures:
// system-modal, without an owner window.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace vt {

inline constexpr size_t MESSAGE_BOX_TEXT_SIZE = 1024;  // the formatted text, terminator included

// Formats the text printf-style (CP932) into MESSAGE_BOX_TEXT_SIZE bytes and
// shows it with the caption (null: none). A text that does not fit is cut at
// the last whole character that fits. Returns the box's answer.
int ShowMessageBox(const char* caption, const char* format, ...);
int ShowMessageBoxV(const char* caption, const char* format, va_list args);

}  // namespace vt
