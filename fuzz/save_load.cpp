// Loads every entry of the input as a save file and as a memory-slot image,
// into variables of several shapes, a layer or the memory slots. Writes
// seeds from our save-file writer into an empty corpus folder named on the
// command line.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "layers/layer_record.h"
#include "layers/save_layers.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "save/memory_slots.h"
#include "save/save_data.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/object_tree.h"
#include "script/variables.h"
#include "shell/tree_roots.h"
#include "tools/save_file_writer.h"
#include "tools/variable_setup.h"

namespace {

using vt::tools::SavedItem;

std::string g_file;      // where the input is put for the file loads
std::string g_gamePath;  // the same as the engine names it

std::vector<vt::tools::SavedEntry> SeedEntries() {
  SavedItem group;
  group.kind = SavedItem::Kind::GROUP;
  group.group = {vt::tools::SavedDecimal(1002, {2, 2}, {0.5, -1.0, 2.0, 0.0}),
                 vt::tools::SavedInteger(1003, {3}, {1, 2, 3})};
  SavedItem layer;
  layer.kind = SavedItem::Kind::LAYER;
  layer.layer = {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  return {{1, {.variable = vt::tools::SavedInteger(0, {}, {42})}},
          {2, {.variable = vt::tools::SavedText(0, {3}, {"", "\x95\x5c", "abc"})}},
          {3, {.variable = vt::tools::SavedDecimal(0, {2, 2}, {1, 2, 3, 4})}},
          {4, layer},
          {5, group}};
}

void WriteSeeds(const std::string& folder) {
  const std::vector<uint8_t> image = vt::tools::BuildSaveFile(SeedEntries());
  fuzz::WriteSeed(folder, "entries", image);
  std::vector<vt::tools::SavedEntry> withSlots = SeedEntries();
  SavedItem slots;
  slots.kind = SavedItem::Kind::PACKED_SLOTS;
  slots.slots = {{}, image};
  withSlots.push_back({1024, slots});
  fuzz::WriteSeed(folder, "slots", vt::tools::BuildSaveFile(withSlots));
}

// The targets a load may change, made again before every load that needs
// them.
void MakeTargets() {
  vt::tools::MakeIntegerVariable(1000, {}, {0});
  vt::tools::MakeStringVariable(1001, {3});
  vt::tools::MakeDecimalVariable(1002, {2, 2});
  vt::tools::MakeIntegerVariable(1003, {3});
  if (vt::FindNodeByPath(vt::g_layerRoot, "W0/pic", 0) == nullptr)
    vt::AttachNewLayerRecord(vt::CreateNode(vt::g_layerRoot, "W0/pic", 1, 0));
}

// Loads entry dno into the target its number picks.
void LoadEntry(const char* file, int32_t dno) {
  vt::LoadRequest r;
  r.filePath = file;
  r.slot = 0;
  r.dno = dno;
  switch (dno % 4) {
    case 0:
      r.layer = vt::FindNodeByPath(vt::g_layerRoot, "W0/pic", 0);
      r.layerPath = "W0/pic";
      break;
    case 1:
      r.variable = 1000;
      break;
    case 2:
      r.variable = 1001;
      r.whole = true;
      break;
    default:
      r.variable = 1002;
      r.whole = true;
      break;
  }
  vt::LoadSaveEntry(r);
  MakeTargets();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  // Damaged entries show boxes, which the headless platform echoes to
  // standard error: thousands a second. Unless asked otherwise, libFuzzer
  // closes standard error for the runs (its own output and the sanitizers'
  // reports still appear).
  static std::vector<char*> args(*argv, *argv + *argc);
  static char quiet[] = "-close_fd_mask=2";
  bool asked = false;
  for (char* a : args) asked = asked || std::strncmp(a, "-close_fd_mask=", 15) == 0;
  if (!asked) {
    args.insert(args.begin() + 1, quiet);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
  }
  std::error_code error;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string folder = (base / "vantir-fuzz-save-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  g_file = folder + "/input.sd";
  g_gamePath = "Z:" + g_file;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  vt::CreateTreeRoots();
  if (!vt::CreateVariableTable(1100)) std::abort();
  MakeTargets();
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The entries the table names (an empty one only reports that it is
  // missing), and entry 1 always.
  std::vector<int32_t> entries = {1};
  for (int32_t dno = 2; dno <= vt::DNO_BUFFER_COUNT && vt::TableOffsetOf(dno) + 4 <= size; ++dno) {
    uint32_t offset = 0;
    std::memcpy(&offset, data + vt::TableOffsetOf(dno), 4);
    if (offset != 0) entries.push_back(dno);
  }
  for (int32_t dno : entries) LoadEntry(g_gamePath.c_str(), dno);

  // The same bytes as the image of memory slot 0.
  vt::MemorySaveSlot& slot = vt::g_memorySlots[0];
  std::free(slot.data);
  slot = vt::MemorySaveSlot{};
  if (size != 0) {
    slot.data = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(slot.data, data, size);
    slot.size = slot.capacity = size;
  }
  for (int32_t dno : entries) LoadEntry(nullptr, dno);
  return 0;
}
