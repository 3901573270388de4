// The headless back end's log of platform calls.
#include "platform/core/record.h"

#include <mutex>

#include "platform/core/record_backend.h"

namespace plat {
namespace {
// One mutex guards the log, so each record from any thread is appended as a whole entry.
std::mutex g_recordMutex;
std::vector<RecordedCall> g_recorded;

void Append(std::string_view what, std::string_view detail) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  g_recorded.push_back({std::string(what), std::string(detail)});
}
}  // namespace

const detail::RecordBackend detail::HEADLESS_RECORD = {
    .record = Append,
};

// This returns a copy, so a test can inspect it while calls keep being recorded.
std::vector<RecordedCall> RecordedCalls() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  return g_recorded;
}

// Only the call name is compared, exactly. The details are ignored.
size_t CountRecorded(std::string_view what) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  size_t n = 0;
  for (const auto& call : g_recorded) n += call.what == what ? 1 : 0;
  return n;
}

// This clears only the log. Scripted state in the other headless parts stays as it is.
void ClearRecorded() {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  g_recorded.clear();
}

}  // namespace plat
