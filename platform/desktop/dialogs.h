// Message boxes. Texts are CP932. The real back end shows the box on the
// main thread: SDL's box, else a window of our own; when neither can be
// shown it behaves as the headless one. The headless back end never blocks:
// it writes the caption and text as UTF-8 to standard error, records the
// call and answers with the scripted answer, else the default button.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop/messages.h"

namespace plat {

// Button sets and icons, with the values the engine's callers pass.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

int MessageBox(WindowHandle owner, std::string_view textCp932, std::string_view captionCp932, uint32_t flags);

// Headless only: the answer of the next box (used once), instead of its
// default button.
void ScriptMessageBoxAnswer(int answer);

// The one-line text input dialog: the caption as its title, the label above
// an edit field that starts with the initial text, and an OK button; only
// OK ends it (no cancel, no close box). limitBytes > 0 limits what can be
// typed to that many CP932 bytes. The entered text (CP932, at most
// INPUT_BOX_TEXT_SIZE - 1 bytes, cut on a character boundary) goes into
// *out. False when the dialog could not be shown.
// The headless back end writes the caption and label as UTF-8 to standard
// error, records the call and answers with the scripted answer, else with
// the initial text unchanged (as if OK were pressed at once).
inline constexpr size_t INPUT_BOX_TEXT_SIZE = 4096;
bool InputBox(WindowHandle owner, std::string_view captionCp932, std::string_view labelCp932,
              std::string_view initialCp932, int32_t limitBytes, std::string* out);

// Headless only: what the user types into the next input box (CP932; the
// limit applies), or a failure of that box.
void ScriptInputBoxAnswer(std::string_view textCp932);
void ScriptInputBoxFailure();

void ResetDialogs();

}  // namespace plat
