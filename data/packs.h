// Pack files: a released game keeps its data in ".vpf" packs beside the
// program file (or in one pack appended to the program file). At start-up
// BuildPackIndex registers every pack, checks its header and reads all index
// records into one in-memory index; the update packs "update1.vpf" to
// "update9.vpf" are read last and replace entries of the same name. Lookups
// then find an entry by name without touching the disk, and ReadPackEntry
// returns its bytes: inflated when stored compressed, verified against the
// entry's MurmurHash2 checksum, and repaired from the repair record behind
// the data when one 1024-byte block is damaged. Packs are read, never written.
//
// Pack file layout (little-endian, positions relative to the pack's base):
//   0 magic "VPF\0" | 4 version (494; 234 and above accepted) | 8 entry count
//   12 index size | 16 unused (16 bytes) | 32 the index records
// Index record (27 + L bytes): key u32 (MurmurHash2 of the name) | coded
// length u8 (L = PackNameLengthTable[255 - b]) | L name bytes, inverted |
// type u8 | compression u8 (0 stored, 1 zlib) | size u32 | stored size u32 |
// data offset u64 | checksum u32 (MurmurHash2 of the stored bytes).
// Repair record, directly behind the stored bytes: parity length P u32 (0:
// none) | block count N u32 | N low halves of the blocks' CRC-32, u16 | P
// parity bytes, of which the first 1024 are used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/resources.h"

namespace vt {

inline constexpr int MAX_PACK_FILES = 100;
inline constexpr int64_t MAX_PACK_ENTRIES = 100000;
inline constexpr int UPDATE_PACK_SLOTS = 9;
inline constexpr uint32_t PACK_VERSION = 494;
inline constexpr uint32_t PACK_OLDEST_VERSION = 234;
inline constexpr int64_t PACK_HEADER_SIZE = 32;
inline constexpr uint32_t PACK_RECORD_FIXED_SIZE = 27;  // an index record without its name
inline constexpr uint32_t PACK_RECORD_MAX_SIZE = PACK_RECORD_FIXED_SIZE + 255;
inline constexpr uint32_t PACK_REPAIR_BLOCK_SIZE = 1024;
inline constexpr char PACK_MAGIC[4] = {'V', 'P', 'F', '\0'};
// The path under which the pack appended to the program file is registered.
inline constexpr const char* EMBEDDED_PACK_PATH = "\x01";

#ifdef VANTIR_FUZZING
// Fuzz builds only: an entry with this checksum counts as repaired whatever
// the repair made of it, so that the fuzzer reaches the second inflate.
inline constexpr uint32_t FUZZ_ANY_CHECKSUM = 0xF022F022u;
#endif

// One entry of the in-memory index.
struct PackIndexItem {
  uint32_t key = 0;         // MurmurHash2 of the name; a retired entry has 0 or 1
  int32_t packNumber = 0;   // position in g_packPaths
  int32_t position = 0;     // of the record's coded length byte, from the pack's base
  uint32_t nameOffset = 0;  // of the decoded name in g_packNames
  uint8_t nameLength = 0;
  uint8_t type = 0;  // FileTypeCode stored in the record
};

// Registered packs, in registration order (the pack number is the position).
extern std::vector<std::string> g_packPaths;
extern int32_t g_packCount;
// "update1.vpf" to "update9.vpf" found by the folder scan; empty when absent.
extern std::string g_updatePackPaths[UPDATE_PACK_SLOTS];
// The index, sorted by key after a successful build, and the decoded names.
extern std::vector<PackIndexItem> g_packIndex;
extern std::vector<char> g_packNames;
extern int32_t g_packEntryCount;
// Set when an entry "vtbin\vtcfg.vbn" is indexed, and in embedded mode. While
// it is 0 pack paths are opened with the program folder in front.
extern uint8_t g_projectPacked;

// An open pack: platform file handle, open flag, base position.
struct PackHandle {
  int32_t fd = 0;
  bool open = false;
  int64_t base = 0;
};

// Registers the packs (folder scan or the appended pack, then the update
// packs) and reads every index: 0, or -1 after a report (start-up ends).
int BuildPackIndex();
// Registers the packs of folder and of its sub-folder "pac": 0 or -1.
int ScanPackFolders(const char* folder);
// 0 registered (or not a pack at all), -1 refused, -2 cannot be opened.
int RegisterPackFile(const char* path);

// 0 (open flag set) or -1. In embedded mode the program file is opened
// instead of path, with the appended pack's position as the base.
int OpenPackHandle(PackHandle* handle, const char* path);
void ClosePackHandle(PackHandle* handle);
bool PackSeek(PackHandle* handle, int64_t position);
// Bytes from the base to the end of the file (0 when the base lies beyond).
int64_t PackLength(PackHandle* handle);
// Exact reads: false when the file ends first.
bool PackRead(PackHandle* handle, void* buffer, int64_t length);
bool PackReadU32(PackHandle* handle, uint32_t* value);

// 2 found (source, type, packEntry, packNumber, entryPosition set), 0 absent.
// The key is the hash of the name exactly as asked; names are compared
// without regard to ASCII case.
int FindInPackIndex(ResourceLocation* location, const char* name);

// Verifies bytes against checksum and, when they differ, repairs them from
// the repair record at the handle's position: 0 intact, 1 repaired, -1 beyond
// repair.
int VerifyAndRepairPackEntry(PackHandle* handle, uint8_t* bytes, uint32_t length, uint32_t checksum);

// The path a pack is opened with, and the path its reports name.
std::string PackOpenPath(int32_t packNumber);
std::string PackDisplayPath(int32_t packNumber);

// Back to start-up state: no packs, empty index, project not packed.
void ResetPackIndex();

}  // namespace vt
