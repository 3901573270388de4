/*
 * Finds a named resource in one of three places and reads it whole into a malloc'd block.
 * LocateResource normalises the name and either looks up the exact name or tries the extensions in
 * the project configuration's probe order. Each try goes through LocateExact, which checks a loose
 * file, then the hand-over table, then the pack index, and records the winning source in a
 * ResourceLocation. ReadLocatedFile then calls that source's reader. AddToMemoryCache chains these
 * steps to keep files in g_memoryFileCache, and ResetResourceLocator frees the table and the
 * cache.
 */
#include "data/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/sjis.h"
#include "platform/files/files.h"
#include "common/errors.h"
#include "script/object_tree.h"
#include "data/project_config.h"

namespace vt {

// The table owns the blocks its entries point into; g_handoverCount is set to entries.size() after
// every adoption.
HandoverFileTable g_handoverFileTable;
int32_t g_handoverCount = 0;
MemoryFileCache g_memoryFileCache;

// LocateResource turns away names of PATH_BUFFER_SIZE bytes or more, then resolves into a
// LOCATOR_NAME_SIZE work buffer and copies it into foundName.
static_assert(PATH_BUFFER_SIZE <= LOCATOR_NAME_SIZE, "a resolved name must fit the locator's buffers");

namespace {

// The extension of an image probe order entry, or null for an entry that is
// passed over.
const char* ImageProbeExtension(int32_t entry) {
  switch (entry) {
    case 1:
      return ".png";
    case 2:
      return ".bmp";
    case 3:
      return ".jpg";
    case 4:
      return ".gif";
    case 5:
      return ".psb";
    default:
      return nullptr;
  }
}

const char* SoundProbeExtension(int32_t entry) {
  switch (entry) {
    case 1:
      return ".ogg";
    case 2:
      return ".wav";
    default:
      return nullptr;
  }
}

// True only when the name already ends, in any case, with an extension of its mode; LocateResource
// then looks up that name alone. Other suffixes are probed on, so "a.psd" in image mode is tried
// as "a.psd.png" and so on. Any mode other than image or sound gives false.
bool HasExplicitExtension(const char* name, int mode) {
  static const char* const IMAGE_EXTENSIONS[] = {".bmp", ".png", ".jpg", ".gif", ".psb"};
  static const char* const SOUND_EXTENSIONS[] = {".wav", ".ogg"};
  if (mode == LOCATE_IMAGE) {
    for (const char* ext : IMAGE_EXTENSIONS)
      if (EndsWithNoCase(name, ext)) return true;
  } else if (mode == LOCATE_SOUND) {
    for (const char* ext : SOUND_EXTENSIONS)
      if (EndsWithNoCase(name, ext)) return true;
  }
  return false;
}

// A malloc'd block of size bytes (at least one, so that an empty file is not
// taken for a failed allocation).
uint8_t* AllocateBlock(uint64_t size) { return static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1)); }

// The entry is zeroed after freeing, so ResetResourceLocator's null check passes over it later.
void FreeMemoryCacheEntry(MemoryCacheEntry* entry) {
  std::free(entry->name);
  std::free(entry->data);
  *entry = MemoryCacheEntry{};
}

}  // namespace

// Null gives false; a folder of that name does not count.
bool LooseFileExists(const char* name) {
  if (name == nullptr) return false;
  const plat::PathInfo info = plat::StatPath(name);
  return info.exists && !info.isFolder;
}

// The first suffix that matches, ignoring case, wins; anything else is FILE_TYPE_OTHER.
uint8_t FileTypeFromExtension(const char* name) {
  static const struct {
    const char* ext;
    uint8_t type;
  } EXTENSION_TYPES[] = {{".bmp", FILE_TYPE_BMP}, {".png", FILE_TYPE_PNG}, {".jpg", FILE_TYPE_JPG},
                         {".gif", FILE_TYPE_GIF}, {".psd", FILE_TYPE_PSD}, {".vcg", FILE_TYPE_VCG},
                         {".psb", FILE_TYPE_PSB}, {".wav", FILE_TYPE_WAV}, {".ogg", FILE_TYPE_OGG}};
  for (const auto& t : EXTENSION_TYPES)
    if (EndsWithNoCase(name, t.ext)) return t.type;
  return FILE_TYPE_OTHER;
}

// One block holds the data and then the name. For a 10-byte file "a.txt" the block is 16 bytes,
// with the name at offset 10. Moving the unique_ptr into the table keeps the address the entry
// points to.
void AddHandoverFile(const char* name, const uint8_t* data, uint32_t size) {
  // The data first, then the name with its terminator.
  const std::string_view nameText(name);
  auto block = std::make_unique<uint8_t[]>(size_t{size} + nameText.size() + 1);
  uint8_t* const nameAt = std::copy_n(data, size, block.get());
  *std::copy(nameText.begin(), nameText.end(), nameAt) = 0;
  const HandoverFile file{reinterpret_cast<const char*>(nameAt), size, block.get()};
  AdoptHandoverBlock(std::move(block), {file});
}

// New entries go after the old ones, so earlier indices stay valid. Lookups take the first match,
// so a repeated name added later is never found.
void AdoptHandoverBlock(std::unique_ptr<uint8_t[]> block, std::vector<HandoverFile> entries) {
  g_handoverFileTable.blocks.push_back(std::move(block));
  g_handoverFileTable.entries.insert(g_handoverFileTable.entries.end(), entries.begin(), entries.end());
  g_handoverCount = static_cast<int32_t>(g_handoverFileTable.entries.size());
}

// A linear scan comparing names without regard to ASCII case.
int FindInHandoverTable(ResourceLocation* location, const char* name) {
  const auto& entries = g_handoverFileTable.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EqualNoCase(entries[i].name, name)) {
      location->source = SOURCE_HANDOVER;
      location->handoverIndex = static_cast<int32_t>(i);
      return SOURCE_HANDOVER;
    }
  }
  return 0;
}

// The location is reset first, so a miss leaves SOURCE_NONE and FILE_TYPE_OTHER. Only a loose file
// gets a type here. A negative pack result is passed through.
int LocateExact(ResourceLocation* location, const char* name, int setType) {
  location->source = SOURCE_NONE;
  location->type = FILE_TYPE_OTHER;
  if (name == nullptr) return 0;
  if (LooseFileExists(name)) {
    location->source = SOURCE_LOOSE;
    if (setType) location->type = FileTypeFromExtension(name);
    return SOURCE_LOOSE;
  }
  if (const int found = FindInHandoverTable(location, name); found != 0) return found;
  if (const int found = FindInPackIndex(location, name); found != 0) return found;
  return 0;
}

int LocateResource(ResourceLocation* location, char* foundName, char* name, int mode) {
  location->source = SOURCE_NONE;
  location->type = FILE_TYPE_OTHER;
  foundName[0] = '\0';
  if (name == nullptr) return 1;
  // This rewrites the caller's string in place.
  ReplaceByteSjis(name, '\\', '/');
  // A name that does not fit the working buffer is not found rather than
  // cut into another name.
  if (std::strlen(name) >= PATH_BUFFER_SIZE) return 1;
  char work[LOCATOR_NAME_SIZE];
  if (ResolvePath(work, name, "", 1) < 0) return 1;
  // With the next line, "CG/Sky" becomes "cg\sky", the form that lookups compare against.
  LowerCaseAscii(work);
  ReplaceByteSjis(work, '/', '\\');
  const size_t length = std::strlen(work);
  std::memcpy(foundName, work, length + 1);

  // LocateExact's 1, 2 or 3 becomes 0 (found), its 0 becomes 1 (not found), and a negative result
  // becomes -1.
  if (HasExplicitExtension(work, mode)) {
    const int found = LocateExact(location, foundName, 1);
    if (found < 0) return -1;
    return found > 0 ? 0 : 1;
  }

  const int32_t* order = nullptr;
  int entries = 0;
  const char* (*extensionOf)(int32_t) = nullptr;
  if (mode == LOCATE_IMAGE) {
    order = g_projectConfig.imageProbeOrder;
    entries = 5;
    extensionOf = ImageProbeExtension;
  } else if (mode == LOCATE_SOUND) {
    order = g_projectConfig.soundProbeOrder;
    entries = 2;
    extensionOf = SoundProbeExtension;
  } else {
    return 1;
  }
  // With an image order of {3, 1, 0, 0, 0} and the name "cg\sky", this tries "cg\sky.jpg", then
  // "cg\sky.png", and skips the zeros. On a miss, foundName keeps the name probed last.
  for (int i = 0; i < entries; ++i) {
    const char* ext = extensionOf(order[i]);
    if (ext == nullptr) continue;
    const size_t extLength = std::strlen(ext);
    // One byte must be left for the terminator.
    if (length + extLength >= LOCATOR_NAME_SIZE) return 1;
    std::memcpy(foundName, work, length);
    std::memcpy(foundName + length, ext, extLength + 1);
    const int found = LocateExact(location, foundName, 1);
    if (found < 0) return -1;
    if (found > 0) return 0;
  }
  return 1;
}

int ReadLooseFile(ResourceLocation* location, const char* name) {
  const int handle = plat::OpenFileRead(name);
  if (handle == 0) {
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -3;
  }
  const int64_t length = plat::FileSizeOf(handle);
  if (length < 0) {
    plat::CloseFile(handle);
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -3;
  }
  // The size is 32-bit: a larger file cannot be held.
  uint8_t* block = length <= 0xFFFFFFFF ? AllocateBlock(static_cast<uint64_t>(length)) : nullptr;
  if (block == nullptr) {
    plat::CloseFile(handle);
    ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, name);
    return -3;
  }
  // A short read counts as a failure, and the block is freed.
  const int64_t read = plat::ReadFile(handle, block, length);
  plat::CloseFile(handle);
  if (read != length) {
    std::free(block);
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -3;
  }
  // From here on the caller owns the block and frees it with std::free.
  location->data = block;
  location->size = static_cast<uint32_t>(length);
  return 0;
}

// The data is copied so that the caller can free its block while the table keeps its own.
int ReadFromHandover(ResourceLocation* location, const char* name) {
  const auto& entries = g_handoverFileTable.entries;
  // The index is checked again because a location can outlive the state it was found in.
  if (location->handoverIndex < 0 || static_cast<size_t>(location->handoverIndex) >= entries.size()) {
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -3;
  }
  const HandoverFile& file = entries[static_cast<size_t>(location->handoverIndex)];
  uint8_t* block = AllocateBlock(file.size);
  if (block == nullptr) {
    ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, name);
    return -3;
  }
  if (file.size > 0) std::memcpy(block, file.data, file.size);
  location->data = block;
  location->size = file.size;
  return 0;
}

int ReadLocatedFile(ResourceLocation* location, const char* name) {
  switch (location->source) {
    case SOURCE_LOOSE:
      return ReadLooseFile(location, name);
    case SOURCE_PACK:
      return ReadPackEntry(location, name);
    case SOURCE_HANDOVER:
      return ReadFromHandover(location, name);
    // A location that was never found, or has an unknown source, is reported as unreadable.
    default:
      ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
      return -3;
  }
}

int AddToMemoryCache(int32_t list, int32_t position, char* name, int mode, bool dropOldest) {
  // The entry goes where the list's count says; anything else would leave
  // the list's entries or holes in it.
  if (list < 0 || list >= MEMORY_CACHE_LISTS) return -1;
  MemoryCacheList& cache = g_memoryFileCache.lists[list];
  // Without dropOldest the count may reach MEMORY_CACHE_MAX_ENTRIES, because the array has one
  // slot more. With dropOldest the list must already hold an entry.
  if (position != cache.count) return -1;
  if (dropOldest ? cache.count < 1 : cache.count > MEMORY_CACHE_MAX_ENTRIES) return -1;

  ResourceLocation location;
  char foundName[LOCATOR_NAME_SIZE];
  const int found = LocateResource(&location, foundName, name, mode);
  if (found < 0) return -1;
  // A name found nowhere adds nothing and is not a failure.
  if (found == 1) return 0;
  if (ReadLocatedFile(&location, foundName) != 0) return -1;
  const size_t nameLength = std::strlen(foundName);
  auto* nameCopy = static_cast<char*>(std::malloc(nameLength + 1));
  if (nameCopy == nullptr) {
    std::free(location.data);
    ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, foundName);
    return -1;
  }
  std::memcpy(nameCopy, foundName, nameLength + 1);
  const MemoryCacheEntry entry{nameCopy, location.data, location.size, location.type};

  if (!dropOldest) {
    cache.entries[position] = entry;
    cache.sizeSum += entry.size;
    ++cache.count;
    return 0;
  }
  // The count does not change. With 3 entries, the first is freed, entries 1 and 2 move to 0 and
  // 1, and the new entry takes slot 2.
  cache.sizeSum -= cache.entries[0].size;
  FreeMemoryCacheEntry(&cache.entries[0]);
  for (int32_t i = 1; i < cache.count; ++i) cache.entries[i - 1] = cache.entries[i];
  cache.entries[position - 1] = entry;
  cache.sizeSum += entry.size;
  return 0;
}

// The entries are cleared before the blocks they point into. A cache entry is freed when either of
// its pointers is set.
void ResetResourceLocator() {
  g_handoverFileTable.entries.clear();
  g_handoverFileTable.blocks.clear();
  g_handoverCount = 0;
  for (MemoryCacheList& list : g_memoryFileCache.lists) {
    for (MemoryCacheEntry& entry : list.entries)
      if (entry.name != nullptr || entry.data != nullptr) FreeMemoryCacheEntry(&entry);
    list.count = 0;
    list.sizeSum = 0;
  }
}

}  // namespace vt
