// Facts about the host system the engine runs on: the Windows build number the
// engine's version table knows, the processor count, and the version
// resources of files in the system folder. Linux has no Windows build, no
// system folder and no version resources: the real back end says so, and
// the headless back end answers what a test scripted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The Windows build number, or none when the system is not Windows (the
// real back end on Linux) or the version cannot be read.
std::optional<int32_t> OsBuildNumber();

// Processors available to the process (at least 1).
int32_t ProcessorCount();

// Processors the process may run on, at least 1: fewer than
// ProcessorCount when it is bound to some of them (taskset, a cpuset).
int32_t UsableProcessors();

// The system folder (CP932, drive form), empty when there is none.
std::string SystemFolder();

// A file's version resource as major, minor, build and revision in 16 bits
// each (major highest); none when the file has no version resource.
std::optional<uint64_t> FileVersion(std::string_view pathCp932);

// Headless only.
void ScriptOsBuild(std::optional<int32_t> build);  // default: none
void ScriptProcessorCount(int32_t count);          // default: 4
void ScriptUsableProcessors(int32_t count);        // default (0): the process's affinity
void ScriptSystemFolder(std::string_view folderCp932);
void ScriptFileVersion(std::string_view pathCp932, std::optional<uint64_t> version);

void ResetHostSystem();

}  // namespace plat
