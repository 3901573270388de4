// File access for the engine. Game paths are Windows-style names: CP932
// bytes, '\' or '/' between components (outside double-byte characters),
// any ASCII letter case, relative to the process's current folder unless
// they start with a separator or the drive "Z:" (the file system's root).
// Every file the engine reads or lists goes through here; the resolver
// matches each component against the names on disk (UTF-8 names converted
// to CP932, names that are not UTF-8 taken as raw CP932) without regard to
// ASCII case. Folder listings are cached; a cached folder is checked by one
// stat of the folder and read again only when it changed. Safe to call from
// several threads.
//
// It is also the one place where the platform opens files by their paths on
// the host (its own files: the input script, the registry file, the
// desktop's settings, the frame dump). Every open, of a game path or a host
// path, reading or writing, takes only a regular file and never waits: a
// FIFO, a socket, a device or a folder is refused as if it were missing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct PathInfo {
  bool exists = false;
  bool isFolder = false;
  uint64_t size = 0;
};

// What lies at a game path. Only regular files and folders exist here: a
// FIFO, socket or device reads as missing.
PathInfo StatPath(std::string_view gamePath);

// Opens a regular file for reading (binary), never waiting at a FIFO.
// Returns a handle > 0, or 0 when the file cannot be opened (missing, a
// folder or anything else that is not a regular file, no permission).
int OpenFileRead(std::string_view gamePath);
// Size of an open file in bytes, -1 on a bad handle.
int64_t FileSizeOf(int handle);
// Moves the read position; false on a bad handle or a negative position.
bool SeekFile(int handle, int64_t position);
// Reads up to length bytes at the read position: the count read (short at
// the end of the file), -1 on an error.
int64_t ReadFile(int handle, void* buffer, int64_t length);
// Closes a handle; a stale or unknown handle is ignored.
void CloseFile(int handle);

struct FolderItem {
  std::string name;  // CP932 bytes
  bool isFolder = false;
};
// Lists a folder (without "." and ".."), sorted by name with ASCII case
// folded. False when the folder cannot be read.
bool ListFolder(std::string_view gamePath, std::vector<FolderItem>* items);

// The file-system path (UTF-8, '/' separators) that a game path resolves to;
// components that do not exist yet are converted as they stand. Empty when
// the path cannot name anything here (a drive other than Z:).
std::string ResolveGamePath(std::string_view gamePath);

// Forgets what the resolver cached about folders (after the engine or a test
// created, renamed or removed files, or changed the current folder).
void ForgetFolderCache();

// System calls made by the resolver since start-up: stat calls and folder
// reads (for tests and benchmarks of the cache).
struct ResolverCounters {
  uint64_t stats = 0;
  uint64_t listings = 0;
};
ResolverCounters GetResolverCounters();

// Deletes a file (never a folder); false when there was none or it could not
// be deleted. Headless records the call too.
bool RemoveFile(std::string_view gamePath);

// ---- Files named by host paths ---------------------------------------------
// Paths as the operating system takes them (UTF-8, '/' between components,
// relative to the current folder), not resolved without regard to case.

// Reads a whole regular file: false when there is none (missing, a folder,
// a FIFO, a device, no permission) or a read fails.
bool ReadHostFile(const std::string& hostPath, std::string* bytes);

// Whether a regular file lies there, for a path handed to a library that
// opens it itself (the loader of shared libraries): anything else is refused
// before it could make that open wait.
bool IsRegularHostFile(const std::string& hostPath);

// Whether a file without a name can be made (and written) in the host
// folder: it goes with its close, and the folder does not change. False
// also where the file system has no such files.
bool MakesUnnamedFileIn(const std::string& hostFolder);

// Opens a regular file as a C stream, with the modes of fopen: "r" reads,
// "w" makes or empties, "a" appends ("b" may follow). Null with errno set
// when it cannot: what lies there is not a regular file (EISDIR for a
// folder, EINVAL for a FIFO or a device), or the open fails. The caller
// closes it with fclose.
std::FILE* OpenHostStream(const std::string& hostPath, const char* mode);

// ---- Writing ---------------------------------------------------------------
// Both back ends write on the real file system; headless records each call
// and can fail a replacement at a scripted point.

// Makes the folder at a game path and every missing folder above it.
// Existing components keep their names on disk (found without regard to
// case). 0 when the folder exists afterwards, else the errno of the failure
// (ENOTDIR when a file stands where a folder should).
int MakeFolder(std::string_view gamePath);

// One byte range of a file being written.
struct FilePiece {
  const void* data;
  size_t length;
};

// Replaces the file at a game path whole with the pieces, in order, so that
// the file is either the old one or the new one whatever fails and whenever
// the process ends: the bytes go into a temporary file in the same folder,
// which is flushed to the disk and renamed over the target, and then the
// folder is flushed. An existing file found without regard to case is
// replaced under its own name, with its permissions; a new one is made under
// the name as given (umask applies). The folder must exist. 0, or the errno
// of the first failure; the temporary file is then removed and the target
// is as it was.
int ReplaceFile(std::string_view gamePath, const FilePiece* pieces, size_t count);

// Copies a file over another: the copy is made like ReplaceFile's bytes
// (a temporary file beside the target, renamed over it once whole), so
// the target is the old file or the whole copy. 0, or the errno of the
// first failure (ENOENT when the source is no file here). A scripted
// replacement fault applies to the copy as well.
int CopyFile(std::string_view fromGamePath, std::string_view toGamePath);

// Removes an empty folder: 0, or the errno (ENOENT, ENOTDIR, ENOTEMPTY).
int RemoveFolder(std::string_view gamePath);

// Where a scripted replacement fails (headless only).
enum class ReplaceFaultPoint : uint8_t {
  NONE,
  OPEN,    // the temporary file cannot be made
  WRITE,   // the writing fails after `bytesWritten` bytes
  FLUSH,   // the flush to the disk fails
  RENAME,  // the rename over the target fails
};
struct ReplaceFault {
  ReplaceFaultPoint point = ReplaceFaultPoint::NONE;
  int error = 0;              // the errno the failure gives
  uint64_t bytesWritten = 0;  // WRITE: bytes that reach the file first
};
// Headless only: the next ReplaceFile or CopyFile fails as described (once).
void ScriptReplaceFault(const ReplaceFault& fault);
// Clears a scripted fault.
void ResetFileWriting();

}  // namespace plat
