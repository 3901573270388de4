#include "data/compiler_bridge.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "data/resources.h"
#include "platform/files/files.h"
#include "platform/files/shared_memory.h"
#include "platform/system/process.h"
#include "platform/system/programs.h"

namespace vt {

namespace {

static_assert(std::endian::native == std::endian::little, "the control block's flags are shared as native words");

constexpr uint32_t POLL_MS = 10;

// The two flag words are written by one process and polled by the other.
uint32_t LoadFlag(uint8_t* control, size_t offset) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(control + offset)).load(std::memory_order_acquire);
}

void StoreFlag(uint8_t* control, size_t offset, uint32_t value) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(control + offset)).store(value, std::memory_order_release);
}

// Length of a text that may lack its terminator within limit bytes.
size_t BoundedLength(const char* text, size_t limit) {
  const void* end = std::memchr(text, '\0', limit);
  return end == nullptr ? limit : static_cast<size_t>(static_cast<const char*>(end) - text);
}

void ShowCommunicationFailure() {
  ShowMessageBox(nullptr, "%s", SysText("VANTIRコンパイラとデータ通信が出来ませんでした。"));
}

// The mappings and the compiler process of one run, released together.
struct BridgeSession {
  plat::SharedMemoryHandle control = 0;
  plat::SharedMemoryHandle fileBlock = 0;
  plat::ProcessHandle compiler = 0;

  ~BridgeSession() {
    plat::CloseSharedMemory(fileBlock);
    plat::CloseSharedMemory(control);
    plat::CloseProcess(compiler);
  }
};

}  // namespace

bool BuildHandoverTable(std::unique_ptr<uint8_t[]> block, size_t size, int32_t count) {
  if (count < 0) return false;
  // Each record takes at least 9 bytes (two lengths and a name of one byte).
  if (static_cast<uint64_t>(count) > size / 9) return false;
  std::vector<HandoverFile> entries;
  entries.reserve(static_cast<size_t>(count));
  const uint8_t* base = block.get();
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (size - at < 4) return false;
    const uint32_t nameLength = ReadLe32(base + at);
    at += 4;
    if (nameLength == 0 || nameLength > size - at) return false;
    const char* name = reinterpret_cast<const char*>(base + at);
    if (std::memchr(name, '\0', nameLength) == nullptr) return false;
    at += nameLength;
    if (size - at < 4) return false;
    const uint32_t dataSize = ReadLe32(base + at);
    at += 4;
    if (dataSize > size - at) return false;
    entries.push_back({name, dataSize, base + at});
    at += dataSize;
  }
  AdoptHandoverBlock(std::move(block), std::move(entries));
  return true;
}

bool CompilerPresent() {
  const plat::PathInfo program = plat::StatPath(COMPILER_PROGRAM);
  return program.exists && !program.isFolder;
}

int32_t RunCompilerBridge(void (*initEngineOnce)()) {
  // Without the compiler there is nothing to develop with: the licence
  // notice stands in for it.
  if (!CompilerPresent()) {
    g_errorDialogTitle = LICENSE_DIALOG_TITLE;
    ReportError(ERROR_LICENSE_NOTICE, 1);
    return -1;
  }

  BridgeSession session;
  session.control = plat::CreateSharedMemory(BRIDGE_CONTROL_NAME, BRIDGE_CONTROL_SIZE);
  auto* control = static_cast<uint8_t*>(plat::SharedMemoryData(session.control));
  if (control == nullptr) {
    ShowCommunicationFailure();
    return -1;
  }
  std::memset(control, 0, BRIDGE_CONTROL_SIZE);
  WriteLe32(control + BRIDGE_ENGINE_VERSION, BRIDGE_VERSION_VALUE);
  const size_t folderRoom = BRIDGE_CONTROL_SIZE - BRIDGE_FOLDER;
  const size_t programFolderLength = BoundedLength(g_programFolder, std::min(sizeof g_programFolder, folderRoom) - 1);
  std::memcpy(control + BRIDGE_FOLDER, g_programFolder, programFolderLength);

  session.compiler = plat::StartProcess(COMPILER_COMMAND_LINE);
  if (session.compiler == 0) {
    plat::CloseSharedMemory(session.control);
    session.control = 0;
    ShowMessageBox(nullptr, "%s", SysText("VANTIRコンパイラを起動できませんでした。"));
    return 1;
  }

  // The engine gets ready while the compiler works.
  plat::WaitForProcess(session.compiler, POLL_MS);
  if (initEngineOnce != nullptr) initEngineOnce();

  for (;;) {
    if (plat::WaitForProcess(session.compiler, POLL_MS)) return 1;  // ended before it was ready
    if (LoadFlag(control, BRIDGE_READY) == 1) break;
  }

  const auto count = static_cast<int32_t>(ReadLe32(control + BRIDGE_FILE_COUNT));
  auto blockSize = static_cast<int32_t>(ReadLe32(control + BRIDGE_BLOCK_SIZE));
  if (blockSize == 0) blockSize = 16;
  if (blockSize > 0 && blockSize <= BRIDGE_MAX_BLOCK_SIZE)
    session.fileBlock = plat::CreateSharedMemory(BRIDGE_FILE_BLOCK_NAME, static_cast<size_t>(blockSize));
  auto* fileBlock = static_cast<uint8_t*>(plat::SharedMemoryData(session.fileBlock));
  if (fileBlock == nullptr) {
    // The compiler waits for an acknowledge that will not come.
    plat::EndProcess(session.compiler);
    ShowCommunicationFailure();
    return -1;
  }
  std::memset(fileBlock, 0, static_cast<size_t>(blockSize));
  StoreFlag(control, BRIDGE_ACKNOWLEDGE, 1);

  // The compiler writes the records and ends; there is no time limit.
  while (!plat::WaitForProcess(session.compiler, POLL_MS)) {
  }

  if (control[BRIDGE_RESULT] != 1) return 1;  // a failed compilation

  // The folder text must end inside the control block and fit the folder.
  const char* folder = reinterpret_cast<const char*>(control + BRIDGE_FOLDER);
  const size_t folderLength = BoundedLength(folder, folderRoom);
  if (folderLength >= folderRoom || folderLength >= sizeof g_workingFolder) {
    ShowCommunicationFailure();
    return -1;
  }

  if (count != 0) {
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(blockSize)]);
    if (copy == nullptr) {
      ShowCommunicationFailure();
      return -1;
    }
    std::memcpy(copy.get(), fileBlock, static_cast<size_t>(blockSize));
    if (!BuildHandoverTable(std::move(copy), static_cast<size_t>(blockSize), count)) {
      ShowCommunicationFailure();
      return -1;
    }
  }

  std::memcpy(g_workingFolder, folder, folderLength);
  g_workingFolder[folderLength] = '\0';
  if (!plat::SetCurrentFolder(g_workingFolder)) {
    ShowCommunicationFailure();
    return -1;
  }
  return 0;
}

void ResetCompilerBridge() { g_workingFolder[0] = '\0'; }

}  // namespace vt
