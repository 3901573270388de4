// Reading the files of the compiled project: each is looked up by its fixed
// name in the locator's source order and read whole into one heap block, and
// then walked with a bounded cursor that never reads past the block. A file
// whose counts or lengths do not fit its block is refused with one error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_order.h"

namespace vt {

// Looks the file up and reads it whole. Returns the block (free it with
// std::free) and sets *size; null after the failure has been reported with
// the quit flag: not found 104060, a pack that failed to open 901040, any
// other lookup failure 104010 (a reader reports its own failures).
uint8_t* ReadCompiledFile(const char* name, uint32_t* size);

// Reports a compiled file whose contents do not fit its block: 104010 with
// the file name and the quit flag.
void ReportDamagedFile(const char* name);

// A bounded little-endian cursor over a block. Every read checks the bytes
// left; after a failed read the cursor stays failed and reads give 0.
struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  bool failed = false;

  size_t Left() const { return failed ? 0 : size - position; }
  bool Need(size_t n) {
    if (failed || n > size - position) {
      failed = true;
      return false;
    }
    return true;
  }
  bool Seek(size_t offset) {
    if (failed || offset > size) {
      failed = true;
      return false;
    }
    position = offset;
    return true;
  }
  bool Skip(size_t n) {
    if (!Need(n)) return false;
    position += n;
    return true;
  }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return data[position++];
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = ReadLe16(data + position);
    position += 2;
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    const uint32_t v = ReadLe32(data + position);
    position += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() {
    const uint64_t low = U32();
    const uint64_t high = U32();
    return failed ? 0 : (low | high << 32);
  }
  // The bytes of the next n bytes, or null when fewer are left.
  const uint8_t* Bytes(size_t n) {
    if (!Need(n)) return nullptr;
    const uint8_t* p = data + position;
    position += n;
    return p;
  }
  // A NUL-terminated text that lies wholly in the block; the cursor moves
  // past its terminator. Null when no terminator is left.
  const char* Text() {
    if (failed) return nullptr;
    const void* end = std::memchr(data + position, 0, size - position);
    if (end == nullptr) {
      failed = true;
      return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data + position);
    position = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
    return text;
  }
};

}  // namespace vt
