// Our own writer of save files (".sd") and memory-slot images, kept apart
// from the engine's save code so that each checks the other: the engine
// loads what this writes, and tools/save_file_reader.h reads what the
// engine writes. All integers little-endian; the layout:
//
//   file:   "VTSD", 480, entry count, 1024, offset table (u32 for entry n at
//           12 + 4n), then from 4112 the records: entry number (u32), item
//   item:   kind (0 variable, 1 layer, 2 group), 1, variable number (16
//           bits), stored size S, raw size R, then S bytes: one zlib
//           stream of the raw bytes, or a group's variable items
//   variable raw: type, D, D sizes, value size, values (i64, double, or
//           u32 length + bytes per element)
//   layer raw: 1600, width x 4 x height, a 1600-byte block (width at 120,
//           height at 124), the BGRA pixels
//   packed slots: an item header of kind 0 / variable 0, then per slot
//           0..499: slot size, stored size, the image as one zlib stream
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::tools {

// A variable as stored: its header number, type, stored dimension sizes
// (none: a single element, D = 0) and values of its type.
struct SavedVariable {
  uint16_t number = 0;
  int32_t type = 1;  // 1 integer, 2 decimal, 3 string
  std::vector<int32_t> sizes = {};
  std::vector<int64_t> integers = {};
  std::vector<double> decimals = {};
  std::vector<std::string> texts = {};  // CP932
};

SavedVariable SavedInteger(uint16_t number, std::vector<int32_t> sizes, std::vector<int64_t> values);
SavedVariable SavedDecimal(uint16_t number, std::vector<int32_t> sizes, std::vector<double> values);
SavedVariable SavedText(uint16_t number, std::vector<int32_t> sizes, std::vector<std::string> values);

struct SavedLayer {
  int32_t width = 1;
  int32_t height = 1;
  std::vector<uint8_t> pixels = {};  // BGRA, width x 4 x height
};

struct SavedItem {
  enum class Kind : uint8_t { VARIABLE, LAYER, GROUP, PACKED_SLOTS, CONTENT, RAW };
  Kind kind = Kind::VARIABLE;
  SavedVariable variable = {};
  SavedLayer layer = {};
  std::vector<SavedVariable> group = {};
  // PACKED_SLOTS: up to 500 slot images in slot order (empty: no image).
  std::vector<std::vector<uint8_t>> slots = {};
  // CONTENT: an item of this kind and variable number whose raw bytes are
  // these, compressed (for damaged raw bytes).
  uint8_t contentKind = 0;
  uint16_t contentVariable = 0;
  std::vector<uint8_t> content = {};
  // RAW: the item's bytes as they stand (for damaged items).
  std::vector<uint8_t> raw = {};
};

struct SavedEntry {
  uint32_t number = 1;  // 1..1024
  SavedItem item = {};
};

// Damage to a file: fields written instead of the real ones.
struct SaveFileDamage {
  std::optional<uint32_t> version;
  std::optional<uint32_t> entryCount;
  std::vector<std::pair<uint32_t, uint32_t>> tableEntries;  // entry number, offset
  std::optional<size_t> truncate;
};

// The raw bytes of a variable or a layer.
std::vector<uint8_t> BuildRawVariable(const SavedVariable& variable);
std::vector<uint8_t> BuildRawLayer(const SavedLayer& layer);
// An item with its header.
std::vector<uint8_t> BuildSavedItem(const SavedItem& item);
// A save file holding the entries as records in the order given.
std::vector<uint8_t> BuildSaveFile(const std::vector<SavedEntry>& entries, const SaveFileDamage& damage = {});

}  // namespace vt::tools
