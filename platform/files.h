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
#pragma once
#include <cstdint>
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

}  // namespace plat
