/*
 * Parses a save file image into a SaveListing and renders that listing as text. ReadListing checks
 * the "VTSD" header, reads a 1024-entry offset table, then walks the records from FIRST_RECORD to
 * the end of the file. ReadItem decodes each record body by kind: a zlib-compressed variable or
 * layer, a group of items, or a 500-slot memory block whose slot images are read as nested save
 * files one level deep. Every read goes through Cursor, which stops on the first overrun, so
 * damage after the header is recorded as problem texts instead of stopping the listing.
 * DescribeListing and DescribeItem walk the same structure recursively to produce indented lines.
 */
#include "tools/save_file_reader.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/text/cp932.h"

namespace vt::tools {

namespace {

// The first record follows the 16-byte header (magic and three words) and the 1024 four-byte table
// offsets: 16 + 4096 = 4112.
constexpr uint32_t FIRST_RECORD = 4112;

// A bounded cursor of its own: every read checks what is left.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ok = true;

  // at never passes size, so size - at cannot underflow. Once ok is false, every later read fails.
  bool Has(size_t n) const { return ok && n <= size - at; }
  const uint8_t* Take(size_t n) {
    if (!Has(n)) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = data + at;
    at += n;
    return p;
  }
  uint64_t Number(size_t n) {
    const uint8_t* p = Take(n);
    uint64_t v = 0;
    // Little-endian. A failed read returns 0.
    for (size_t i = 0; p != nullptr && i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
  }
  uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
};

bool Inflate(const uint8_t* stored, size_t storedSize, uint32_t rawSize, std::vector<uint8_t>* raw) {
  // A zlib stream grows at most about a thousandfold.
  if (rawSize > storedSize * 1100 + 1024) return false;
  raw->assign(rawSize, 0);
  uLongf length = rawSize;
  uint8_t none = 0;
  // An empty vector may have no data pointer, so a local byte is given to zlib instead.
  const int result = uncompress(rawSize != 0 ? raw->data() : &none, &length, stored, static_cast<uLong>(storedSize));
  // The stream must inflate to exactly the claimed size; a shorter result also fails.
  return result == Z_OK && length == rawSize;
}

bool DecodeVariable(const std::vector<uint8_t>& raw, uint16_t number, SavedVariable* v, std::string* problem) {
  Cursor c{raw.data(), raw.size()};
  v->number = number;
  v->type = static_cast<int32_t>(c.U32());
  const auto dimensions = static_cast<int32_t>(c.U32());
  if (!c.ok || dimensions < 0 || dimensions > 8) {
    *problem = "bad dimension count";
    return false;
  }
  // A failed size read leaves c.ok false, so the Take below then fails as well.
  for (int32_t d = 0; d < dimensions; ++d) v->sizes.push_back(static_cast<int32_t>(c.U32()));
  const uint32_t valueSize = c.U32();
  const uint8_t* values = c.Take(valueSize);
  if (values == nullptr) {
    *problem = "values run past the raw bytes";
    return false;
  }
  Cursor in{values, valueSize};
  // The number of values comes from the value bytes alone and is not checked against the sizes.
  while (in.at < valueSize) {
    if (v->type == 1) {
      v->integers.push_back(static_cast<int64_t>(in.Number(8)));
    } else if (v->type == 2) {
      const uint64_t bits = in.Number(8);
      double d = 0.0;
      std::memcpy(&d, &bits, 8);
      v->decimals.push_back(d);
    } else if (v->type == 3) {
      const uint32_t length = in.U32();
      const uint8_t* text = in.Take(length);
      // A string value is a 32-bit length followed by its bytes. A short read clears in.ok, which
      // is reported just below.
      if (text != nullptr) v->texts.emplace_back(reinterpret_cast<const char*>(text), length);
    } else {
      *problem = "unknown type " + std::to_string(v->type);
      return false;
    }
    if (!in.ok) {
      *problem = "a value runs past the value size";
      return false;
    }
  }
  return true;
}

bool DecodeLayer(const std::vector<uint8_t>& raw, SavedLayer* layer, std::string* problem) {
  Cursor c{raw.data(), raw.size()};
  const uint32_t block = c.U32();
  const uint32_t pixels = c.U32();
  // The layer block must be exactly 1600 bytes. The width and height are the two words at offset
  // 120 inside it.
  const uint8_t* b = c.Take(1600);
  if (!c.ok || block != 1600 || b == nullptr) {
    *problem = "bad layer block";
    return false;
  }
  Cursor size{b + 120, 8};
  layer->width = static_cast<int32_t>(size.U32());
  layer->height = static_cast<int32_t>(size.U32());
  const uint8_t* p = c.Take(pixels);
  if (p == nullptr) {
    *problem = "pixels run past the raw bytes";
    return false;
  }
  layer->pixels.assign(p, p + pixels);
  return true;
}

bool ReadListing(const std::vector<uint8_t>& bytes, int depth, SaveListing* listing);

// An item at the cursor: its header and body, decoded by kind. Slot images
// are read as save files in their turn, one level deep.
bool ReadItem(Cursor& c, bool packedSlots, int depth, ListedItem* item) {
  // The 12-byte item header holds a kind byte, one byte that is skipped, a 16-bit variable number,
  // the stored size and the raw size.
  item->kind = static_cast<uint8_t>(c.Number(1));
  c.Number(1);
  item->variable = static_cast<uint16_t>(c.Number(2));
  item->storedSize = c.U32();
  item->rawSize = c.U32();
  const uint8_t* body = c.Take(item->storedSize);
  if (body == nullptr) {
    item->problem = "the item runs past the end";
    return false;
  }
  // A memory block holds 500 slots, each a raw size and a stored size. Stream bytes follow only
  // when the raw size is nonzero.
  if (packedSlots) {
    Cursor s{body, item->storedSize};
    for (int slot = 0; slot < 500; ++slot) {
      ListedSlot listed;
      listed.size = s.U32();
      listed.storedSize = s.U32();
      if (!s.ok) {
        item->problem = "the slots end early";
        return false;
      }
      if (listed.size != 0) {
        const uint8_t* stream = s.Take(listed.storedSize);
        if (stream == nullptr || !Inflate(stream, listed.storedSize, listed.size, &listed.image)) {
          item->problem = "slot " + std::to_string(slot) + " does not inflate";
          return false;
        }
        if (depth == 0) {
          listed.listing.emplace_back();
          // The nested result is not checked. Its problem text stays in the nested listing and is
          // shown when the listing is described.
          ReadListing(listed.image, depth + 1, &listed.listing.back());
        }
      }
      item->slots.push_back(std::move(listed));
    }
    return true;
  }
  if (item->kind == 2) {
    Cursor g{body, item->storedSize};
    // Group members sit back to back inside the body with no compression of their own. Each member
    // is kept even when damaged so that it can still be described.
    while (g.at < item->storedSize) {
      ListedItem sub;
      const bool ok = ReadItem(g, false, depth, &sub);
      item->group.push_back(std::move(sub));
      if (!ok) {
        item->problem = "a variable of the group is damaged";
        return false;
      }
    }
    return true;
  }
  if (!Inflate(body, item->storedSize, item->rawSize, &item->raw)) {
    item->problem = "the stream does not inflate to the raw size";
    return false;
  }
  if (item->kind == 0) {
    SavedVariable v;
    // The decoded value is stored only on success. Otherwise the item keeps its raw bytes and the
    // problem text.
    if (!DecodeVariable(item->raw, item->variable, &v, &item->problem)) return false;
    item->value = std::move(v);
    return true;
  }
  if (item->kind == 1) {
    SavedLayer layer;
    if (!DecodeLayer(item->raw, &layer, &item->problem)) return false;
    item->layer = std::move(layer);
    return true;
  }
  item->problem = "unknown kind " + std::to_string(item->kind);
  return false;
}

// ---- Describing ------------------------------------------------------------

const char* TypeName(int32_t type) {
  switch (type) {
    case 1:
      return "integer";
    case 2:
      return "decimal";
    case 3:
      return "string";
    default:
      return "type?";
  }
}

std::string Quoted(const std::string& cp932) {
  std::string shown;
  for (char ch : plat::Cp932ToUtf8(cp932)) {
    // The text is converted from CP932 to UTF-8, and quotes and backslashes are escaped.
    if (ch == '"' || ch == '\\') shown += '\\';
    shown += ch;
  }
  return "\"" + shown + "\"";
}

// The values, the first eight of them when there are more.
std::string Values(const SavedVariable& v) {
  std::vector<std::string> shown;
  // Any type other than 1 or 2 is counted by its texts.
  const size_t count = v.type == 1 ? v.integers.size() : v.type == 2 ? v.decimals.size() : v.texts.size();
  for (size_t i = 0; i < count && i < 8; ++i) {
    char number[40];
    if (v.type == 1) {
      std::snprintf(number, sizeof number, "%" PRId64, v.integers[i]);
      shown.emplace_back(number);
    } else if (v.type == 2) {
      std::snprintf(number, sizeof number, "%.17g", v.decimals[i]);
      shown.emplace_back(number);
    } else {
      shown.push_back(Quoted(v.texts[i]));
    }
  }
  std::string out;
  for (const std::string& s : shown) out += (out.empty() ? "" : " ") + s;
  // With 10 values this shows the first eight followed by " ... (10 values)".
  if (count > 8) out += " ... (" + std::to_string(count) + " values)";
  return out;
}

std::string Shape(const SavedVariable& v) {
  if (v.sizes.empty()) return "single";
  std::string out;
  // Sizes 3 and 4 are shown as "[3 x 4]".
  for (int32_t s : v.sizes) out += (out.empty() ? "" : " x ") + std::to_string(s);
  return "[" + out + "]";
}

void DescribeItem(const ListedItem& item, const std::string& indent, std::string* out);

void DescribeListing(const SaveListing& l, const std::string& indent, std::string* out) {
  char line[160];
  std::snprintf(line, sizeof line, "%sversion %u, entry count %u, table slots %u\n", indent.c_str(), l.version,
                l.entryCount, l.tableSlots);
  *out += line;
  *out += indent + "table:";
  for (const auto& [number, offset] : l.table) *out += " " + std::to_string(number) + "@" + std::to_string(offset);
  *out += "\n";
  for (const ListedRecord& r : l.records) {
    std::snprintf(line, sizeof line, "%sentry %u at %u: ", indent.c_str(), r.number, r.offset);
    *out += line;
    DescribeItem(r.item, indent, out);
  }
  if (!l.problem.empty()) *out += indent + "problem: " + l.problem + "\n";
}

void DescribeItem(const ListedItem& item, const std::string& indent, std::string* out) {
  char line[160];
  std::snprintf(line, sizeof line, "stored %u, raw %u", item.storedSize, item.rawSize);
  const std::string sizes = line;
  // Slots are tested before the kind because a memory block is stored with kind 0.
  if (!item.slots.empty()) {
    size_t used = 0;
    for (const ListedSlot& s : item.slots) used += s.size != 0 ? 1 : 0;
    *out += "memory slots, " + sizes + ", " + std::to_string(used) + " in use\n";
    for (size_t i = 0; i < item.slots.size(); ++i) {
      if (item.slots[i].size == 0) continue;
      *out += indent + "  slot " + std::to_string(i) + ": " + std::to_string(item.slots[i].size) + " bytes\n";
      for (const SaveListing& l : item.slots[i].listing) DescribeListing(l, indent + "    ", out);
    }
  } else if (item.kind == 2) {
    *out += "group, " + sizes + ", " + std::to_string(item.group.size()) + " variables\n";
    for (const ListedItem& sub : item.group) {
      *out += indent + "  ";
      DescribeItem(sub, indent + "  ", out);
    }
  } else if (item.value) {
    const SavedVariable& v = *item.value;
    *out += "variable " + std::to_string(item.variable) + ", " + sizes + ": " + TypeName(v.type) + " " + Shape(v) +
            " = " + Values(v) + "\n";
  } else if (item.layer) {
    std::snprintf(line, sizeof line, "layer, %s: %d x %d, %zu pixel bytes\n", sizes.c_str(), item.layer->width,
                  item.layer->height, item.layer->pixels.size());
    *out += line;
  } else {
    *out += "kind " + std::to_string(item.kind) + ", " + sizes + "\n";
  }
  if (!item.problem.empty()) *out += indent + "  problem: " + item.problem + "\n";
}

bool ReadListing(const std::vector<uint8_t>& bytes, int depth, SaveListing* listing) {
  *listing = SaveListing{};
  if (bytes.size() < FIRST_RECORD || std::memcmp(bytes.data(), "VTSD", 4) != 0) {
    listing->problem =
        bytes.size() >= 4 && std::memcmp(bytes.data(), "VTSD", 4) == 0 ? "the table is cut short" : "not a save file";
    return false;
  }
  Cursor c{bytes.data(), bytes.size(), 4};
  listing->version = c.U32();
  listing->entryCount = c.U32();
  listing->tableSlots = c.U32();
  // Table entries are numbered 1 to 1024, and a zero offset marks an unused entry.
  for (uint32_t n = 1; n <= 1024; ++n) {
    const uint32_t offset = c.U32();
    if (offset != 0) listing->table.emplace_back(n, offset);
  }
  // Records are read from FIRST_RECORD onward whatever the table says, so records that no table
  // entry points to are listed too.
  c.at = FIRST_RECORD;
  while (c.at < bytes.size()) {
    ListedRecord r;
    r.offset = static_cast<uint32_t>(c.at);
    r.number = c.U32();
    // A failed number read has already cleared c.ok, so that case also ends here.
    if (!c.Has(12)) {
      listing->problem = "a record is cut short at " + std::to_string(r.offset);
      break;
    }
    // Record 1024 whose kind byte and both variable-number bytes are zero is read as the memory
    // slot block. The skipped byte at c.at + 1 is not looked at.
    const bool packed = r.number == 1024 && bytes[c.at] == 0 && bytes[c.at + 2] == 0 && bytes[c.at + 3] == 0;
    ReadItem(c, packed, depth, &r.item);
    // Only an overrun clears c.ok. A record that fails to decode inside its own bounds keeps the
    // walk going.
    const bool whole = c.ok;
    listing->records.push_back(std::move(r));
    if (!whole) {
      listing->problem = "the records end inside a record";
      break;
    }
  }
  // Damage past the header still returns true, with the problem set on the listing.
  return true;
}

}  // namespace

bool ReadSaveListing(const std::vector<uint8_t>& bytes, SaveListing* listing) { return ReadListing(bytes, 0, listing); }

const ListedRecord* FindListedEntry(const SaveListing& listing, uint32_t number) {
  // The entry number leads to an offset, and the record is the one that begins at that offset. The
  // result is null when the number is not in the table or no record begins there.
  for (const auto& [n, offset] : listing.table) {
    if (n != number) continue;
    for (const ListedRecord& r : listing.records)
      if (r.offset == offset) return &r;
  }
  return nullptr;
}

std::string DescribeSaveListing(const SaveListing& listing) {
  std::string out;
  DescribeListing(listing, "", &out);
  return out;
}

}  // namespace vt::tools
