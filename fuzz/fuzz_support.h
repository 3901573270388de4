// Shared by the fuzz targets: seed corpora written by our tools into the
// empty corpus folders named on the command line, and the reset of what the
// engine keeps from one run to the next.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "runtime/errors.h"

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

// What every run leaves behind whatever it parsed: the error reporter's
// list, its shown dialog and the quit flag, and the headless platform's
// records (each run's first report shows a recorded dialog). Kept, they
// would grow with every run until the fuzzer passes its memory limit.
inline void ResetBetweenRuns() {
  vt::ResetErrorReporter();
  plat::ResetHeadless();
}

}  // namespace fuzz
