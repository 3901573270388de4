// The headless back end's log of platform calls, in order, with arguments,
// so that tests can see what the engine asked of the platform. The real
// back end keeps no log: Record does nothing there, so platform code
// records a call without asking which back end runs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct RecordedCall {
  std::string what;    // the call, e.g. "MessageBox"
  std::string detail;  // its arguments as readable UTF-8 text
};

void Record(std::string_view what, std::string_view detail);

// Headless only: the log.
std::vector<RecordedCall> RecordedCalls();
size_t CountRecorded(std::string_view what);
void ClearRecorded();

}  // namespace plat
