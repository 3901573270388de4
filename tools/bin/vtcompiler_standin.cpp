// vtcompiler_standin: a stand-in for the outside script compiler, for tests
// of the compiler bridge. Started by the runtime (as its compiler program,
// with the argument "vt"), it hands over the files of a folder: it opens the
// control block, sets the result, the file count and the file block size,
// writes the working folder over the folder text, sets ready, waits for the
// acknowledge, writes the file records into the file block and exits.
//
// Environment:
//   VANTIR_STANDIN_FOLDER   the folder whose files are handed over (names
//                           relative to it, '\' between components)
//   VANTIR_STANDIN_WORKDIR  the working folder it reports (default: the
//                           folder above)
//   VANTIR_STANDIN_MODE     ok (default), crash (exits before ready), error
//                           (result 0), empty (no files, block size 0),
//                           overcount (claims five files more than it
//                           writes), overrecord (the last record runs past
//                           the block), hugeblock (block size -1),
//                           longfolder (a folder text without terminator),
//                           echo (reports the folder text the runtime wrote,
//                           result 1 only when the engine version is 494)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/byte_order.h"
#include "data/compiler_bridge.h"
#include "platform/files/shared_memory.h"
#include "platform/text/cp932.h"

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The records of every file under folder, in name order.
std::vector<uint8_t> BuildRecords(const std::string& folder, uint32_t* count) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!folder.empty()) {
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<uint8_t> records;
  for (const fs::path& file : files) {
    std::string name = plat::Utf8ToCp932(fs::relative(file, folder).generic_string());
    std::replace(name.begin(), name.end(), '/', '\\');
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PutLe32(&records, static_cast<uint32_t>(name.size() + 1));
    records.insert(records.end(), name.begin(), name.end());
    records.push_back(0);
    PutLe32(&records, static_cast<uint32_t>(data.size()));
    records.insert(records.end(), data.begin(), data.end());
  }
  *count = static_cast<uint32_t>(files.size());
  return records;
}

std::atomic_ref<uint32_t> Flag(uint8_t* control, size_t offset) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(control + offset));
}

}  // namespace

int main() {
  const std::string mode = Env("VANTIR_STANDIN_MODE", "ok");
  const std::string folder = Env("VANTIR_STANDIN_FOLDER", "");
  const std::string workdir = Env("VANTIR_STANDIN_WORKDIR", folder);
  if (mode == "crash") return 3;

  const plat::SharedMemoryHandle controlHandle = plat::OpenSharedMemory(vt::BRIDGE_CONTROL_NAME);
  auto* control = static_cast<uint8_t*>(plat::SharedMemoryData(controlHandle));
  if (control == nullptr || plat::SharedMemorySize(controlHandle) < vt::BRIDGE_CONTROL_SIZE) {
    std::fprintf(stderr, "vtcompiler_standin: no control block\n");
    return 2;
  }

  uint32_t count = 0;
  std::vector<uint8_t> records = mode == "empty" ? std::vector<uint8_t>{} : BuildRecords(folder, &count);
  uint32_t declaredCount = count;
  uint32_t blockSize = static_cast<uint32_t>(records.size());
  if (mode == "overcount") declaredCount = count + 5;
  if (mode == "overrecord" && blockSize > 0) blockSize = blockSize > 2 ? blockSize - 2 : 1;
  if (mode == "hugeblock") blockSize = 0xFFFFFFFFu;

  const uint32_t version = uint32_t{control[vt::BRIDGE_ENGINE_VERSION]} |
                           (uint32_t{control[vt::BRIDGE_ENGINE_VERSION + 1]} << 8) |
                           (uint32_t{control[vt::BRIDGE_ENGINE_VERSION + 2]} << 16) |
                           (uint32_t{control[vt::BRIDGE_ENGINE_VERSION + 3]} << 24);
  const bool failed = mode == "error" || (mode == "echo" && version != vt::BRIDGE_VERSION_VALUE);
  control[vt::BRIDGE_RESULT] = failed ? 0 : 1;
  vt::WriteLe32(control + vt::BRIDGE_FILE_COUNT, declaredCount);
  vt::WriteLe32(control + vt::BRIDGE_BLOCK_SIZE, blockSize);
  const size_t room = vt::BRIDGE_CONTROL_SIZE - vt::BRIDGE_FOLDER;
  if (mode == "echo") {
    // The folder text stays as the runtime wrote it.
  } else if (mode == "longfolder") {
    std::memset(control + vt::BRIDGE_FOLDER, 'a', room);
  } else {
    std::memset(control + vt::BRIDGE_FOLDER, 0, room);
    const std::string text = plat::Utf8ToCp932(workdir);
    std::memcpy(control + vt::BRIDGE_FOLDER, text.data(), std::min(text.size(), room - 1));
  }
  Flag(control, vt::BRIDGE_READY).store(1, std::memory_order_release);

  // The runtime acknowledges once the file block exists; give up after a
  // minute so that a test that went wrong leaves no process behind.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Flag(control, vt::BRIDGE_ACKNOWLEDGE).load(std::memory_order_acquire) != 1) {
    if (std::chrono::steady_clock::now() > deadline) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  const plat::SharedMemoryHandle blockHandle = plat::OpenSharedMemory(vt::BRIDGE_FILE_BLOCK_NAME);
  auto* block = static_cast<uint8_t*>(plat::SharedMemoryData(blockHandle));
  if (block == nullptr) {
    std::fprintf(stderr, "vtcompiler_standin: no file block\n");
    return 2;
  }
  const size_t fits = std::min(records.size(), plat::SharedMemorySize(blockHandle));
  if (fits > 0) std::memcpy(block, records.data(), fits);
  plat::CloseSharedMemory(blockHandle);
  plat::CloseSharedMemory(controlHandle);
  return 0;
}
