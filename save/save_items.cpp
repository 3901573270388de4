// Building items: the raw bytes of a variable, compressed behind an item
// header into a numbered buffer, and groups of such items.
#include <bit>
#include <cstring>
#include <exception>

#include "common/byte_order.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "save/commands/save_commands.h"
#include "script/variables.h"

namespace vt {

namespace {

// Appends v as four little-endian bytes; PutI32 stores an int32 by its two's-complement bits.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  WriteLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }

void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  WriteLe64(b, v);
  out.insert(out.end(), b, b + 8);
}

// Eight bytes per element of a number array, little-endian.
template <typename T>
void PutNumbers(std::vector<uint8_t>& out, const T* values, size_t count) {
  // T is an 8-byte number, so on a little-endian host the array already has the file layout and
  // one copy is enough; the copy is skipped for count 0.
  const size_t at = out.size();
  out.resize(at + count * 8);
  if constexpr (std::endian::native == std::endian::little) {
    if (count != 0) std::memcpy(out.data() + at, values, count * 8);
  } else {
    for (size_t i = 0; i < count; ++i) WriteLe64(out.data() + at + i * 8, std::bit_cast<uint64_t>(values[i]));
  }
}

// A four-byte length, then the bytes without a terminator; a null text is stored as length 0.
void PutText(std::vector<uint8_t>& out, const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  PutU32(out, static_cast<uint32_t>(length));
  if (length != 0) out.insert(out.end(), text, text + length);
}

void OutOfMemoryBox() { ShowMessageBox("", "%s", SysText("メモリ不足です.")); }

}  // namespace

// Layout: type, dimension count, a four-byte payload length, then the payload. One element uses
// dimension count 0 and no sizes: an integer element takes 4+4+4+8 = 20 bytes, and the text "abc"
// takes 4+4+4+(4+3) = 19 bytes with payload length 7.
size_t SerializeVariable(std::vector<uint8_t>& out, int32_t variable, bool whole, int64_t element) {
  const size_t start = out.size();
  const VariableRecord* v = VariableAt(variable);
  const int32_t type = v != nullptr ? v->type : 0;
  PutI32(out, type);
  if (!whole) {
    PutI32(out, 0);
    if (type == VARIABLE_STRING) {
      const char* text = ReadElementString(variable, element);
      const size_t length = text != nullptr ? std::strlen(text) : 0;
      PutU32(out, static_cast<uint32_t>(4 + length));
      PutText(out, text);
    } else {
      PutU32(out, 8);
      if (type == VARIABLE_DECIMAL)
        PutU64(out, std::bit_cast<uint64_t>(ReadElementDouble(variable, element)));
      else
        PutU64(out, static_cast<uint64_t>(ReadElementInt(variable, element)));
    }
    return out.size() - start;
  }
  const int32_t dimensions = v != nullptr ? v->dimensionCount : 0;
  PutI32(out, dimensions);
  for (int32_t d = 0; d < dimensions && d < MAX_DIMENSIONS; ++d) PutI32(out, v->dimensionSizes[d]);
  const size_t count = v != nullptr && v->elementCount > 0 ? static_cast<size_t>(v->elementCount) : 0;
  // The length is written as 0 and filled in at the end, once the payload is known; three integers
  // give 24.
  const size_t sizeAt = out.size();
  PutU32(out, 0);
  if (type == VARIABLE_INTEGER && v->intElements != nullptr) {
    PutNumbers(out, v->intElements, count);
  } else if (type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
    PutNumbers(out, v->decimalElements, count);
  } else if (type == VARIABLE_STRING) {
    // Through the element reader, so that system variables give their
    // current texts.
    for (size_t i = 0; i < count; ++i) PutText(out, ReadElementString(variable, static_cast<int64_t>(i)));
  }
  WriteLe32(out.data() + sizeAt, static_cast<uint32_t>(out.size() - sizeAt - 4));
  return out.size() - start;
}

int64_t SerializeSaveItem(int32_t dno, bool isLayer, int32_t variable, int64_t element, bool whole,
                          const LayerRecord* layer) {
  // The raw bytes are built in the scratch first, since the room to reserve depends on their size.
  std::vector<uint8_t>& raw = SaveScratch();
  raw.clear();
  try {
    if (isLayer) {
      if (layer != nullptr) SerializeLayer(raw, *layer);
    } else {
      SerializeVariable(raw, variable, whole, element);
    }
  } catch (const std::exception&) {  // no memory, or an image too large for the format
    OutOfMemoryBox();
    return -1;
  }
  DnoBuffer& buffer = DnoBufferOf(dno);
  // Room for the header and the compressed output is reserved before anything is written, and the
  // header pointer is taken only after the reserve.
  const size_t room = DeflateRoom(raw.size());
  if (raw.size() > UINT32_MAX || !ReserveDnoBuffer(buffer, ITEM_HEADER_SIZE + room)) {
    OutOfMemoryBox();
    return -1;
  }
  uint8_t* header = buffer.data + buffer.size;
  // Header: the kind, a 1, the variable number in 16 bits (0 for a layer), then the stored and raw
  // lengths at offsets 4 and 8.
  header[0] = isLayer ? ITEM_LAYER : ITEM_VARIABLE;
  header[1] = 1;
  WriteLe16(header + 2, static_cast<uint16_t>(isLayer ? 0 : variable));
  const int64_t stored = DeflateSaveBytes(raw.data(), raw.size(), header + ITEM_HEADER_SIZE, room);
  // The buffer size is a 32-bit count, so an item that would take it past UINT32_MAX is refused.
  if (stored < 0 || buffer.size + uint64_t{ITEM_HEADER_SIZE} + static_cast<uint64_t>(stored) > UINT32_MAX) {
    OutOfMemoryBox();
    return -1;
  }
  WriteLe32(header + 4, static_cast<uint32_t>(stored));
  WriteLe32(header + 8, static_cast<uint32_t>(raw.size()));
  // The size grows only here, so after any failure above the buffer's size is unchanged.
  buffer.size += static_cast<uint32_t>(ITEM_HEADER_SIZE + stored);
  return ITEM_HEADER_SIZE + stored;
}

int32_t BuildGroupItem(int32_t dno, int8_t type, uint8_t scope) {
  DnoBuffer& buffer = DnoBufferOf(dno);
  if (!ReserveDnoBuffer(buffer, ITEM_HEADER_SIZE)) {
    OutOfMemoryBox();
    return -1;
  }
  const uint32_t start = buffer.size;
  // The group header is zeroed and counted first; its two lengths are filled in after the members
  // are appended behind it.
  std::memset(buffer.data + start, 0, ITEM_HEADER_SIZE);
  buffer.data[start] = ITEM_GROUP;
  buffer.data[start + 1] = 1;
  buffer.size += ITEM_HEADER_SIZE;
  uint64_t stored = 0;
  uint64_t raw = 0;
  // The item header holds 16 bits of the variable number, so numbers above
  // 65535 (which no script can name) are left out.
  for (int32_t n = 0; n <= g_variableCount && n <= 0xFFFF; ++n) {
    const VariableRecord* v = VariableAt(n);
    if (v == nullptr || v->scope != scope || v->type != type) continue;
    const uint32_t at = buffer.size;
    const int64_t length = SerializeSaveItem(dno, false, n, 0, true, nullptr);
    if (length < 0) return -1;
    stored += static_cast<uint64_t>(length);
    // Each member's raw length is read back from offset 8 of its own header, and that header is
    // added, so the group's raw count covers the members' headers and raw bytes.
    raw += ReadLe32(buffer.data + at + 8) + uint64_t{ITEM_HEADER_SIZE};
    if (stored > UINT32_MAX || raw > UINT32_MAX) {
      OutOfMemoryBox();
      return -1;
    }
  }
  // Stored is the sum of member item lengths: members of 12+20 and 12+30 bytes give 74.
  WriteLe32(buffer.data + start + 4, static_cast<uint32_t>(stored));
  WriteLe32(buffer.data + start + 8, static_cast<uint32_t>(raw));
  return 0;
}

}  // namespace vt
