/*
 * Stamps an ELF program with its game data. FindElfSection reads the 64-bit little-endian ELF
 * header, then the section header table and the section-name string table, and checks every range
 * it uses against the file length. StampProgram uses it to find the recorded-size section. In a
 * copy of the program it writes the program's own length as four little-endian bytes at the start
 * of that section, then appends the block that BuildAppendedBlock forms from the pack and the
 * preview. The recorded value is therefore the offset at which the appended block begins.
 */
#include "tools/program_stamp.h"

#include <cstring>
#include <limits>

#include "common/byte_order.h"
#include "platform/core/recorded_size.h"
#include "shell/appended_data.h"

namespace vt::tools {

namespace {

// These are the sizes of the ELF64 file header and of one ELF64 section header. An entry size
// below 64 would let the reads at 0x18 and 0x20 run into the next entry.
constexpr size_t ELF_HEADER_SIZE = 64;
constexpr size_t SECTION_HEADER_SIZE = 64;

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  WriteLe32(b, v);
  out->insert(out->end(), b, b + 4);
}

// Whether [offset, offset + length) lies inside a file of size bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

}  // namespace

bool FindElfSection(const std::vector<uint8_t>& elf, const std::string& name, uint64_t* offset, uint64_t* size,
                    std::string* error) {
  const uint8_t* p = elf.data();
  if (elf.size() < ELF_HEADER_SIZE || std::memcmp(p,
                                                  "\x7f"
                                                  "ELF",
                                                  4) != 0) {
    *error = "not an ELF file";
    return false;
  }
  // Byte 4 of the ELF identification is the class (2 means 64-bit) and byte 5 is the data encoding
  // (1 means little-endian).
  if (p[4] != 2 || p[5] != 1) {
    *error = "not a 64-bit little-endian ELF file";
    return false;
  }
  // These are e_shoff, e_shentsize, e_shnum and e_shstrndx: the start of the section header table,
  // the size and number of its entries, and which entry describes the section-name string table.
  const uint64_t sectionsAt = ReadLe64(p + 0x28);
  const uint16_t entrySize = ReadLe16(p + 0x3A);
  const uint16_t count = ReadLe16(p + 0x3C);
  const uint16_t namesIndex = ReadLe16(p + 0x3E);
  // The product of two 16-bit values cannot overflow 64 bits, so the whole table is checked with a
  // single range test.
  if (entrySize < SECTION_HEADER_SIZE || namesIndex >= count ||
      !Inside(sectionsAt, static_cast<uint64_t>(entrySize) * count, elf.size())) {
    *error = "the section headers lie outside the file";
    return false;
  }
  const uint8_t* names = p + sectionsAt + static_cast<uint64_t>(namesIndex) * entrySize;
  const uint64_t namesAt = ReadLe64(names + 0x18);
  const uint64_t namesSize = ReadLe64(names + 0x20);
  if (!Inside(namesAt, namesSize, elf.size())) {
    *error = "the section names lie outside the file";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* h = p + sectionsAt + static_cast<uint64_t>(i) * entrySize;
    const uint32_t nameAt = ReadLe32(h);
    // The name and its terminating NUL must both fit in the string table. Comparing that NUL as
    // well makes the match exact, so a name "a" does not match a section named "ab".
    if (nameAt >= namesSize || namesSize - nameAt < name.size() + 1) continue;
    if (std::memcmp(p + namesAt + nameAt, name.c_str(), name.size() + 1) != 0) continue;
    *offset = ReadLe64(h + 0x18);
    *size = ReadLe64(h + 0x20);
    if (!Inside(*offset, *size, elf.size())) {
      *error = "the section " + name + " lies outside the file";
      return false;
    }
    return true;
  }
  *error = "no section " + name;
  return false;
}

std::vector<uint8_t> BuildAppendedBlock(const std::vector<uint8_t>& pack, const std::vector<uint8_t>& preview) {
  // Header layout: the four marker bytes, the pack's offset from the block's start, the preview
  // length, then a zero word.
  std::vector<uint8_t> out(APPENDED_MARKER, APPENDED_MARKER + 4);
  PutU32(&out, static_cast<uint32_t>(APPENDED_BLOCK_HEADER_SIZE + preview.size()));
  PutU32(&out, static_cast<uint32_t>(preview.size()));
  PutU32(&out, 0);
  out.insert(out.end(), preview.begin(), preview.end());
  out.insert(out.end(), pack.begin(), pack.end());
  return out;
}

bool StampProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack,
                  const std::vector<uint8_t>& preview, std::vector<uint8_t>* out, std::string* error) {
  uint64_t offset = 0;
  uint64_t size = 0;
  if (!FindElfSection(program, plat::RECORDED_SIZE_SECTION, &offset, &size, error)) return false;
  if (size < 4) {
    *error = std::string("the section ") + plat::RECORDED_SIZE_SECTION + " holds less than 4 bytes";
    return false;
  }
  // The program length and the pack offset (header size plus preview length) each go into 32-bit
  // fields, so both are kept within the signed 32-bit range.
  if (program.size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
      preview.size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - APPENDED_BLOCK_HEADER_SIZE) {
    *error = "the program or the preview is too large";
    return false;
  }
  *out = program;
  // The section lies inside the file and holds at least four bytes, so this write stays inside the
  // copy.
  WriteLe32(out->data() + offset, static_cast<uint32_t>(program.size()));
  const std::vector<uint8_t> block = BuildAppendedBlock(pack, preview);
  out->insert(out->end(), block.begin(), block.end());
  return true;
}

}  // namespace vt::tools
