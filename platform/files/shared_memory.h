// Named shared memory between processes (the compiler hand-over). A mapping
// is made by one process and opened by name by another. Names are plain
// words; when the environment variable VANTIR_SHM_NAMESPACE is set, its
// value is appended to every name (".value"), so that test programs running
// at the same time do not meet; child processes inherit it. Both back ends
// map for real; the headless one records every call and can be told to fail.
#pragma once
#include <cstddef>
#include <string_view>

namespace plat {

using SharedMemoryHandle = int;  // 0: none

// Creates the named mapping with size bytes, filled with zeros, and maps it
// for reading and writing. A mapping of the same name left behind by an
// earlier process is replaced. 0 when it cannot be made.
SharedMemoryHandle CreateSharedMemory(std::string_view name, size_t size);
// Maps an existing named mapping (its whole size) for reading and writing;
// 0 when there is none.
SharedMemoryHandle OpenSharedMemory(std::string_view name);
void* SharedMemoryData(SharedMemoryHandle handle);  // null for a bad handle
size_t SharedMemorySize(SharedMemoryHandle handle);
// Unmaps; the process that created the mapping also removes its name. A
// stale or unknown handle is ignored.
void CloseSharedMemory(SharedMemoryHandle handle);
// Whether a mapping of that name exists (for tests: nothing left behind).
bool SharedMemoryExists(std::string_view name);

// Headless only: the next count creations fail.
void ScriptSharedMemoryFailures(int count);

// Closes every mapping still open and forgets scripted failures.
void ResetSharedMemory();

}  // namespace plat
