/*
 * Answers questions about the host system. Outside headless runs every answer is empty, except the
 * processor count, which comes from sysconf. In headless runs every answer is a value a test
 * scripted earlier with the Script functions. All of these values sit under one mutex, so
 * scripting and reading may happen on different threads. File versions are looked up by the
 * case-folded CP932 path, and each lookup is recorded as found or none.
 */
#include "platform/host_system.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/record.h"

namespace plat {
namespace {
std::mutex g_mutex;
std::optional<int32_t> g_osBuild;
int32_t g_processorCount = 4;
std::string g_systemFolder;
std::map<std::string, uint64_t> g_fileVersions;  // by path with ASCII case folded
}  // namespace

std::optional<int32_t> OsBuildNumber() {
  if (!IsHeadless()) return std::nullopt;
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_osBuild;
}

int32_t ProcessorCount() {
  if (!IsHeadless()) {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on error, so any count below 1 becomes 1, and a count too large for int32
    // is clamped to INT32_MAX.
    return n < 1 ? 1 : static_cast<int32_t>(std::min<long>(n, INT32_MAX));
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_processorCount;
}

std::string SystemFolder() {
  if (!IsHeadless()) return {};
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_systemFolder;
}

std::optional<uint64_t> FileVersion(std::string_view pathCp932) {
  if (!IsHeadless()) return std::nullopt;
  std::optional<uint64_t> version;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Both the script and the lookup fold the path the same way, so "C:\A.DLL" finds a version
    // scripted for "c:\a.dll".
    const auto it = g_fileVersions.find(FoldCp932Case(pathCp932));
    if (it != g_fileVersions.end()) version = it->second;
  }
  // The lookup is recorded after the lock is released, and it names only whether a version was
  // found, not the version itself.
  Record("FileVersion", "path=" + Cp932ToUtf8(pathCp932) + (version ? " found" : " none"));
  return version;
}

void ScriptOsBuild(std::optional<int32_t> build) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_osBuild = build;
}

void ScriptProcessorCount(int32_t count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_processorCount = count;
}

void ScriptSystemFolder(std::string_view folderCp932) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_systemFolder = std::string(folderCp932);
}

void ScriptFileVersion(std::string_view pathCp932, std::optional<uint64_t> version) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Scripting nullopt removes the entry, so FileVersion answers none for that path again.
  if (version) {
    g_fileVersions[FoldCp932Case(pathCp932)] = *version;
  } else {
    g_fileVersions.erase(FoldCp932Case(pathCp932));
  }
}

void ResetHostSystem() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_osBuild.reset();
  // 4 is also the count the program starts with, so a reset leaves the same state as a fresh
  // start.
  g_processorCount = 4;
  g_systemFolder.clear();
  g_fileVersions.clear();
}

}  // namespace plat
