// Damaged save data: a small save file with every kind of item, and a
// memory-slot image, each with every single byte flipped and cut to every
// length. Every entry is loaded from each; a load either reports (an error
// or a box) and leaves its target as it was, or gives the saved value (the
// damaged byte is one the load never reads). Sanitizer builds run this too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "layers/layer_record.h"
#include "layers/save_layers.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "save/memory_slots.h"
#include "save/save_data.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/object_tree.h"
#include "script/variables.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tests/support/damage_sweep.h"
#include "tools/save_file_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::SavedItem;

const std::string HYOU = "\x95\x5c";

struct Target {
  int32_t dno;
  int32_t variable;  // -1: none
  bool whole;
  bool layer;
};
const Target TARGETS[] = {
    {1, 1000, false, false}, {2, 1001, true, false},   {3, -1, true, false},
    {4, -1, false, true},    {1024, -1, false, false},
};

std::vector<uint8_t> SentinelSlot() {
  return tools::BuildSaveFile({{9, {.variable = tools::SavedInteger(0, {}, {-9})}}});
}

std::vector<uint8_t> SavedSlot() { return tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(0, {}, {5})}}}); }

std::vector<tools::SavedEntry> Entries(bool withSlots) {
  SavedItem group;
  group.kind = SavedItem::Kind::GROUP;
  group.group = {tools::SavedDecimal(1002, {2, 2}, {0.5, -1.0, 2.0, 0.0}), tools::SavedInteger(1003, {3}, {1, 2, 3})};
  SavedItem layer;
  layer.kind = SavedItem::Kind::LAYER;
  layer.layer = {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<tools::SavedEntry> entries = {
      {1, {.variable = tools::SavedInteger(1000, {}, {42})}},
      {2, {.variable = tools::SavedText(1001, {3}, {"", HYOU, "abc"})}},
      {3, group},
      {4, layer},
  };
  if (withSlots) {
    SavedItem slots;
    slots.kind = SavedItem::Kind::PACKED_SLOTS;
    slots.slots = {{}, SavedSlot()};
    entries.push_back({1024, slots});
  }
  return entries;
}

// The state every load starts from, and what a load may leave.
std::string State() {
  std::string s;
  for (int32_t n = 1000; n <= 1003; ++n) {
    const VariableRecord* v = VariableAt(n);
    for (int64_t i = 0; i < v->elementCount; ++i) {
      if (v->type == VARIABLE_INTEGER) s += std::to_string(v->intElements[i]) + ",";
      if (v->type == VARIABLE_DECIMAL) s += std::to_string(v->decimalElements[i]) + ",";
      if (v->type == VARIABLE_STRING) s += std::string(v->stringElements[i]) + ",";
    }
    s += ";";
  }
  const ObjectNode* pic = FindNodeByPath(g_layerRoot, "W0/pic", 0);
  const auto* r = pic != nullptr ? static_cast<const LayerRecord*>(pic->payload) : nullptr;
  if (r != nullptr) {
    s += std::to_string(pic->priority) + ":" + std::to_string(r->width) + "x" + std::to_string(r->height) + ":";
    if (r->pixels != nullptr) s += std::string(reinterpret_cast<const char*>(r->pixels), 8);
  }
  for (int slot = 1; slot < 3; ++slot) {  // slot 0 holds the damaged image of the slot sweep
    const MemorySaveSlot& m = g_memorySlots[slot];
    s += ";" + (m.size != 0 ? std::string(reinterpret_cast<const char*>(m.data), m.size) : std::string());
  }
  return s;
}

class SaveDamageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vantir-damage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/d.sd";
    gamePath_ = "Z:" + file_;
    ResetEngine();
    CreateTreeRoots();
    ASSERT_TRUE(CreateVariableTable(1100));
    Prepare();
    // What each entry leaves when it loads whole.
    WriteFile(tools::BuildSaveFile(Entries(true)));
    for (const Target& t : TARGETS) {
      Prepare();
      ASSERT_EQ(Load(t, gamePath_.c_str()), t.dno == 3 ? -1 : 0) << t.dno;
      ASSERT_TRUE(ErrorReports().empty()) << t.dno;
      loaded_.push_back(State());
    }
    Prepare();
    before_ = State();
    ASSERT_NE(loaded_[0], before_);
  }
  void TearDown() override {
    ResetEngine();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  static void Prepare() {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {-1}));
    ASSERT_TRUE(tools::MakeStringVariable(1001, {3}, {"x", "y", "z"}));
    ASSERT_TRUE(tools::MakeDecimalVariable(1002, {2, 2}, {9, 9, 9, 9}));
    ASSERT_TRUE(tools::MakeIntegerVariable(1003, {3}, {9, 9, 9}));
    if (ObjectNode* old = FindNodeByPath(g_layerRoot, "W0/pic", 0)) DestroyNode(old);
    ASSERT_NE(AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/pic", 7, 0)), nullptr);
    SetSlot(1, SentinelSlot());
    SetSlot(2, {});
  }
  static void SetSlot(int slot, const std::vector<uint8_t>& image) {
    MemorySaveSlot& m = g_memorySlots[slot];
    std::free(m.data);
    m = MemorySaveSlot{};
    if (image.empty()) return;
    m.data = static_cast<uint8_t*>(std::malloc(image.size()));
    std::memcpy(m.data, image.data(), image.size());
    m.size = m.capacity = image.size();
  }
  // Written plainly, in memory where the system has a memory file system:
  // the sweep writes thousands of files and needs none of them on a disk.
  void WriteFile(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static int32_t Load(const Target& t, const char* file, int32_t slot = 0) {
    ResetErrorReporter();
    plat::ClearRecorded();
    LoadRequest r;
    r.filePath = file;
    r.slot = slot;
    r.dno = t.dno;
    r.variable = t.variable;
    r.whole = t.whole;
    if (t.layer) {
      r.layer = FindNodeByPath(g_layerRoot, "W0/pic", 0);
      r.layerPath = "W0/pic";
    }
    return LoadSaveEntry(r);
  }

  // Loads every target from the damaged input; each must fail cleanly or
  // give the saved value.
  void CheckAll(const std::vector<uint8_t>& damaged, size_t where, bool asSlot) {
    if (!asSlot) WriteFile(damaged);
    for (size_t k = 0; k < std::size(TARGETS); ++k) {
      const Target& t = TARGETS[k];
      if (asSlot && t.dno == 1024) continue;
      if (asSlot) SetSlot(0, damaged);
      Load(t, asSlot ? nullptr : gamePath_.c_str());
      const bool refused = !ErrorReports().empty() || plat::CountRecorded("MessageBox") != 0;
      const std::string state = State();
      if (refused ? state != before_ : state != loaded_[k]) {
        ADD_FAILURE() << (asSlot ? "slot image" : "file") << ", damage at " << where << ", entry " << t.dno
                      << (refused ? ": refused but changed the state" : ": accepted with another value");
        ++failures_;
      }
      Prepare();
      if (failures_ > 5) return;
    }
  }

  std::string folder_;
  std::string file_;
  std::string gamePath_;
  std::vector<std::string> loaded_;
  std::string before_;
  int failures_ = 0;
};

TEST_F(SaveDamageTest, EveryFlipAndCutOfAFileEndsInAReportOrTheSavedValue) {
  const std::vector<uint8_t> file = tools::BuildSaveFile(Entries(true));
  testing::internal::CaptureStderr();
  test::ForEachByteFlip(file, [&](const std::vector<uint8_t>& d, size_t at) { CheckAll(d, at, false); });
  test::ForEachTruncation(file, [&](const std::vector<uint8_t>& d, size_t n) { CheckAll(d, n, false); });
  testing::internal::GetCapturedStderr();
}

TEST_F(SaveDamageTest, EveryFlipAndCutOfASlotImageEndsInAReportOrTheSavedValue) {
  // The slot loads must give what the file loads gave.
  const std::vector<uint8_t> image = tools::BuildSaveFile(Entries(false));
  testing::internal::CaptureStderr();
  test::ForEachByteFlip(image, [&](const std::vector<uint8_t>& d, size_t at) { CheckAll(d, at, true); });
  test::ForEachTruncation(image, [&](const std::vector<uint8_t>& d, size_t n) { CheckAll(d, n, true); });
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace vt
