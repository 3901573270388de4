#include "common/errors.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/byte_order.h"
#include "common/globals.h"
#include "common/sjis.h"
#include "common/error_dialog.h"
#include "script/script_list.h"
#include "script/script_runtime.h"

namespace vt {

ErrorTextEntry g_errorTextTable[ERROR_TEXT_TABLE_SIZE] = {};
int32_t g_errorTextCount = 0;

char g_errorText[ERROR_BUFFER_SIZE] = {};
char g_errorMessage[ERROR_BUFFER_SIZE] = {};
const char* g_errorFile = nullptr;
int32_t g_errorLine = 1;
std::atomic<uint8_t> g_errorDialogShown{0};
const char* g_errorDialogTitle = ERROR_DIALOG_TITLE;

namespace {

// Texts the engine knows itself; they win over the compiled ones.
struct BuiltInText {
  int32_t code;
  const char* utf8;
};

// Our notice for the libraries the engine carries.
constexpr const char* LICENSE_NOTICE =
    "This program uses the following libraries.\n\n"
    "[Ogg Vorbis]\nCopyright (C) 2002-2020 Xiph.Org Foundation.\n"
    "Used under its BSD-style licence: copies keep the copyright notice\nand the licence conditions.\n\n"
    "[libpng]\nCopyright (C) 1995-2024 the PNG Reference Library Authors.\n"
    "Used under the PNG Reference Library License; supplied as is,\nwithout warranty of any kind.\n\n"
    "[zlib]\nCopyright (C) 1995-2024 Jean-loup Gailly and Mark Adler.\n"
    "Used under the zlib license; supplied as is, without warranty.\nThe notice stays with every source copy.";

constexpr BuiltInText BUILT_IN_TEXTS[] = {
    {ERROR_LICENSE_NOTICE, LICENSE_NOTICE},
    {ERROR_OUT_OF_MEMORY, "メモリ不足です。"},
    {ERROR_FILE_UNREADABLE, "[%s]ファイルを\n読み込めませんでした。"},
    {ERROR_FILE_NO_MEMORY, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
    {ERROR_FILE_NOT_FOUND, "[%s]ファイルが\n存在しません。"},
    {ERROR_PACK_ENTRY_DAMAGED, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
    {ERROR_TOO_MANY_FOLDERS, "フォルダの数が多すぎます。"},
    {ERROR_FOLDERS_TOO_DEEP, "フォルダの階層が深すぎます。"},
    {ERROR_PACK_VERSION, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
    {ERROR_TOO_MANY_PACKS, "パックファイルを同時に扱えるのは %d 個までです。"},
    {ERROR_TOO_MANY_PACK_ENTRIES, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
    {ERROR_PACK_ENTRY_DUPLICATE, "パックファイル内のファイル\n[%s]が\n重複しています。"},
    {ERROR_INFLATE_NO_MEMORY, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {ERROR_INFLATE_BUFFER, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
    {ERROR_PACK_OPEN, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
    {ERROR_FONT_NOT_CREATED, "フォント[%s]を作成できませんでした。\n\n%s"},
};

constexpr const char* DEFAULT_TEXT =
    "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。";
// Filled with the script file's name and the line (our own constant format).
constexpr const char* LOCATION_PREFIX = "[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n";

std::mutex g_reportMutex;
std::vector<ErrorReport> g_reports;
// Bytes at the start of g_errorText that are the filled location prefix:
// copied into the message as they stand, so a '%' in a file name is text.
size_t g_errorHeadLength = 0;

// The source line of an instruction of the task's current file; 0 when the
// index is outside the file (the task may have moved to another file).
int32_t LineOfInstruction(const TaskContext& task, int32_t index) {
  if (task.lineTable == nullptr || index < 0 || index >= task.instructionCount) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(task.lineTable) + static_cast<size_t>(index) * 4;
  return static_cast<int32_t>(ReadLe32(b));
}

// Appends text to g_errorText from position at, cut at a whole character.
size_t AppendText(size_t at, const char* text) {
  const size_t room = ERROR_BUFFER_SIZE - 1 - at;
  const size_t n = CutAtCharacter(text, std::strlen(text), room);
  std::memcpy(g_errorText + at, text, n);
  g_errorText[at + n] = '\0';
  return at + n;
}

void StoreQuitFlag(int8_t quitFlag) {
  // A report sets the flag to its own quit flag, but never takes back an end
  // that was already requested.
  // (An end requested meanwhile by another thread sets the end flag before
  // the quit flag, so the check after the store sees it.)
  g_quitRequested.store(static_cast<uint8_t>(quitFlag));
  if (g_endRequested.load() != 0) g_quitRequested.store(1);
}

void Report(int32_t code, int8_t quitFlag, bool withLocation, const ErrorArg* args, size_t argCount) {
  char message[ERROR_BUFFER_SIZE];
  const char* file = nullptr;
  int32_t line = 1;
  {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (withLocation) {
      FormatErrorWithLocation(code, quitFlag);
    } else {
      FormatError(code, quitFlag);
    }
    const std::string_view text(g_errorText);
    FormatErrorText(g_errorMessage, sizeof g_errorMessage, text.substr(0, g_errorHeadLength),
                    text.substr(g_errorHeadLength), args, argCount);
    std::memcpy(message, g_errorMessage, sizeof message);
    file = g_errorFile;
    line = g_errorLine;
    if (g_reports.size() < MAX_LOGGED_REPORTS)
      g_reports.push_back({code, quitFlag, g_errorMessage, file != nullptr ? file : "", line});
  }
  // Shown outside the lock: the dialog is modal, and another thread's report
  // must still be able to store its quit request meanwhile.
  ShowErrorDialogAt(message, file, line);
}

}  // namespace

const char* LookupErrorText(int32_t code) {
  const char* candidate = nullptr;
  const int32_t count =
      g_errorTextCount < 0 ? 0 : (g_errorTextCount > ERROR_TEXT_TABLE_SIZE ? ERROR_TEXT_TABLE_SIZE : g_errorTextCount);
  for (int32_t k = 0; k < count; ++k) {
    if (g_errorTextTable[k].code == code) {
      candidate = g_errorTextTable[k].text;
      break;
    }
  }
  for (const auto& b : BUILT_IN_TEXTS)
    if (b.code == code) return SysText(b.utf8);
  return candidate != nullptr ? candidate : SysText(DEFAULT_TEXT);
}

const char* FormatErrorWithLocation(int32_t code, int8_t quitFlag) {
  g_errorFile = nullptr;
  g_errorLine = 1;
  g_errorHeadLength = 0;
  const char* text = LookupErrorText(code);
  size_t len = 0;
  if (g_scriptFileList.names != nullptr && g_currentTask != nullptr) {
    const char* name = ScriptFileName(g_currentTask->scriptFile);
    if (name != nullptr) {
      const int32_t line = LineOfInstruction(*g_currentTask, g_currentInstruction);
      const int n = std::snprintf(g_errorText, ERROR_BUFFER_SIZE, SysText(LOCATION_PREFIX), name, line);
      len = n < 0 ? 0 : CutAtCharacter(g_errorText, static_cast<size_t>(n), ERROR_BUFFER_SIZE - 1);
      g_errorText[len] = '\0';
      g_errorHeadLength = len;
      g_errorFile = name;
      g_errorLine = line;
    }
  }
  AppendText(len, text);
  StoreQuitFlag(quitFlag);
  return g_errorText;
}

const char* FormatError(int32_t code, int8_t quitFlag) {
  g_errorFile = nullptr;
  g_errorLine = 1;
  g_errorHeadLength = 0;
  AppendText(0, LookupErrorText(code));
  StoreQuitFlag(quitFlag);
  return g_errorText;
}

void ReportError(int32_t code, int8_t quitFlag) { Report(code, quitFlag, false, nullptr, 0); }

void ReportScriptError(int32_t code, int8_t quitFlag) { Report(code, quitFlag, true, nullptr, 0); }

void ReportErrorArgs(int32_t code, int8_t quitFlag, bool withLocation, const ErrorArg* args, size_t argCount) {
  Report(code, quitFlag, withLocation, args, argCount);
}

const std::vector<ErrorReport>& ErrorReports() { return g_reports; }

void ResetErrorReporter() {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  g_reports.clear();
  g_errorText[0] = '\0';
  g_errorMessage[0] = '\0';
  g_errorFile = nullptr;
  g_errorLine = 1;
  g_errorHeadLength = 0;
  g_errorDialogShown.store(0);
  g_errorDialogTitle = ERROR_DIALOG_TITLE;
  g_quitRequested.store(0, std::memory_order_relaxed);
}

}  // namespace vt
