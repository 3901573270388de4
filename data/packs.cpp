#include "data/packs.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/hash.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "common/zlib_streams.h"
#include "data/appended_block.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "platform/desktop/dialogs.h"
#include "platform/files/files.h"

namespace vt {

std::vector<std::string> g_packPaths;
int32_t g_packCount = 0;
std::string g_updatePackPaths[UPDATE_PACK_SLOTS];
std::vector<PackIndexItem> g_packIndex;
std::vector<char> g_packNames;
int32_t g_packEntryCount = 0;
uint8_t g_projectPacked = 0;

namespace {

// Entry counts of the registered packs, as their headers gave them at
// registration (the index build holds each pack to its count).
std::vector<uint32_t> g_packRegisteredCounts;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

Block AllocateBlock(uint64_t size) {
  if (size > SIZE_MAX) return nullptr;
  return Block(static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size))));
}

// Closes the pack when it leaves the scope.
struct ScopedPack {
  PackHandle handle;
  ScopedPack() = default;
  ScopedPack(const ScopedPack&) = delete;
  ScopedPack& operator=(const ScopedPack&) = delete;
  ~ScopedPack() { ClosePackHandle(&handle); }
};

// ASCII letters to lower case, both bytes of two-byte characters kept.
void LowerCase(std::string* text) {
  for (size_t i = 0; i < text->size(); ++i) {
    if (IsLeadByte((*text)[i])) {
      ++i;
      continue;
    }
    (*text)[i] = FoldAscii((*text)[i]);
  }
}

// The file name of a path: the part after the last '\' or '/' outside
// two-byte characters.
std::string_view FileNameOf(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadByte(path[i])) {
      ++i;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  }
  return path.substr(start);
}

// 1..9 for a file name "update1" to "update9" (with any extension), else 0.
int UpdateNumberOf(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
  if (stem.size() != 7 || !EqualNoCase(stem.data(), "update", 6)) return 0;
  return (stem[6] >= '1' && stem[6] <= '9') ? stem[6] - '0' : 0;
}

bool IsUpdatePack(int32_t packNumber) { return UpdateNumberOf(FileNameOf(g_packPaths[packNumber])) != 0; }

// The program folder in front of a path while the project is not packed.
std::string WithProgramFolder(const std::string& path) {
  if (g_projectPacked || g_programFolder[0] == '\0') return path;
  std::string folder = g_programFolder;
  const char last = folder.back();
  if (last != '\\' && last != '/') folder += '\\';
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[0] == '.' && (rest[1] == '\\' || rest[1] == '/')) rest.remove_prefix(2);
  return folder + std::string(rest);
}

std::string DisplayPathOf(const std::string& path) {
  if (path == EMBEDDED_PACK_PATH && g_programPath[0] != '\0') return g_programPath;
  return path;
}

// The box that ends the index build when a pack's index cannot be read.
void ReportBrokenIndex() { plat::MessageBox(0, SysText("パックファイルの調査に失敗しました。"), "", plat::MB_OK); }

bool ChecksumMatches(const uint8_t* bytes, uint32_t length, uint32_t checksum, bool afterRepair) {
#ifdef VANTIR_FUZZING
  if (afterRepair && checksum == FUZZ_ANY_CHECKSUM) return true;
#else
  (void)afterRepair;
#endif
  return MurmurHash2(bytes, length, 0) == checksum;
}

// The most that a zlib stream of stored bytes can inflate to: a deflate
// stream codes at best 258 bytes in two bits.
uint64_t MaxInflatedSize(uint64_t storedSize) { return storedSize * 1032 + 1024; }

void ClearIndex() {
  g_packIndex.clear();
  g_packIndex.shrink_to_fit();
  g_packNames.clear();
  g_packNames.shrink_to_fit();
  g_packEntryCount = 0;
}

// The entries of the index grouped by key and name (ASCII case folded, as
// EqualNoCase compares): the duplicate check finds the earlier entries of a
// name in one hash lookup, so that the build stays linear in the entries
// however many of them share a key. An update pack retires a whole group at
// once: the group moves to the retired key (0, or 1 for key 0), joining the
// group already there. Member keys are written when the build is done.
class NameGroups {
 public:
  explicit NameGroups(size_t entries) {
    groups_.reserve(entries);
    next_.reserve(entries);
    byName_.reserve(entries);
  }

  // The group of the key and the name at nameOffset, -1 when none.
  int32_t Find(uint32_t key, uint32_t nameOffset, uint8_t nameLength) const {
    const auto it = byName_.find(Name{key, nameOffset, nameLength});
    return it == byName_.end() ? -1 : it->second;
  }

  // Moves group g from key to the retired key.
  void Retire(int32_t g, uint32_t key, uint32_t nameOffset, uint8_t nameLength) {
    byName_.erase(Name{key, nameOffset, nameLength});
    const uint32_t retired = key == 0 ? 1 : 0;
    const auto [slot, inserted] = byName_.try_emplace(Name{retired, nameOffset, nameLength}, g);
    if (inserted) {
      groups_[g].key = retired;
      return;
    }
    Group& into = groups_[slot->second];
    next_[into.last] = groups_[g].first;
    into.last = groups_[g].last;
  }

  // Index entry `entry` opens the group of its key and name.
  void Add(int32_t entry, uint32_t key, uint32_t nameOffset, uint8_t nameLength) {
    const auto g = static_cast<int32_t>(groups_.size());
    groups_.push_back({key, entry, entry});
    next_.push_back(-1);  // entries come in index order
    byName_.emplace(Name{key, nameOffset, nameLength}, g);
  }

  // Gives every entry its group's key.
  void WriteKeys() const {
    for (const auto& [name, g] : byName_) {
      const Group& group = groups_[g];
      for (int32_t e = group.first; e >= 0; e = next_[e]) g_packIndex[e].key = group.key;
    }
  }

 private:
  struct Group {
    uint32_t key;
    int32_t first;  // members linked through next_
    int32_t last;
  };
  // A key and a name in g_packNames (offsets stay valid as the names grow).
  struct Name {
    uint32_t key;
    uint32_t offset;
    uint8_t length;
  };
  struct NameHash {
    size_t operator()(const Name& n) const {
      char folded[256];
      const char* name = g_packNames.data() + n.offset;
      for (size_t i = 0; i < n.length; ++i) {
        if (IsLeadByte(name[i]) && i + 1 < n.length) {
          folded[i] = name[i];
          folded[i + 1] = name[i + 1];
          ++i;
          continue;
        }
        folded[i] = FoldAscii(name[i]);
      }
      return std::hash<std::string_view>()(std::string_view(folded, n.length)) ^ (size_t{n.key} * 0x9E3779B97F4A7C15u);
    }
  };
  struct NameEqual {
    bool operator()(const Name& a, const Name& b) const {
      return a.key == b.key && a.length == b.length &&
             EqualNoCase(g_packNames.data() + a.offset, g_packNames.data() + b.offset, a.length);
    }
  };

  std::vector<Group> groups_;
  std::vector<int32_t> next_;
  std::unordered_map<Name, int32_t, NameHash, NameEqual> byName_;
};

// Reads the index of one pack and appends its records.
int IndexOnePack(int32_t packNumber, NameGroups* groups) {
  ScopedPack pack;
  if (OpenPackHandle(&pack.handle, PackOpenPath(packNumber).c_str()) != 0) {
    ReportErrorFormat(ERROR_PACK_OPEN, 1, PackDisplayPath(packNumber));
    return -1;
  }
  uint8_t header[8];
  if (!PackSeek(&pack.handle, 8) || !PackRead(&pack.handle, header, 8)) {
    ReportBrokenIndex();
    return -1;
  }
  const uint32_t count = ReadLe32(header);
  const uint32_t indexSize = ReadLe32(header + 4);
  // The pack must still hold what it held at registration, and the index
  // must lie inside the file.
  if (count != g_packRegisteredCounts[packNumber] ||
      static_cast<int64_t>(indexSize) > PackLength(&pack.handle) - PACK_HEADER_SIZE) {
    ReportBrokenIndex();
    return -1;
  }
  // Records beyond count x the largest record are never read.
  const uint64_t readSize = std::min<uint64_t>(indexSize, static_cast<uint64_t>(count) * PACK_RECORD_MAX_SIZE);
  std::vector<uint8_t> index(readSize);
  if (!PackSeek(&pack.handle, PACK_HEADER_SIZE) ||
      !PackRead(&pack.handle, index.data(), static_cast<int64_t>(readSize))) {
    ReportBrokenIndex();
    return -1;
  }
  const bool updatePack = IsUpdatePack(packNumber);
  const uint8_t* bytes = index.data();
  uint64_t offset = 0;
  for (uint32_t r = 0; r < count; ++r) {
    if (readSize - offset < 5) {
      ReportBrokenIndex();
      return -1;
    }
    const uint8_t length = PackNameLengthTable[255 - bytes[offset + 4]];
    if (readSize - offset < PACK_RECORD_FIXED_SIZE + length) {
      ReportBrokenIndex();
      return -1;
    }
    PackIndexItem item;
    item.key = ReadLe32(bytes + offset);
    item.packNumber = packNumber;
    item.position = static_cast<int32_t>(PACK_HEADER_SIZE + offset + 4);
    item.nameOffset = static_cast<uint32_t>(g_packNames.size());
    item.nameLength = length;
    item.type = bytes[offset + 5 + length];
    for (uint32_t i = 0; i < length; ++i) g_packNames.push_back(static_cast<char>(~bytes[offset + 5 + i]));
    const char* name = g_packNames.data() + item.nameOffset;
    offset += PACK_RECORD_FIXED_SIZE + length;

    if (length == std::strlen(PROJECT_CONFIG_FILE) && EqualNoCase(name, PROJECT_CONFIG_FILE, length))
      g_projectPacked = 1;

    // Earlier entries with the same key and the same name: an update pack
    // retires them, anywhere else the name is a duplicate.
    if (const int32_t earlier = groups->Find(item.key, item.nameOffset, length); earlier >= 0) {
      if (!updatePack) {
        ReportErrorFormat(ERROR_PACK_ENTRY_DUPLICATE, 0, std::string(name, length));
        return -1;
      }
      groups->Retire(earlier, item.key, item.nameOffset, length);
    }
    const auto newIndex = static_cast<int32_t>(g_packIndex.size());
    g_packIndex.push_back(item);
    groups->Add(newIndex, item.key, item.nameOffset, length);
  }
  return 0;
}

}  // namespace

std::string PackOpenPath(int32_t packNumber) {
  if (packNumber < 0 || packNumber >= g_packCount) return {};
  return WithProgramFolder(g_packPaths[packNumber]);
}

std::string PackDisplayPath(int32_t packNumber) {
  if (packNumber < 0 || packNumber >= g_packCount) return {};
  return DisplayPathOf(g_packPaths[packNumber]);
}

// ---- Pack handles ----

int OpenPackHandle(PackHandle* handle, const char* path) {
  handle->open = false;
  handle->fd = 0;
  handle->base = 0;
  int64_t base = 0;
  int fd = 0;
  if (g_embeddedData) {
    base = static_cast<int64_t>(g_recordedSize) + g_appendedPackOffset;
    if (base < 0) return -1;
    // The program file itself, by its exact path when known.
    fd = plat::OpenFileRead(g_programFile.empty() ? std::string_view(g_programPath) : std::string_view(g_programFile));
  } else {
    fd = plat::OpenFileRead(path != nullptr ? path : "");
  }
  if (fd <= 0) return -1;
  if (!plat::SeekFile(fd, base)) {
    plat::CloseFile(fd);
    return -1;
  }
  handle->fd = fd;
  handle->base = base;
  handle->open = true;
  return 0;
}

void ClosePackHandle(PackHandle* handle) {
  if (handle->open) plat::CloseFile(handle->fd);
  handle->open = false;
  handle->fd = 0;
}

bool PackSeek(PackHandle* handle, int64_t position) {
  if (!handle->open || position < 0 || position > INT64_MAX - handle->base) return false;
  return plat::SeekFile(handle->fd, handle->base + position);
}

int64_t PackLength(PackHandle* handle) {
  if (!handle->open) return 0;
  const int64_t size = plat::FileSizeOf(handle->fd);
  return size > handle->base ? size - handle->base : 0;
}

bool PackRead(PackHandle* handle, void* buffer, int64_t length) {
  if (!handle->open || length < 0) return false;
  return length == 0 || plat::ReadFile(handle->fd, buffer, length) == length;
}

bool PackReadU32(PackHandle* handle, uint32_t* value) {
  uint8_t b[4];
  if (!PackRead(handle, b, 4)) return false;
  *value = ReadLe32(b);
  return true;
}

// ---- Registration and the index build ----

int RegisterPackFile(const char* path) {
  const std::string recorded = path;
  ScopedPack pack;
  if (OpenPackHandle(&pack.handle, WithProgramFolder(recorded).c_str()) != 0) {
    ReportErrorFormat(ERROR_PACK_OPEN, 1, DisplayPathOf(recorded));
    return -2;
  }
  uint8_t header[12];
  const bool complete = PackRead(&pack.handle, header, sizeof header);
  ClosePackHandle(&pack.handle);
  // Anything without the magic (a file too short to hold it too) is not a
  // pack and is passed over silently.
  if (!complete || std::memcmp(header, PACK_MAGIC, 4) != 0) return 0;
  const uint32_t version = ReadLe32(header + 4);
  if (version != PACK_VERSION && version < PACK_OLDEST_VERSION) {
    ReportErrorFormat(ERROR_PACK_VERSION, 1, DisplayPathOf(recorded));
    return -1;
  }
  const uint32_t count = ReadLe32(header + 8);
  if (static_cast<int64_t>(g_packEntryCount) + count > MAX_PACK_ENTRIES) {
    ReportErrorFormat(ERROR_TOO_MANY_PACK_ENTRIES, 1, static_cast<int32_t>(MAX_PACK_ENTRIES));
    return -1;
  }
  if (g_packCount >= MAX_PACK_FILES) {
    ReportErrorFormat(ERROR_TOO_MANY_PACKS, 1, MAX_PACK_FILES);
    return -1;
  }
  g_packPaths.push_back(recorded);
  g_packRegisteredCounts.push_back(count);
  g_packCount = static_cast<int32_t>(g_packPaths.size());
  g_packEntryCount += static_cast<int32_t>(count);
  return 0;
}

namespace {

int ScanOneFolder(const std::string& folder, bool startFolder) {
  std::vector<plat::FolderItem> items;
  if (!plat::ListFolder(folder, &items)) return 0;
  std::string pacFolder;
  for (const plat::FolderItem& item : items) {
    if (item.name == "." || item.name == "..") continue;
    if (item.isFolder) {
      if (startFolder && item.name.size() == 3 && EqualNoCase(item.name.data(), "pac", 3))
        pacFolder = folder + "\\" + item.name;
      continue;
    }
    if (!EndsWithNoCase(item.name.c_str(), ".vpf")) continue;
    std::string path = folder + "\\" + item.name;
    LowerCase(&path);
    // A FIFO or device with a pack's name is no pack (and is never opened).
    if (!plat::StatPath(path).exists) continue;
    if (const int update = UpdateNumberOf(item.name); update != 0) {
      g_updatePackPaths[update - 1] = path;
      continue;
    }
    if (RegisterPackFile(path.c_str()) != 0) return -1;
  }
  if (!pacFolder.empty()) {
    LowerCase(&pacFolder);
    return ScanOneFolder(pacFolder, false);
  }
  return 0;
}

int BuildIndex() {
  // A fresh start: no packs, counts at 0 (the project's packed flag belongs
  // to start-up).
  g_packPaths.clear();
  g_packRegisteredCounts.clear();
  g_packCount = 0;
  g_packEntryCount = 0;
  for (std::string& path : g_updatePackPaths) path.clear();
  ClearIndex();
  g_packPaths.reserve(MAX_PACK_FILES);
  g_packRegisteredCounts.reserve(MAX_PACK_FILES);

  if (g_embeddedData) {
    // The one appended pack; a failed registration has made its report.
    RegisterPackFile(EMBEDDED_PACK_PATH);
  } else {
    if (ScanPackFolders(".") != 0) return -1;
    for (const std::string& path : g_updatePackPaths)
      if (!path.empty()) RegisterPackFile(path.c_str());
  }

  g_packIndex.reserve(static_cast<size_t>(g_packEntryCount));
  NameGroups groups(static_cast<size_t>(g_packEntryCount));
  for (int32_t p = 0; p < g_packCount; ++p)
    if (IndexOnePack(p, &groups) != 0) return -1;
  groups.WriteKeys();

  std::sort(g_packIndex.begin(), g_packIndex.end(),
            [](const PackIndexItem& a, const PackIndexItem& b) { return a.key < b.key; });
  g_packEntryCount = static_cast<int32_t>(g_packIndex.size());
  return 0;
}

}  // namespace

int ScanPackFolders(const char* folder) {
  try {
    return ScanOneFolder(folder, true);
  } catch (const std::bad_alloc&) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
}

int BuildPackIndex() {
  int result = -1;
  try {
    result = BuildIndex();
  } catch (const std::bad_alloc&) {
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    result = -1;
  }
  if (result != 0) ClearIndex();
  return result;
}

// ---- Lookup ----

int FindInPackIndex(ResourceLocation* location, const char* name) {
  const size_t length = std::strlen(name);
  if (length > 255) return 0;
  const uint32_t key = MurmurHash2(name, length, 0);
  auto it = std::lower_bound(g_packIndex.begin(), g_packIndex.end(), key,
                             [](const PackIndexItem& item, uint32_t k) { return item.key < k; });
  for (; it != g_packIndex.end() && it->key == key; ++it) {
    if (it->nameLength != length || !EqualNoCase(g_packNames.data() + it->nameOffset, name, length)) continue;
    location->type = it->type;
    location->packEntry = static_cast<int32_t>(it - g_packIndex.begin());
    location->packNumber = it->packNumber;
    location->entryPosition = static_cast<int64_t>(it->position) + 2 + it->nameLength;
    location->source = SOURCE_PACK;
    return SOURCE_PACK;
  }
  return 0;
}

// ---- Reading ----

int VerifyAndRepairPackEntry(PackHandle* handle, uint8_t* bytes, uint32_t length, uint32_t checksum) {
  if (ChecksumMatches(bytes, length, checksum, false)) return 0;
  uint32_t parityLength = 0;
  uint32_t blockCount = 0;
  if (!PackReadU32(handle, &parityLength) || parityLength < PACK_REPAIR_BLOCK_SIZE) return -1;
  const uint32_t blocks = length / PACK_REPAIR_BLOCK_SIZE + (length % PACK_REPAIR_BLOCK_SIZE != 0 ? 1 : 0);
  if (!PackReadU32(handle, &blockCount) || blockCount != blocks) return -1;
  std::unique_ptr<uint8_t[]> checks(new (std::nothrow) uint8_t[static_cast<size_t>(blocks) * 2 + 1]);
  if (!checks) return -1;
  uint8_t parity[PACK_REPAIR_BLOCK_SIZE];
  if (!PackRead(handle, checks.get(), static_cast<int64_t>(blocks) * 2) || !PackRead(handle, parity, sizeof parity))
    return -1;

  // XOR of all blocks as they are now; the test of which bytes to mend keeps
  // using it, while each mended byte comes from the other blocks' current
  // bytes.
  uint8_t stale[PACK_REPAIR_BLOCK_SIZE] = {};
  for (uint32_t i = 0; i < length; ++i) stale[i % PACK_REPAIR_BLOCK_SIZE] ^= bytes[i];
  uint8_t current[PACK_REPAIR_BLOCK_SIZE];
  std::memcpy(current, stale, sizeof current);
  for (uint32_t k = 0; k < blocks; ++k) {
    uint8_t* block = bytes + static_cast<size_t>(k) * PACK_REPAIR_BLOCK_SIZE;
    const uint32_t blockLength = std::min(PACK_REPAIR_BLOCK_SIZE, length - k * PACK_REPAIR_BLOCK_SIZE);
    const uint16_t stored = ReadLe16(checks.get() + 2 * k);
    if ((ComputeCrc32(block, blockLength) & 0xFFFFu) == stored) continue;
    for (uint32_t t = 0; t < blockLength; ++t) {
      if (parity[t] == stale[t]) continue;
      const uint8_t mended = static_cast<uint8_t>(parity[t] ^ current[t] ^ block[t]);
      current[t] = static_cast<uint8_t>(current[t] ^ block[t] ^ mended);
      block[t] = mended;
    }
  }
  return ChecksumMatches(bytes, length, checksum, true) ? 1 : -1;
}

int ReadPackEntry(ResourceLocation* location, const char* name) {
  const int32_t number = location->packNumber;
  ScopedPack pack;
  if (number < 0 || number >= g_packCount || OpenPackHandle(&pack.handle, PackOpenPath(number).c_str()) != 0) {
    ReportErrorFormat(ERROR_PACK_OPEN, 1, PackDisplayPath(number));
    return -3;
  }
  auto damaged = [&] {
    ReportErrorFormat(ERROR_PACK_ENTRY_DAMAGED, 1, PackDisplayPath(number), name);
    return -2;
  };

  uint8_t record[21];
  if (!PackSeek(&pack.handle, location->entryPosition) || !PackRead(&pack.handle, record, sizeof record))
    return damaged();
  const uint8_t compression = record[0];
  const uint32_t size = ReadLe32(record + 1);
  const uint32_t storedSize = ReadLe32(record + 5);
  const uint64_t dataOffset = ReadLe64(record + 9);
  const uint32_t checksum = ReadLe32(record + 17);
  if (compression > 1) {
    ReportErrorFormat(ERROR_PACK_OPEN, 1, PackDisplayPath(number));
    return -3;
  }
  // The stored bytes must lie inside the pack, and a stream cannot inflate
  // to more than deflate's best ratio allows.
  const uint64_t stored = compression == 0 ? size : storedSize;
  const auto packLength = static_cast<uint64_t>(PackLength(&pack.handle));
  if (dataOffset > packLength || stored > packLength - dataOffset) return damaged();
  if (compression == 1 && size > MaxInflatedSize(storedSize)) return damaged();
  if (!PackSeek(&pack.handle, static_cast<int64_t>(dataOffset))) return damaged();

  Block content = AllocateBlock(size);
  if (!content) {
    ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, name);
    return -3;
  }

  if (compression == 0) {
    if (!PackRead(&pack.handle, content.get(), size) ||
        VerifyAndRepairPackEntry(&pack.handle, content.get(), size, checksum) < 0)
      return damaged();
  } else {
    Block streamBytes = AllocateBlock(storedSize);
    if (!streamBytes) {
      ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, name);
      return -3;
    }
    if (!PackRead(&pack.handle, streamBytes.get(), storedSize)) return damaged();
    bool repaired = false;
    for (;;) {
      size_t produced = size;
      const int z = InflateZlibStream(content.get(), &produced, streamBytes.get(), storedSize);
      if (z == Z_OK && produced == size) break;
      if (z != Z_OK && z != Z_DATA_ERROR && z != Z_BUF_ERROR) {
        ReportErrorFormat(ERROR_INFLATE_NO_MEMORY, 1, name);
        return -2;
      }
      // A stream that fails, ends short or runs past the size: repair it
      // once; a stream that is as it was written but does not fit has a
      // wrong size in its record.
      if (!repaired) {
        const int verdict = VerifyAndRepairPackEntry(&pack.handle, streamBytes.get(), storedSize, checksum);
        if (verdict < 0) return damaged();
        if (verdict == 1) {
          repaired = true;
          continue;
        }
      }
      if (z == Z_BUF_ERROR) {
        ReportErrorFormat(ERROR_INFLATE_BUFFER, 1, name);
        return -2;
      }
      return damaged();
    }
  }
  location->data = content.release();
  location->size = size;
  return 0;
}

// ---- Reset ----

void ResetPackIndex() {
  g_packPaths.clear();
  g_packRegisteredCounts.clear();
  g_packCount = 0;
  for (std::string& path : g_updatePackPaths) path.clear();
  ClearIndex();
  g_packEntryCount = 0;
  g_projectPacked = 0;
}

}  // namespace vt
