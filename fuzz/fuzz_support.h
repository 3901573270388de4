// Shared by the fuzz targets: seed corpora written by our tools into the
// empty corpus folders named on the command line, and the reset of what the
// engine keeps from one run to the next.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/engine_reset.h"

namespace fuzz {

inline void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// True when folder is an empty folder (seeds are written only there).
inline bool EmptyFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error);
}

// Runs writeSeeds for each command-line argument that is not an option and
// names an empty folder.
inline void WriteSeedsIntoEmptyCorpora(int argc, char** argv, void (*writeSeeds)(const std::string& folder)) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-' && EmptyFolder(argv[i])) writeSeeds(argv[i]);
}

// Every run starts from the engine's reset: what a run leaves behind (the
// error reporter's list and its shown dialog, the headless platform's
// records, loaded files) would otherwise grow with every run until the
// fuzzer passes its memory limit, and a run could depend on the one before.
inline void ResetBetweenRuns() { vt::ResetEngine(); }

}  // namespace fuzz
