// Our writer and reader of pack files (".vpf"): entries with their names as
// the runtime asks for them, stored or zlib-compressed, each followed by a
// repair record (block checks and one parity block). Damage switches make it
// write broken packs for tests. The name length code comes from the shared
// loader constants, so packs written here are the ones the runtime reads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/packs.h"  // PACK_VERSION

namespace vt::tools {

// Damage to one entry. Byte flips are applied after the checksum and the
// repair record were computed from the intact bytes.
struct PackEntryDamage {
  std::vector<size_t> flipStoredBytes;   // offsets in the stored bytes to invert
  std::vector<size_t> flipParityBytes;   // offsets in the parity block to invert
  std::optional<uint32_t> parityLength;  // written instead of 1024 (1024 parity bytes follow unless 0)
  std::optional<uint32_t> blockCount;    // written instead of the real count
  std::optional<uint32_t> key;           // written instead of the name's hash
  std::optional<uint8_t> compression;    // written instead of 0 / 1
  std::optional<uint32_t> size;          // written instead of the content size
  std::optional<uint32_t> storedSize;
  std::optional<uint64_t> dataOffset;
  std::optional<uint32_t> checksum;
};

struct PackEntry {
  std::string name;             // CP932, as the runtime asks for it ("image\\bg01.png")
  std::vector<uint8_t> data;    // the content
  bool compress = false;        // store one zlib stream instead of the bytes
  std::optional<uint8_t> type;  // FileTypeCode; default: from the name's extension
  bool repairRecord = true;     // false (and for empty entries): a parity length of 0 only
  PackEntryDamage damage;
};

// Damage to the whole pack.
struct PackDamage {
  bool badMagic = false;
  std::optional<uint32_t> entryCount;  // written instead of the real count
  std::optional<uint32_t> indexSize;   // written instead of the real size
  bool lastRecordPastIndex = false;    // index size one byte short: the last record crosses its end
  std::optional<size_t> truncate;      // keep only the first n bytes
};

struct PackDescription {
  std::vector<PackEntry> entries;
  uint32_t version = PACK_VERSION;
  int compressionLevel = 6;
  PackDamage damage;
};

// The pack's bytes. Names longer than 255 bytes are cut to 255.
std::vector<uint8_t> BuildPack(const PackDescription& pack);

// Writes bytes to a file-system path (parent folders are made); false on
// failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes);
bool WritePack(const PackDescription& pack, const std::string& path);

// A program file with a pack appended: the program's bytes, the block
// "VTER" whose pack offset is 16, then the pack. The recorded size is the
// program's size.
std::vector<uint8_t> AppendPackToProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack);

// The repair record of stored bytes: parity length 1024, the block count,
// the low 16 bits of each block's CRC-32, the parity block.
std::vector<uint8_t> BuildRepairRecord(const std::vector<uint8_t>& stored);

// One index record as read back.
struct PackListingEntry {
  uint32_t key = 0;
  std::string name;  // CP932, decoded
  uint8_t type = 0;
  uint8_t compression = 0;
  uint32_t size = 0;
  uint32_t storedSize = 0;
  uint64_t dataOffset = 0;
  uint32_t checksum = 0;
};
struct PackListing {
  uint32_t version = 0;
  std::vector<PackListingEntry> entries;
};
// Reads a pack's header and index; false with a reason when it is not a
// pack or its index is cut short.
bool ReadPackListing(const std::vector<uint8_t>& bytes, PackListing* listing, std::string* error);

// The name a file of a folder gets in a pack: the relative path (UTF-8,
// '/' separators) as CP932, ASCII letters in lower case, '\' between folders.
std::string PackNameFromPath(const std::string& relativeUtf8);

}  // namespace vt::tools
