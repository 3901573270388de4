// The error reporter: every failure a script or its data can cause is
// reported with a six-digit code and a quit flag, which is stored as the quit
// request. Texts are CP932.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// The compiled error texts of the project (filled by the project loader).
struct ErrorTextEntry {
  int32_t code;
  char* text;  // heap text, CP932
};
inline constexpr int ERROR_TEXT_TABLE_SIZE = 256;
extern ErrorTextEntry g_errorTextTable[ERROR_TEXT_TABLE_SIZE];
extern int32_t g_errorTextCount;

void ReportError(int32_t code, int8_t quitFlag);
void ReportScriptError(int32_t code, int8_t quitFlag);
void ReportErrorFormat(int32_t code, int8_t quitFlag, ...);
void ReportScriptErrorFormat(int32_t code, int8_t quitFlag, ...);

// Every report of the run, in order (for tests and the headless log).
struct ErrorReport {
  int32_t code = 0;
  int8_t quitFlag = 0;
  std::string message;  // the formatted text, CP932
};
const std::vector<ErrorReport>& ErrorReports();
void ResetErrorReporter();

}  // namespace vt
