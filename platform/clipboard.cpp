/*
 * Holds clipboard text in CP932 and hands it to the SDL clipboard as UTF-8 when the real back end
 * runs. When the back end is headless, or when the SDL call reports it could not act, the text
 * stays in g_heldText instead. Headless calls are recorded, and tests preset the held text with
 * ScriptClipboardText.
 */
#include "platform/clipboard.h"

#include <mutex>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/record.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {
std::mutex g_clipboardMutex;
std::optional<std::string> g_heldText;  // the process's own clipboard
}  // namespace

bool SetClipboardText(std::string_view textCp932) {
  if (!IsHeadless()) {
#ifdef VANTIR_HAVE_SDL
    bool written = false;
    // A true return means SDL handled the request and written carries its result; a false one
    // falls through to the process's own text, unrecorded because the back end is not headless.
    if (sdl::SetClipboardText(Cp932ToUtf8(textCp932), &written)) return written;
#endif
  }
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText = std::string(textCp932);
  if (IsHeadless()) Record("SetClipboardText", Cp932ToUtf8(textCp932));
  return true;
}

std::optional<std::string> GetClipboardText() {
  if (!IsHeadless()) {
#ifdef VANTIR_HAVE_SDL
    std::optional<std::string> utf8;
    if (sdl::GetClipboardText(&utf8)) return utf8 ? std::optional<std::string>(Utf8ToCp932(*utf8)) : std::nullopt;
#endif
  }
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  if (IsHeadless()) Record("GetClipboardText", g_heldText ? Cp932ToUtf8(*g_heldText) : std::string("<no text>"));
  return g_heldText;
}

void ScriptClipboardText(std::optional<std::string> textCp932) {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText = std::move(textCp932);
}

void ResetClipboard() {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText.reset();
}

}  // namespace plat
