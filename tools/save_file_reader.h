// Our own reader of save files and memory-slot images, for vtsavels and for
// tests that check what the engine wrote: the header, the offset table, the
// records walked from byte 4112, each item inflated and decoded (variables
// with their values, layers with their size and pixels, groups, and the
// packed memory slots of entry 1024, each slot read as a save-file image in
// its turn). It never trusts a size: what does not fit is named as a
// problem and the walk stops there.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/save_file_writer.h"

namespace vt::tools {

struct SaveListing;

struct ListedSlot {
  uint32_t size = 0;
  uint32_t storedSize = 0;
  std::vector<uint8_t> image;
  std::vector<SaveListing> listing;  // the image read as a save file (one, when the slot has an image)
};

struct ListedItem {
  uint8_t kind = 0;
  uint16_t variable = 0;
  uint32_t storedSize = 0;
  uint32_t rawSize = 0;
  std::vector<uint8_t> raw;            // kinds 0 and 1, inflated
  std::optional<SavedVariable> value;  // a variable item decoded
  std::optional<SavedLayer> layer;     // a layer item decoded
  std::vector<ListedItem> group;       // a group's variable items
  std::vector<ListedSlot> slots;       // packed memory slots
  std::string problem;                 // empty when the item read whole
};

struct ListedRecord {
  uint32_t offset = 0;
  uint32_t number = 0;
  ListedItem item;
};

struct SaveListing {
  uint32_t version = 0;
  uint32_t entryCount = 0;
  uint32_t tableSlots = 0;
  std::vector<std::pair<uint32_t, uint32_t>> table;  // entries with an offset: number, offset
  std::vector<ListedRecord> records;                 // in file order
  std::string problem;                               // empty when the whole file read
};

// Reads a save file or slot image; false (with the problem set) when it is
// not one at all (magic or size), true otherwise, problems of records
// included.
bool ReadSaveListing(const std::vector<uint8_t>& bytes, SaveListing* listing);

// The record the table names for entry n, or null.
const ListedRecord* FindListedEntry(const SaveListing& listing, uint32_t number);

// A readable listing: the header, the table, then one block per record.
std::string DescribeSaveListing(const SaveListing& listing);

}  // namespace vt::tools
