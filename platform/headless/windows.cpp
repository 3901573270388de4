// The headless windows: nothing is made on a screen. Creation is recorded
// and fails while a test says so; the rest has nothing to do.
#include "platform/windows.h"

#include <mutex>

#include "platform/cp932.h"
#include "platform/record.h"
#include "platform/windows_backend.h"

namespace plat {
namespace {
std::mutex g_mutex;
bool g_failCreation = false;

bool RecordCreation(const WindowCreateParams& params, uint32_t* nativeId) {
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    fail = g_failCreation;
  }
  Record("CreateWindow", "class=" + Cp932ToUtf8(params.className) + " title=" + Cp932ToUtf8(params.title) +
                             " size=" + std::to_string(params.clientWidth) + "x" + std::to_string(params.clientHeight) +
                             (params.visible ? " visible" : " hidden") + (fail ? " failed" : ""));
  *nativeId = 0;
  return !fail;
}

void NoWindow(uint32_t) {}
void NoShow(uint32_t, bool) {}
// No screen: the scripted origin stands.
void ScriptedOrigin(uint32_t, int32_t*, int32_t*) {}
bool ScriptedIconic(uint32_t, bool scripted) { return scripted; }
}  // namespace

const detail::WindowsBackend detail::HEADLESS_WINDOWS = {
    .create = RecordCreation,
    .destroy = NoWindow,
    .show = NoShow,
    .clientOrigin = ScriptedOrigin,
    .raise = NoWindow,
    .iconic = ScriptedIconic,
};

void ScriptWindowCreationFailure(bool fail) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failCreation = fail;
}

}  // namespace plat
