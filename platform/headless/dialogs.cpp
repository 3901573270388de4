// The headless dialogs never block: a box writes its caption and text to
// standard error, is recorded and answers with the scripted answer, else
// with its default button (the input box with its initial text).
#include "platform/desktop/dialogs.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/core/record.h"
#include "platform/desktop/dialogs_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
// One lock covers both answer queues, so a script call and a dialog that takes an answer never
// touch a deque at the same moment.
std::mutex g_answerMutex;
// Scripted message-box answers are taken from the front, one for each box. While the queue is
// empty, each box answers with its default button.
std::deque<int> g_answers;
// Scripted input-box answers: a text, or nullopt for a failed dialog.
std::deque<std::optional<std::string>> g_inputAnswers;

// The low four bits of flags pick the button set and bits 0xF00 pick the default button. For
// MB_YESNOCANCEL, MB_DEFBUTTON3 gives IDCANCEL, MB_DEFBUTTON2 gives IDNO and anything else gives
// IDYES. Any set not listed here answers IDOK.
int DefaultAnswer(uint32_t flags) {
  const uint32_t set = flags & 0xF;
  const uint32_t button = flags & 0xF00;
  const bool second = button == MB_DEFBUTTON2;
  switch (set) {
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    case MB_YESNO:
      return second ? IDNO : IDYES;
    case MB_YESNOCANCEL:
      return button == MB_DEFBUTTON3 ? IDCANCEL : second ? IDNO : IDYES;
    default:
      return IDOK;
  }
}

int ScriptedMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) {
  // The default is worked out first, so a queued answer simply replaces it.
  int answer = DefaultAnswer(flags);
  {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    if (!g_answers.empty()) {
      answer = g_answers.front();
      g_answers.pop_front();
    }
  }
  std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  // The record carries the answer that is actually returned, so a test can tell a scripted answer
  // from a default one.
  Record("MessageBox", "owner=" + std::to_string(owner) + " flags=" + std::to_string(flags) + " caption=" + caption +
                           " text=" + text + " answer=" + std::to_string(answer));
  return answer;
}

bool ScriptedInputBox(WindowHandle owner, const std::string& caption, const std::string& label,
                      std::string_view initialCp932, int32_t limitBytes, std::string* out) {
  // The answer starts as the initial text. With nothing queued, an unscripted box succeeds and
  // returns its initial text unchanged.
  std::optional<std::string> answer = std::string(initialCp932);
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    if (!g_inputAnswers.empty()) {
      answer = g_inputAnswers.front();
      g_inputAnswers.pop_front();
      scripted = true;
    }
  }
  // What was typed obeys the limit; the initial text stands as it is.
  if (answer && scripted && limitBytes > 0) *answer = std::string(CutCp932(*answer, static_cast<size_t>(limitBytes)));
  // Every answer, whether scripted or initial, is then passed through CutCp932 with a bound of
  // INPUT_BOX_TEXT_SIZE - 1.
  if (answer) *answer = std::string(CutCp932(*answer, INPUT_BOX_TEXT_SIZE - 1));
  std::fprintf(stderr, "[input box] %s\n%s\n", caption.c_str(), label.c_str());
  std::fflush(stderr);
  Record("InputBox", "owner=" + std::to_string(owner) + " caption=" + caption + " label=" + label +
                         " initial=" + Cp932ToUtf8(initialCp932) + " limit=" + std::to_string(limitBytes) +
                         (answer ? " answer=" + Cp932ToUtf8(*answer) : std::string(" failed")));
  // A queued nullopt from ScriptInputBoxFailure returns false and leaves *out as it was.
  if (!answer) return false;
  *out = *answer;
  return true;
}
}  // namespace

const detail::DialogsBackend detail::HEADLESS_DIALOGS = {
    .messageBox = ScriptedMessageBox,
    .inputBox = ScriptedInputBox,
};

void ScriptMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.push_back(answer);
}

void ScriptInputBoxAnswer(std::string_view textCp932) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  // The text is stored as given, in CP932. It passes through the byte bounds only when a box
  // consumes it.
  g_inputAnswers.emplace_back(std::string(textCp932));
}

// Failures and texts share one queue and are used in order. A failure followed by
// ScriptInputBoxAnswer("a") makes the first box fail and gives "a" to the second.
void ScriptInputBoxFailure() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_inputAnswers.emplace_back(std::nullopt);
}

// Both queues are cleared under a single lock. The record log is not touched.
void ResetDialogs() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.clear();
  g_inputAnswers.clear();
}

}  // namespace plat
