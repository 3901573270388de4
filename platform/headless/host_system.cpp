// The headless host system: the build number, processor count, system
// folder and file versions a test scripted; the usable processors are the
// process's affinity unless a test scripted them.
#include "platform/system/host_system.h"

#include <map>
#include <mutex>

#include "platform/core/record.h"
#include "platform/system/host_system_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
// g_mutex guards all the scripted host values below.
std::mutex g_mutex;
// This holds no value until ScriptOsBuild gives one, and it is cleared again by ResetHostSystem.
std::optional<int32_t> g_osBuild;
// The count is 4 at the start and after a reset.
int32_t g_processorCount = 4;
int32_t g_usableProcessors = 0;  // 0: the affinity
std::string g_systemFolder;
std::map<std::string, uint64_t> g_fileVersions;  // by path with ASCII case folded

std::optional<int32_t> ScriptedOsBuild() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_osBuild;
}

int32_t ScriptedProcessorCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_processorCount;
}

// A positive scripted count wins. Zero or a negative count falls back to the affinity, which is
// read after the lock is released.
int32_t ScriptedUsableProcessors() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_usableProcessors > 0) return g_usableProcessors;
  }
  return detail::AffinityProcessors();
}

std::string ScriptedSystemFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_systemFolder;
}

// Paths are looked up in their folded form, so a query matches a scripted path that differs only
// in ASCII case.
std::optional<uint64_t> ScriptedFileVersion(std::string_view pathCp932) {
  std::optional<uint64_t> version;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_fileVersions.find(FoldCp932Case(pathCp932));
    if (it != g_fileVersions.end()) version = it->second;
  }
  // Every query is recorded, found or not. The version number itself does not appear in the
  // record.
  Record("FileVersion", "path=" + Cp932ToUtf8(pathCp932) + (version ? " found" : " none"));
  return version;
}
}  // namespace

const detail::HostSystemBackend detail::HEADLESS_HOST_SYSTEM = {
    .osBuildNumber = ScriptedOsBuild,
    .processorCount = ScriptedProcessorCount,
    .usableProcessors = ScriptedUsableProcessors,
    .systemFolder = ScriptedSystemFolder,
    .fileVersion = ScriptedFileVersion,
};

void ScriptOsBuild(std::optional<int32_t> build) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_osBuild = build;
}

void ScriptProcessorCount(int32_t count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_processorCount = count;
}

void ScriptUsableProcessors(int32_t count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_usableProcessors = count;
}

void ScriptSystemFolder(std::string_view folderCp932) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_systemFolder = std::string(folderCp932);
}

// Passing nullopt removes the entry, so the path then reports no version.
void ScriptFileVersion(std::string_view pathCp932, std::optional<uint64_t> version) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (version) {
    g_fileVersions[FoldCp932Case(pathCp932)] = *version;
  } else {
    g_fileVersions.erase(FoldCp932Case(pathCp932));
  }
}

// This clears the build, folder and versions, sets the count back to 4 and returns usable
// processors to the affinity.
void ResetHostSystem() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_osBuild.reset();
  g_processorCount = 4;
  g_usableProcessors = 0;
  g_systemFolder.clear();
  g_fileVersions.clear();
}

}  // namespace plat
