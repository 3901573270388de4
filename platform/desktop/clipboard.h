// The system clipboard's text. Texts are CP932; the real back end converts
// to and from the UTF-8 of the desktop's clipboard (characters that CP932
// lacks become '?'). Without a display, and in the headless back end, the
// clipboard is a text held by this process; the headless back end records
// every call.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Replaces the clipboard's content with the text; false when the clipboard
// could not be written.
bool SetClipboardText(std::string_view textCp932);
// The clipboard's text, or nothing when it holds no text.
std::optional<std::string> GetClipboardText();

// Headless only: the clipboard holds this text (raw CP932 bytes), or no
// text at all.
void ScriptClipboardText(std::optional<std::string> textCp932);

void ResetClipboard();

}  // namespace plat
