// Message boxes. Texts are CP932. The headless back end never blocks: it
// writes the caption and text as UTF-8 to standard error, records the call
// and answers with the scripted answer, else the default button.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/messages.h"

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
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

int MessageBox(WindowHandle owner, std::string_view textCp932, std::string_view captionCp932, uint32_t flags);

// Headless only: the answer of the next box (used once), instead of its
// default button.
void ScriptMessageBoxAnswer(int answer);

void ResetDialogs();

}  // namespace plat
