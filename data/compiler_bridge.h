// The compiler bridge of a development start: the runtime starts the outside
// script compiler, which compiles the game's sources and hands the compiled
// files back through two named shared-memory mappings. The files land in the
// hand-over table (the locator's second source) and the working folder
// becomes the folder the compiler reports.
//
// Control block, 512 bytes, little-endian:
//   0 ready (compiler, 1 when the files are ready)   4 acknowledge (runtime)
//   12 result byte (1 success)   16 file count   20 file block size (0: 16)
//   128 engine version 494 (runtime)
//   132 folder text: the program folder (runtime), replaced by the compiler
//       with the project's working folder; NUL-terminated.
// File block: per file [u32 name length L][L bytes of name, NUL within]
//   [u32 data size S][S bytes of data].
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/program_paths.h"  // g_programFolder, g_workingFolder

namespace vt {

inline constexpr const char* BRIDGE_CONTROL_NAME = "VANTIRCompilerFileMapObject";
inline constexpr const char* BRIDGE_FILE_BLOCK_NAME = "VANTIRCompilerFileMapObject2";
inline constexpr size_t BRIDGE_CONTROL_SIZE = 512;
inline constexpr size_t BRIDGE_READY = 0;
inline constexpr size_t BRIDGE_ACKNOWLEDGE = 4;
inline constexpr size_t BRIDGE_RESULT = 12;
inline constexpr size_t BRIDGE_FILE_COUNT = 16;
inline constexpr size_t BRIDGE_BLOCK_SIZE = 20;
inline constexpr size_t BRIDGE_ENGINE_VERSION = 128;
inline constexpr size_t BRIDGE_FOLDER = 132;
inline constexpr int32_t BRIDGE_VERSION_VALUE = 494;
// The largest file block the runtime maps (a larger or negative size is a
// failed hand-over).
inline constexpr int32_t BRIDGE_MAX_BLOCK_SIZE = 1 << 30;

// The compiler, relative to the current folder, and its command line.
inline constexpr const char* COMPILER_PROGRAM = "system\\DURez\\DURez.exe";
inline constexpr const char* COMPILER_COMMAND_LINE = "system\\DURez\\DURez.exe vt";

// Whether the compiler lies in the current folder (without it there is
// nothing to develop with: the bridge shows the licence notice instead).
bool CompilerPresent();

// Runs the compiler and takes over its files: 0 continues the start-up, 1 or
// -1 end it. initEngineOnce (when given) runs while the compiler works.
int32_t RunCompilerBridge(void (*initEngineOnce)() = nullptr);

// Walks count file records of a file block of size bytes that the table
// takes over; every record must lie whole within the block, with its name
// terminated inside its length. False (and nothing added) when one does not.
bool BuildHandoverTable(std::unique_ptr<uint8_t[]> block, size_t size, int32_t count);

// Back to start-up state (the working folder; the hand-over table belongs to
// the resource locator).
void ResetCompilerBridge();

}  // namespace vt
