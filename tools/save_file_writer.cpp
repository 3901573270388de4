/*
 * Builds save-file bytes. BuildSaveFile writes the 16-byte header and a zeroed offset table, then
 * appends each entry's record and fills that entry's table slot as it goes. Each record's item
 * comes from BuildSavedItem, which turns variables and layers into raw bytes through
 * BuildRawVariable and BuildRawLayer and compresses them with Deflate behind a 12-byte item
 * header. Groups nest such items and packed slots concatenate streams. SaveFileDamage fields
 * replace header values, table offsets or the file length after the full layout is built.
 */
#include "tools/save_file_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace vt::tools {

namespace {

constexpr uint32_t FORMAT_VERSION = 480;
constexpr uint32_t TABLE_SLOTS = 1024;
// 4112 is the 16-byte header (magic, version, count, slot count) plus 1024 four-byte offsets.
// Entry n's offset sits at 12 + 4n, so entry 1 is at 16 and entry 1024 ends at 4112.
constexpr uint32_t FIRST_RECORD = 16 + 4 * TABLE_SLOTS;
constexpr uint32_t BLOCK_SIZE = 1600;

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// zlib's compress2 at level 1, as older builds of the engine wrote items,
// through a compressor kept per thread: damage sweeps build thousands of
// files, and making and freeing zlib's state for each item cost more than
// the items (the same bytes either way).
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  // Holds one z_stream per thread. ready tells whether deflateInit succeeded, and the destructor
  // ends the stream at thread exit only in that case.
  struct KeptStream {
    z_stream stream{};
    bool ready = false;
    ~KeptStream() {
      if (ready) deflateEnd(&stream);
    }
  };
  thread_local KeptStream kept;
  if (!kept.ready) {
    if (deflateInit(&kept.stream, 1) != Z_OK) throw std::runtime_error("deflateInit failed");
    kept.ready = true;
  } else if (deflateReset(&kept.stream) != Z_OK) {
    throw std::runtime_error("deflateReset failed");
  }
  // compressBound is the worst case for one-shot compression, so a single deflate call with
  // Z_FINISH can end the stream; any other result is thrown as a failure.
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(raw.size())));
  uint8_t none = 0;
  // An empty input still gets a valid next_in pointer; with avail_in at 0, zlib reads nothing from
  // it.
  kept.stream.next_in = raw.empty() ? &none : const_cast<uint8_t*>(raw.data());
  kept.stream.avail_in = static_cast<uInt>(raw.size());
  kept.stream.next_out = out.data();
  kept.stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&kept.stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(kept.stream.total_out);
  return out;
}

void PutHeader(std::vector<uint8_t>& out, uint8_t kind, uint16_t variable, uint32_t stored, uint32_t raw) {
  Put8(out, kind);
  Put8(out, 1);
  Put16(out, variable);
  Put32(out, stored);
  Put32(out, raw);
}

// A kind-0 or kind-1 item: header and one zlib stream.
std::vector<uint8_t> CompressedItem(uint8_t kind, uint16_t variable, const std::vector<uint8_t>& raw) {
  const std::vector<uint8_t> stream = Deflate(raw);
  std::vector<uint8_t> out;
  PutHeader(out, kind, variable, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(raw.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace

SavedVariable SavedInteger(uint16_t number, std::vector<int32_t> sizes, std::vector<int64_t> values) {
  SavedVariable v;
  v.number = number;
  v.type = 1;
  v.sizes = std::move(sizes);
  v.integers = std::move(values);
  return v;
}

SavedVariable SavedDecimal(uint16_t number, std::vector<int32_t> sizes, std::vector<double> values) {
  SavedVariable v;
  v.number = number;
  v.type = 2;
  v.sizes = std::move(sizes);
  v.decimals = std::move(values);
  return v;
}

SavedVariable SavedText(uint16_t number, std::vector<int32_t> sizes, std::vector<std::string> values) {
  SavedVariable v;
  v.number = number;
  v.type = 3;
  v.sizes = std::move(sizes);
  v.texts = std::move(values);
  return v;
}

// Example: SavedInteger(5, {2}, {7, 9}) gives type 1, D 1, size 2, value size 16, then two
// eight-byte integers, 32 bytes in all. Any type other than 1 or 2 is written as texts, each a u32
// length followed by its bytes.
std::vector<uint8_t> BuildRawVariable(const SavedVariable& variable) {
  std::vector<uint8_t> values;
  if (variable.type == 1) {
    for (int64_t v : variable.integers) Put64(values, static_cast<uint64_t>(v));
  } else if (variable.type == 2) {
    for (double d : variable.decimals) {
      uint64_t bits = 0;
      std::memcpy(&bits, &d, 8);
      Put64(values, bits);
    }
  } else {
    for (const std::string& t : variable.texts) {
      Put32(values, static_cast<uint32_t>(t.size()));
      values.insert(values.end(), t.begin(), t.end());
    }
  }
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(variable.type));
  Put32(out, static_cast<uint32_t>(variable.sizes.size()));
  for (int32_t s : variable.sizes) Put32(out, static_cast<uint32_t>(s));
  Put32(out, static_cast<uint32_t>(values.size()));
  out.insert(out.end(), values.begin(), values.end());
  return out;
}

// Example: a 2 x 3 layer with 24 pixel bytes gives 4 + 4 + 1600 + 24 = 1632 raw bytes. The second
// field is the pixel vector's byte count as given, not one derived from width and height.
std::vector<uint8_t> BuildRawLayer(const SavedLayer& layer) {
  std::vector<uint8_t> out;
  Put32(out, BLOCK_SIZE);
  Put32(out, static_cast<uint32_t>(layer.pixels.size()));
  const size_t block = out.size();
  out.resize(block + BLOCK_SIZE, 0);
  Set32(out, block + 120, static_cast<uint32_t>(layer.width));
  Set32(out, block + 124, static_cast<uint32_t>(layer.height));
  out.insert(out.end(), layer.pixels.begin(), layer.pixels.end());
  return out;
}

std::vector<uint8_t> BuildSavedItem(const SavedItem& item) {
  switch (item.kind) {
    case SavedItem::Kind::VARIABLE:
      return CompressedItem(0, item.variable.number, BuildRawVariable(item.variable));
    case SavedItem::Kind::LAYER:
      return CompressedItem(1, 0, BuildRawLayer(item.layer));
    case SavedItem::Kind::GROUP: {
      std::vector<uint8_t> body;
      uint32_t raw = 0;
      for (const SavedVariable& v : item.group) {
        const std::vector<uint8_t> sub = CompressedItem(0, v.number, BuildRawVariable(v));
        // A group's raw size sums each member's raw variable bytes plus its 12-byte item header.
        // The body holds the members' compressed items back to back.
        raw += static_cast<uint32_t>(BuildRawVariable(v).size()) + 12;
        body.insert(body.end(), sub.begin(), sub.end());
      }
      std::vector<uint8_t> out;
      PutHeader(out, 2, 0, static_cast<uint32_t>(body.size()), raw);
      out.insert(out.end(), body.begin(), body.end());
      return out;
    }
    case SavedItem::Kind::PACKED_SLOTS: {
      std::vector<uint8_t> body;
      uint32_t raw = 0;
      // All 500 slots are written. A missing or empty image gives sizes 0 and 0 with no stream and
      // adds 8 to the raw size.
      for (size_t slot = 0; slot < 500; ++slot) {
        const std::vector<uint8_t> empty;
        const std::vector<uint8_t>& image = slot < item.slots.size() ? item.slots[slot] : empty;
        const std::vector<uint8_t> stream = image.empty() ? std::vector<uint8_t>() : Deflate(image);
        Put32(body, static_cast<uint32_t>(image.size()));
        Put32(body, static_cast<uint32_t>(stream.size()));
        body.insert(body.end(), stream.begin(), stream.end());
        raw += 8 + static_cast<uint32_t>(image.size());
      }
      std::vector<uint8_t> out;
      // Packed slots carry the header of a kind-0 item with variable 0, so the header alone does
      // not tell them apart from a variable item.
      PutHeader(out, 0, 0, static_cast<uint32_t>(body.size()), raw);
      out.insert(out.end(), body.begin(), body.end());
      return out;
    }
    case SavedItem::Kind::CONTENT:
      return CompressedItem(item.contentKind, item.contentVariable, item.content);
    case SavedItem::Kind::RAW:
      return item.raw;
  }
  return {};
}

std::vector<uint8_t> BuildSaveFile(const std::vector<SavedEntry>& entries, const SaveFileDamage& damage) {
  std::vector<uint8_t> out = {'V', 'T', 'S', 'D'};
  Put32(out, damage.version.value_or(FORMAT_VERSION));
  Put32(out, damage.entryCount.value_or(static_cast<uint32_t>(entries.size())));
  Put32(out, TABLE_SLOTS);
  out.resize(FIRST_RECORD, 0);
  // The table slot gets out.size() before the entry number is written, so the offset points at the
  // record's number field. Numbers outside 1..1024 still get a record but no table slot. When a
  // number repeats, the later record's offset stays in the table.
  for (const SavedEntry& e : entries) {
    if (e.number >= 1 && e.number <= TABLE_SLOTS)
      Set32(out, 12 + 4 * size_t{e.number}, static_cast<uint32_t>(out.size()));
    Put32(out, e.number);
    const std::vector<uint8_t> item = BuildSavedItem(e.item);
    out.insert(out.end(), item.begin(), item.end());
  }
  // Damaged offsets are set after every record, so they replace the real ones. Truncation then
  // only ever shortens the file.
  for (const auto& [number, offset] : damage.tableEntries) Set32(out, 12 + 4 * size_t{number}, offset);
  if (damage.truncate && *damage.truncate < out.size()) out.resize(*damage.truncate);
  return out;
}

}  // namespace vt::tools
