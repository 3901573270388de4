// The headless process services: the program path and special folders a
// test scripted, else the system's; starting a program is recorded and
// done only when VANTIR_HEADLESS_LAUNCH=1 asks for it.
#include "platform/system/process.h"

#include <cstdlib>
#include <mutex>

#include "platform/core/record.h"
#include "platform/system/process_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
std::mutex g_processMutex;
std::string g_scriptedExecutable;  // UTF-8
std::string g_scriptedFolders[2];  // CP932

std::string ScriptedExecutableHostPath() {
  {
    std::lock_guard<std::mutex> lock(g_processMutex);
    if (!g_scriptedExecutable.empty()) return g_scriptedExecutable;
  }
  return detail::SystemExecutableHostPath();
}

std::string ScriptedSpecialFolder(SpecialFolder folder) {
  {
    std::lock_guard<std::mutex> lock(g_processMutex);
    const std::string& scripted = g_scriptedFolders[folder == SpecialFolder::APP_DATA ? 0 : 1];
    if (!scripted.empty()) return scripted;
  }
  return detail::SystemSpecialFolder(folder);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += ' ';
    out += Cp932ToUtf8(a);
  }
  return out;
}

bool RecordLaunch(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                  int* exitCode) {
  Record("LaunchProgram",
         "program=" + Cp932ToUtf8(programCp932) + " arguments=" + Joined(argumentsCp932) + (wait ? " wait" : ""));
  // VANTIR_HEADLESS_LAUNCH=1 lets a headless program start programs for
  // real, so that tests of whole runs see a relaunch happen.
  const char* launch = std::getenv("VANTIR_HEADLESS_LAUNCH");
  if (launch == nullptr || std::string_view(launch) != "1") return true;
  return detail::LaunchOnSystem(programCp932, argumentsCp932, wait, exitCode);
}
}  // namespace

const detail::ProcessBackend detail::HEADLESS_PROCESS = {
    .executableHostPath = ScriptedExecutableHostPath,
    .specialFolder = ScriptedSpecialFolder,
    .launch = RecordLaunch,
};

void ScriptExecutableHostPath(std::string_view hostUtf8) {
  std::lock_guard<std::mutex> lock(g_processMutex);
  g_scriptedExecutable = std::string(hostUtf8);
}

void ScriptSpecialFolder(SpecialFolder folder, std::string_view pathCp932) {
  std::lock_guard<std::mutex> lock(g_processMutex);
  g_scriptedFolders[folder == SpecialFolder::APP_DATA ? 0 : 1] = std::string(pathCp932);
}

void ResetProcess() {
  std::lock_guard<std::mutex> lock(g_processMutex);
  g_scriptedExecutable.clear();
  g_scriptedFolders[0].clear();
  g_scriptedFolders[1].clear();
}

}  // namespace plat
