// The headless clipboard: a text held by this process; every call is
// recorded.
#include "platform/desktop/clipboard.h"

#include <mutex>

#include "platform/core/record.h"
#include "platform/desktop/clipboard_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
// Holds one CP932 text in process memory behind this mutex; the backend's set and get calls record
// each use in UTF-8, while the test calls script or clear the text without recording.
std::mutex g_clipboardMutex;
// Empty means no text, which HeldText records as "<no text>".
std::optional<std::string> g_heldText;

bool HoldText(std::string_view textCp932) {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText = std::string(textCp932);
  Record("SetClipboardText", Cp932ToUtf8(textCp932));
  return true;
}

std::optional<std::string> HeldText() {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  Record("GetClipboardText", g_heldText ? Cp932ToUtf8(*g_heldText) : std::string("<no text>"));
  return g_heldText;
}
}  // namespace

const detail::ClipboardBackend detail::HEADLESS_CLIPBOARD = {
    .setText = HoldText,
    .getText = HeldText,
};

// A later getText returns this text unchanged; nullopt makes it find no text.
void ScriptClipboardText(std::optional<std::string> textCp932) {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText = std::move(textCp932);
}

void ResetClipboard() {
  std::lock_guard<std::mutex> lock(g_clipboardMutex);
  g_heldText.reset();
}

}  // namespace plat
