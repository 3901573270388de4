// The resource locator: every file the runtime reads after start-up is found
// by name among three sources, in one fixed order (a loose file under the
// working folder, the compiler's hand-over table, the pack index), and read
// whole into one heap block that the caller frees with std::free.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

inline constexpr int LOCATOR_NAME_SIZE = 264;  // name buffers, terminator included

// File type codes.
enum FileTypeCode : uint8_t {
  FILE_TYPE_OTHER = 0,
  FILE_TYPE_BMP = 1,
  FILE_TYPE_PNG = 2,
  FILE_TYPE_JPG = 3,
  FILE_TYPE_GIF = 4,
  FILE_TYPE_WAV = 5,
  FILE_TYPE_OGG = 6,
  FILE_TYPE_PSD = 7,
  FILE_TYPE_VCG = 8,
  FILE_TYPE_PSB = 9,
};

// Sources.
inline constexpr int8_t SOURCE_NONE = 0;
inline constexpr int8_t SOURCE_LOOSE = 1;
inline constexpr int8_t SOURCE_PACK = 2;
inline constexpr int8_t SOURCE_HANDOVER = 3;

// LocateResource modes.
inline constexpr int LOCATE_IMAGE = 0;
inline constexpr int LOCATE_SOUND = 1;

struct ResourceLocation {
  uint32_t size = 0;        // set by the reader
  uint8_t* data = nullptr;  // set by the reader; the caller frees it
  int8_t source = SOURCE_NONE;
  uint8_t type = FILE_TYPE_OTHER;
  int32_t packEntry = 0;      // position in the pack index (source 2)
  int32_t packNumber = 0;     // pack file holding the entry (source 2)
  int64_t entryPosition = 0;  // the entry's index record behind its type byte, from the pack's base (source 2)
  int32_t handoverIndex = 0;  // index in the hand-over table (source 3)
};

// Compiled files handed over by the outside compiler in development. Fixed
// after start-up; lookups compare names without regard to ASCII case. The
// entries point into blocks that the table owns for the whole run.
struct HandoverFile {
  const char* name = nullptr;  // CP932, NUL-terminated
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};
struct HandoverFileTable {
  std::vector<HandoverFile> entries;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;  // what the entries point into
};
extern HandoverFileTable g_handoverFileTable;
extern int32_t g_handoverCount;  // entries in the table
// Adds one file (name and data copied into a block of its own).
void AddHandoverFile(const char* name, const uint8_t* data, uint32_t size);
// Takes over a block and entries that point into it (the compiler's file
// block), after the entries already there.
void AdoptHandoverBlock(std::unique_ptr<uint8_t[]> block, std::vector<HandoverFile> entries);

// Preloaded files of the file-operation command: four lists of at most
// MEMORY_CACHE_MAX_ENTRIES. No lookup reads them.
inline constexpr int MEMORY_CACHE_LISTS = 4;
inline constexpr int MEMORY_CACHE_MAX_ENTRIES = 512;
struct MemoryCacheEntry {
  char* name;  // heap copy of the located name
  uint8_t* data;
  uint32_t size;
  uint8_t type;
};
struct MemoryCacheList {
  MemoryCacheEntry entries[MEMORY_CACHE_MAX_ENTRIES + 1];
  int32_t count;
  uint64_t sizeSum;
};
struct MemoryFileCache {
  MemoryCacheList lists[MEMORY_CACHE_LISTS];
};
extern MemoryFileCache g_memoryFileCache;

// Tries the three sources for the exact name: the source number (1, 2, 3)
// when found, 0 when not, negative when a source failed. With setType a
// loose file's type comes from its extension.
int LocateExact(ResourceLocation* location, const char* name, int setType);
// Normalises name and probes the extensions of mode 0 (images) or 1
// (sounds): 0 found, 1 not found, -1 failure (a pack file failed to open).
// name's '\' become '/' in place. foundName holds LOCATOR_NAME_SIZE bytes
// and receives the normalised name with the extension probed last. Names
// that do not fit the buffers are not found.
int LocateResource(ResourceLocation* location, char* foundName, char* name, int mode);

// A file (not a folder) of that name exists under the working folder.
bool LooseFileExists(const char* name);
// 3 with source and handoverIndex set when the table holds the name, else 0.
int FindInHandoverTable(ResourceLocation* location, const char* name);
// 2 with the pack fields set when the pack index holds the name, 0 when not,
// -2 when a pack file failed to open.
int FindInPackIndex(ResourceLocation* location, const char* name);
uint8_t FileTypeFromExtension(const char* name);

// Readers, one per source: 0 on success (data and size set), negative after
// a report.
int ReadLooseFile(ResourceLocation* location, const char* name);
int ReadPackEntry(ResourceLocation* location, const char* name);
int ReadFromHandover(ResourceLocation* location, const char* name);
// Calls the reader of the location's source.
int ReadLocatedFile(ResourceLocation* location, const char* name);

// Locates name (mode 0 or 1), reads it and keeps it in the memory cache
// list at position (the list's count; with dropOldest, when the list is
// full, the oldest entry makes room). 0 done or nothing found, -1 failure.
int AddToMemoryCache(int32_t list, int32_t position, char* name, int mode, bool dropOldest);

// Back to start-up state: empty hand-over table and memory cache.
void ResetResourceLocator();

}  // namespace vt
