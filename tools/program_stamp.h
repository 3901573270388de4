// Our stamping of a program file that carries its game: the program's
// bytes with its recorded size (the ELF section ".vt_res", found through the
// section headers) set to their own length, then the appended block
// ("VTER", the pack's offset from the block, the preview's length, 4 zero
// bytes, the preview, the pack). vtstamp is the program around it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt::tools {

// Where a section's bytes lie in an ELF file (64-bit, little-endian):
// false with a reason when the file is no such ELF file or has no section
// of that name inside the file.
bool FindElfSection(const std::vector<uint8_t>& elf, const std::string& name, uint64_t* offset, uint64_t* size,
                    std::string* error);

// The block appended at the recorded size.
std::vector<uint8_t> BuildAppendedBlock(const std::vector<uint8_t>& pack, const std::vector<uint8_t>& preview);

// The stamped program: a copy of program with its recorded size set to the
// program's length and the block appended. False (and error) when the
// program has no 4-byte ".vt_res" section or is too large to record.
bool StampProgram(const std::vector<uint8_t>& program, const std::vector<uint8_t>& pack,
                  const std::vector<uint8_t>& preview, std::vector<uint8_t>* out, std::string* error);

}  // namespace vt::tools
