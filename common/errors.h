// The error reporter: every failure a script or its data can cause is
// reported with a six-digit code and a quit flag. The code selects a text
// (built in, else from the compiled error texts, else a default text); the
// script variants put the current script file and line in front of it; the
// format variants fill the text with the caller's arguments. Every report
// stores its quit flag as the quit request; only the first report of a run
// shows the error dialog. Texts are CP932.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/error_format.h"

namespace vt {

// The compiled error texts of the project (filled by the project loader).
struct ErrorTextEntry {
  int32_t code;
  char* text;  // heap text, CP932
};
inline constexpr int ERROR_TEXT_TABLE_SIZE = 256;
extern ErrorTextEntry g_errorTextTable[ERROR_TEXT_TABLE_SIZE];
extern int32_t g_errorTextCount;

inline constexpr size_t ERROR_BUFFER_SIZE = 1024;
extern char g_errorText[ERROR_BUFFER_SIZE];      // the looked-up text, with its location prefix
extern char g_errorMessage[ERROR_BUFFER_SIZE];   // the formatted message
extern const char* g_errorFile;                  // script file of the last report; null when none
extern int32_t g_errorLine;                      // its line; 1 when none
extern std::atomic<uint8_t> g_errorDialogShown;  // set by the first dialog, never cleared
extern const char* g_errorDialogTitle;           // CP932
inline constexpr const char* ERROR_DIALOG_TITLE = "VANTIR Debug Info.";
inline constexpr const char* LICENSE_DIALOG_TITLE = "License Information";

// The text of an error code.
const char* LookupErrorText(int32_t code);
// The text of the code into g_errorText, with the location prefix when a
// task is running (sets g_errorFile and g_errorLine), and the quit flag
// stored as the quit request (0 clears it). Return g_errorText.
const char* FormatErrorWithLocation(int32_t code, int8_t quitFlag);
const char* FormatError(int32_t code, int8_t quitFlag);

// The reporters. The no-argument ones show their text as it stands ("%%"
// gives "%"); the format ones fill it with integers, decimals and texts.
void ReportError(int32_t code, int8_t quitFlag);
void ReportScriptError(int32_t code, int8_t quitFlag);
void ReportErrorArgs(int32_t code, int8_t quitFlag, bool withLocation, const ErrorArg* args, size_t argCount);

template <class... Args>
void ReportErrorFormat(int32_t code, int8_t quitFlag, const Args&... args) {
  const ErrorArg list[sizeof...(Args) + 1] = {MakeErrorArg(args)..., ErrorArg{}};
  ReportErrorArgs(code, quitFlag, false, list, sizeof...(Args));
}

template <class... Args>
void ReportScriptErrorFormat(int32_t code, int8_t quitFlag, const Args&... args) {
  const ErrorArg list[sizeof...(Args) + 1] = {MakeErrorArg(args)..., ErrorArg{}};
  ReportErrorArgs(code, quitFlag, true, list, sizeof...(Args));
}

// Every report of the run, in order (for tests and the headless log); the
// first MAX_LOGGED_REPORTS are kept.
struct ErrorReport {
  int32_t code = 0;
  int8_t quitFlag = 0;
  std::string message;  // the formatted text, CP932
  std::string file;     // the script file of the location, empty when none
  int32_t line = 1;
};
inline constexpr size_t MAX_LOGGED_REPORTS = 1024;
const std::vector<ErrorReport>& ErrorReports();

// Back to start-up state: no report, no dialog shown, the debug title, no
// quit request. The compiled error texts belong to the project loader.
void ResetErrorReporter();

}  // namespace vt
