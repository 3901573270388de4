/*
 * Keeps every report of the run in call order and turns each report's quit flag into the quit
 * request. All four reporting functions go through Store; ErrorReports exposes the list, and
 * ResetErrorReporter empties it and clears the request.
 */
#include "runtime/errors.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/globals.h"

namespace vt {

std::atomic<uint8_t> g_quitRequested{0};
std::atomic<uint8_t> g_running{1};
ErrorTextEntry g_errorTextTable[ERROR_TEXT_TABLE_SIZE] = {};
int32_t g_errorTextCount = 0;

namespace {
std::vector<ErrorReport> g_reports;

void Store(int32_t code, int8_t quitFlag, std::string message) {
  // The flag replaces the request instead of adding to it, so a later report with flag 0 withdraws
  // an earlier quit request.
  g_quitRequested.store(static_cast<uint8_t>(quitFlag), std::memory_order_relaxed);
  g_reports.push_back({code, quitFlag, std::move(message)});
}
}  // namespace

void ReportError(int32_t code, int8_t quitFlag) { Store(code, quitFlag, {}); }

void ReportScriptError(int32_t code, int8_t quitFlag) { Store(code, quitFlag, {}); }

void ReportErrorFormat(int32_t code, int8_t quitFlag, ...) { Store(code, quitFlag, {}); }

void ReportScriptErrorFormat(int32_t code, int8_t quitFlag, ...) { Store(code, quitFlag, {}); }

const std::vector<ErrorReport>& ErrorReports() { return g_reports; }

void ResetErrorReporter() {
  g_reports.clear();
  g_quitRequested.store(0, std::memory_order_relaxed);
}

}  // namespace vt
