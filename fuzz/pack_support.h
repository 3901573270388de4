// Shared by the pack fuzz targets: the fuzz input becomes the program file
// of embedded mode (pack at offset 0), so the index build reads it without a
// folder scan and without changing the working folder.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/program_paths.h"
#include "data/appended_block.h"
#include "data/packs.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/record.h"

namespace fuzz {

inline const std::string& PackFilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vantir-fuzz-" + std::to_string(getpid()) + ".vpf")).string();
  return path;
}

// Indexes bytes as the program file's appended pack; returns BuildPackIndex.
inline int IndexBytes(const uint8_t* data, size_t size) {
  {
    std::ofstream out(PackFilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResetBetweenRuns();
  std::snprintf(vt::g_programPath, sizeof vt::g_programPath, "%s", PackFilePath().c_str());
  vt::g_embeddedData = 1;
  vt::g_recordedSize = 0;
  vt::g_appendedPackOffset = 0;
  vt::g_projectPacked = 1;
  return vt::BuildPackIndex();
}

// Reads a located entry and frees what it got.
inline void ReadAndFree(vt::ResourceLocation* location, const char* name) {
  if (vt::ReadPackEntry(location, name) == 0) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < location->size; i += 4096) sink = sink + location->data[i];
    std::free(location->data);
    location->data = nullptr;
  }
}

}  // namespace fuzz
