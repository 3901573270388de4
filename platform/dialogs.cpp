/*
 * Shows a message box: caption and text are converted from CP932 to UTF-8 and a native SDL box is
 * tried unless headless; when no box is shown there, the answer is the next scripted one, else the
 * flags' default button, and the box is written to standard error and recorded.
 */
#include "platform/dialogs.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/record.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {
std::mutex g_answerMutex;
std::deque<int> g_answers;

int DefaultAnswer(uint32_t flags) {
  // The low four bits pick the button set: MB_YESNOCANCEL | MB_DEFBUTTON2 (0x103) gives set 3 and
  // answers IDNO; any set not listed here answers IDOK.
  const uint32_t set = flags & 0xF;
  const bool second = (flags & MB_DEFBUTTON2) != 0;
  switch (set) {
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return second ? IDNO : IDYES;
    default:
      return IDOK;
  }
}
}  // namespace

int MessageBox(WindowHandle owner, std::string_view textCp932, std::string_view captionCp932, uint32_t flags) {
  const std::string caption = Cp932ToUtf8(captionCp932);
  const std::string text = Cp932ToUtf8(textCp932);
  if (!IsHeadless()) {
#ifdef VANTIR_HAVE_SDL
    int answer = 0;
    if (sdl::ShowMessageBox(caption, text, flags, &answer)) return answer;
#endif
  }
  int answer = DefaultAnswer(flags);
  {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    // Scripted answers are used once each, oldest first, under the mutex that
    // ScriptMessageBoxAnswer and ResetDialogs also take.
    if (!g_answers.empty()) {
      answer = g_answers.front();
      g_answers.pop_front();
    }
  }
  std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  Record("MessageBox", "owner=" + std::to_string(owner) + " flags=" + std::to_string(flags) + " caption=" + caption +
                           " text=" + text + " answer=" + std::to_string(answer));
  return answer;
}

void ScriptMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.push_back(answer);
}

void ResetDialogs() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.clear();
}

}  // namespace plat
