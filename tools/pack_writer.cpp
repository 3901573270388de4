/*
 * Builds pack files in memory and reads their index back. BuildPack first prepares each entry: the
 * name cut to 255 bytes, the type, optional zlib data and the repair record. It then writes a
 * 32-byte header, one index record per entry with offsets derived from the prepared sizes, and
 * each entry's stored bytes followed by its repair record. Damage fields replace single written
 * values or flip bytes after checksums and repair data were computed. ReadPackListing parses the
 * same header and index layout.
 */
#include "tools/pack_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/byte_order.h"
#include "common/hash.h"
#include "common/sjis.h"
#include "data/loader_constants.h"
#include "data/resources.h"
#include "platform/text/cp932.h"

namespace vt::tools {

namespace {

constexpr size_t BLOCK = PACK_REPAIR_BLOCK_SIZE;

// Little-endian writers; PutU32 and PutU64 are built from the narrower ones, low half first.
void PutU16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  PutU16(out, v);
  PutU16(out, v >> 16);
}
void PutU64(std::vector<uint8_t>* out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}

// Room starts at compressBound, zlib's worst case, and is shrunk to the size compress2 reports.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level) {
  uLongf room = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(room);
  compress2(out.data(), &room, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(room);
  return out;
}

// One entry after the preparation pass; its stored and repair sizes fix every later data offset.
struct Prepared {
  std::string name;
  uint8_t type = 0;
  uint8_t compression = 0;
  std::vector<uint8_t> stored;
  std::vector<uint8_t> repair;
};

}  // namespace

// Layout: block size, block count, the low 16 bits of each block's CRC, then one parity block that
// XORs all blocks offset by offset. Example with 1024-byte blocks and 2500 stored bytes: blocks of
// 1024, 1024 and 452 give 8 + 6 + 1024 = 1038 bytes.
std::vector<uint8_t> BuildRepairRecord(const std::vector<uint8_t>& stored) {
  std::vector<uint8_t> out;
  const size_t blocks = (stored.size() + BLOCK - 1) / BLOCK;
  PutU32(&out, static_cast<uint32_t>(BLOCK));
  PutU32(&out, static_cast<uint32_t>(blocks));
  std::vector<uint8_t> parity(BLOCK, 0);
  for (size_t k = 0; k < blocks; ++k) {
    const size_t length = std::min(BLOCK, stored.size() - k * BLOCK);
    PutU16(&out, ComputeCrc32(stored.data() + k * BLOCK, length) & 0xFFFFu);
    for (size_t t = 0; t < length; ++t) parity[t] ^= stored[k * BLOCK + t];
  }
  out.insert(out.end(), parity.begin(), parity.end());
  return out;
}

std::vector<uint8_t> BuildPack(const PackDescription& pack) {
  std::vector<Prepared> prepared;
  prepared.reserve(pack.entries.size());
  for (const PackEntry& e : pack.entries) {
    Prepared p;
    p.name = e.name.substr(0, 255);
    p.type = e.type ? *e.type : FileTypeFromExtension(p.name.c_str());
    p.compression = e.compress ? 1 : 0;
    p.stored = e.compress ? Compress(e.data, pack.compressionLevel) : e.data;
    const PackEntryDamage& d = e.damage;
    // Empty stored data, or an entry with its record switched off, gets only a zero parity length
    // (4 bytes).
    if (e.repairRecord && !p.stored.empty()) {
      p.repair = BuildRepairRecord(p.stored);
      // An override of 0 also cuts the record to its 4-byte length field.
      if (d.parityLength) {
        WriteLe32(p.repair.data(), *d.parityLength);
        if (*d.parityLength == 0) p.repair.resize(4);
      }
      if (d.blockCount) WriteLe32(p.repair.data() + 4, *d.blockCount);
      const size_t parityAt = p.repair.size() - BLOCK;
      // Flips apply only while the record still has more than its 8 header bytes, so a record cut
      // to 4 bytes is left as it is.
      for (size_t at : d.flipParityBytes)
        if (p.repair.size() > 8 && at < BLOCK) p.repair[parityAt + at] ^= 0xFF;
    } else {
      PutU32(&p.repair, 0);
    }
    prepared.push_back(std::move(p));
  }

  // Each record is 27 fixed bytes plus the name: key 4, length code 1, type 1, compression 1, two
  // sizes 4 + 4, offset 8, checksum 4. A 14-byte name takes 41.
  size_t indexSize = 0;
  for (const Prepared& p : prepared) indexSize += 27 + p.name.size();
  std::vector<uint8_t> out;
  for (const char c : PACK_MAGIC) out.push_back(static_cast<uint8_t>(c));
  if (pack.damage.badMagic) out[0] = 'X';
  PutU32(&out, pack.version);
  PutU32(&out, pack.damage.entryCount ? *pack.damage.entryCount : static_cast<uint32_t>(prepared.size()));
  uint32_t writtenIndexSize = static_cast<uint32_t>(indexSize);
  // An explicit indexSize override takes precedence over the one-byte shortening.
  if (pack.damage.lastRecordPastIndex && writtenIndexSize > 0) --writtenIndexSize;
  if (pack.damage.indexSize) writtenIndexSize = *pack.damage.indexSize;
  PutU32(&out, writtenIndexSize);
  // Pads the header to 32 bytes; the index starts right after it.
  out.resize(32, 0);

  // The first entry's data follows the index, e.g. index 41 bytes gives offset 73; each later
  // entry follows the previous stored bytes and repair record.
  uint64_t dataAt = 32 + indexSize;
  for (size_t i = 0; i < prepared.size(); ++i) {
    const Prepared& p = prepared[i];
    const PackEntryDamage& d = pack.entries[i].damage;
    // size is the content before compression, storedSize what lies in the pack.
    const uint32_t size = static_cast<uint32_t>(pack.entries[i].data.size());
    const uint32_t storedSize = static_cast<uint32_t>(p.stored.size());
    // The key hashes the plain name bytes with seed 0, not their inverted form.
    PutU32(&out, d.key ? *d.key : MurmurHash2(p.name.data(), p.name.size(), 0));
    // The length is written as a code; ReadPackListing turns it back through
    // MakePackNameLengthTable.
    out.push_back(PackNameLengthCode(static_cast<uint8_t>(p.name.size())));
    // Name bytes are stored bitwise inverted; the reader inverts them back.
    for (char c : p.name) out.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    out.push_back(p.type);
    out.push_back(d.compression ? *d.compression : p.compression);
    PutU32(&out, d.size ? *d.size : size);
    PutU32(&out, d.storedSize ? *d.storedSize : storedSize);
    PutU64(&out, d.dataOffset ? *d.dataOffset : dataAt);
    // The checksum covers the stored, possibly compressed, bytes before any flipStoredBytes.
    PutU32(&out, d.checksum ? *d.checksum : MurmurHash2(p.stored.data(), p.stored.size(), 0));
    dataAt += p.stored.size() + p.repair.size();
  }
  for (size_t i = 0; i < prepared.size(); ++i) {
    const Prepared& p = prepared[i];
    const size_t at = out.size();
    out.insert(out.end(), p.stored.begin(), p.stored.end());
    // Flip offsets beyond the stored bytes are ignored.
    for (size_t flip : pack.entries[i].damage.flipStoredBytes)
      if (flip < p.stored.size()) out[at + flip] ^= 0xFF;
    out.insert(out.end(), p.repair.begin(), p.repair.end());
  }
  // Truncation comes last and applies only when it is shorter than the finished pack.
  if (pack.damage.truncate && *pack.damage.truncate < out.size()) out.resize(*pack.damage.truncate);
  return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target(path);
  // A directory error is left in error; the open or write then fails and false is returned.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end sets eof and fail, which are normal here; only bad() signals a read error.
  return !in.bad();
}

bool WritePack(const PackDescription& pack, const std::string& path) { return WriteFileBytes(path, BuildPack(pack)); }

std::vector<uint8_t> AppendPackToProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack) {
  std::vector<uint8_t> out = program;
  // Tag, pack offset, and two zero words make 16 bytes, so the pack starts right after the block.
  out.insert(out.end(), {'V', 'T', 'E', 'R'});
  PutU32(&out, 16);  // the pack's offset from the block
  PutU32(&out, 0);   // no preview bitmap
  PutU32(&out, 0);
  out.insert(out.end(), pack.begin(), pack.end());
  return out;
}

bool ReadPackListing(const std::vector<uint8_t>& bytes, PackListing* listing, std::string* error) {
  listing->entries.clear();
  if (bytes.size() < 32 || bytes[0] != 'V' || bytes[1] != 'P' || bytes[2] != 'F' || bytes[3] != 0) {
    *error = "not a pack file";
    return false;
  }
  listing->version = ReadLe32(&bytes[4]);
  const uint32_t count = ReadLe32(&bytes[8]);
  const uint64_t indexSize = ReadLe32(&bytes[12]);
  // bytes.size() is at least 32 here, so the subtraction cannot wrap.
  if (indexSize > bytes.size() - 32) {
    *error = "the index runs past the end of the file";
    return false;
  }
  const std::array<uint8_t, 256> lengths = MakePackNameLengthTable();
  const uint8_t* index = bytes.data() + 32;
  uint64_t at = 0;
  for (uint32_t r = 0; r < count; ++r) {
    // Checks 5 bytes first so the length code at offset 4 can be read, then the whole record with
    // its decoded name length.
    if (indexSize - at < 5 || indexSize - at < 27u + lengths[255 - index[at + 4]]) {
      *error = "record " + std::to_string(r) + " runs past the end of the index";
      return false;
    }
    const uint8_t* rec = index + at;
    const uint8_t length = lengths[255 - rec[4]];
    PackListingEntry e;
    e.key = ReadLe32(rec);
    for (uint8_t i = 0; i < length; ++i) e.name.push_back(static_cast<char>(~rec[5 + i]));
    const uint8_t* tail = rec + 5 + length;
    e.type = tail[0];
    e.compression = tail[1];
    e.size = ReadLe32(tail + 2);
    e.storedSize = ReadLe32(tail + 6);
    // 64-bit offset from two little-endian halves, low first, as PutU64 writes it.
    e.dataOffset = ReadLe32(tail + 10) | static_cast<uint64_t>(ReadLe32(tail + 14)) << 32;
    e.checksum = ReadLe32(tail + 18);
    listing->entries.push_back(std::move(e));
    at += 27u + length;
  }
  return true;
}

// Converts to CP932 first. After a lead byte the trail byte is skipped, so a trail byte that
// equals an ASCII capital letter is not changed.
std::string PackNameFromPath(const std::string& relativeUtf8) {
  std::string name = plat::Utf8ToCp932(relativeUtf8);
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsLeadByte(name[i])) {
      ++i;
      continue;
    }
    if (name[i] == '/') name[i] = '\\';
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

}  // namespace vt::tools
