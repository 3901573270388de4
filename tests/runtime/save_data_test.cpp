// Save data through real script instructions: programs written with our
// tools save variables, groups and layers into files and memory slots and
// load them back. Files the engine writes are read with our own reader
// (tools/save_file_reader.h); files our own writer builds are loaded by the
// engine.
#include "save/save_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/settings.h"
#include "layers/layer_record.h"
#include "layers/save_layers.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "save/memory_slots.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/save_command_writer.h"
#include "tools/save_file_reader.h"
#include "tools/save_file_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using tools::ExpressionBuilder;
using tools::SaveDataCall;
using tools::SavedEntry;
using tools::SavedItem;
using tools::SavedVariable;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder Whole(uint16_t v) { return ExpressionBuilder().WholeArray(v); }
ExpressionBuilder Elem(uint16_t v, int64_t i) { return ExpressionBuilder().Element(v, {I(i)}, '`'); }
ExpressionBuilder Single(uint16_t v) { return ExpressionBuilder().Var(v, '`'); }

constexpr uint16_t MARK = 1199;       // set to 1 at the end of the program
const std::string HYOU = "\x95\x5c";  // 表: its trail byte is '\'

// Reads a file under the working folder. A missing file gives an empty vector, so the failed-write
// checks can compare "no file" with an empty vector.
std::vector<uint8_t> HostBytes(const std::string& relative) {
  std::ifstream in(fs::current_path() / relative, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are created first, so a test can place a file under "save" or "Save" before the
// engine has made that folder. plat::ForgetFolderCache is called because the file appears outside
// the engine's own file calls.
void WriteHost(const std::string& relative, const std::vector<uint8_t>& bytes) {
  const fs::path path = fs::current_path() / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  plat::ForgetFolderCache();
}

// A missing folder only sets the error code and gives an empty list. Names are sorted so they
// compare as a whole vector, as in {"Save", "vtbin"}.
std::vector<std::string> NamesIn(const std::string& relative) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(fs::current_path() / relative, error))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses EXPECT rather than ASSERT, so a broken file is reported and the test goes on with whatever
// partial listing the reader filled in. A readable file must also leave listing.problem empty.
tools::SaveListing Listing(const std::string& relative) {
  tools::SaveListing listing;
  EXPECT_TRUE(tools::ReadSaveListing(HostBytes(relative), &listing)) << relative << ": " << listing.problem;
  EXPECT_EQ(listing.problem, "") << relative;
  return listing;
}

// The detail text of every MessageBox the platform recorded, in call order. Box-only refusals are
// checked through this, because they add no error code.
std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const auto& c : plat::RecordedCalls())
    if (c.what == "MessageBox") out.push_back(c.detail);
  return out;
}

// A substring match, so a test can check one phrase of a longer box text.
bool AnyBoxSays(const std::string& utf8) {
  for (const std::string& b : Boxes())
    if (b.find(utf8) != std::string::npos) return true;
  return false;
}

// Each test writes one script with w_, starting at the label SYSTEM_START. Start ends that script,
// launches it in a fresh harness and runs setup. The script then advances through Run (many
// frames) or Frame (one frame at a time). Tests with several cases call Fresh for each, because
// every case is a separate program.
class SaveDataTest : public testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { h_.reset(); }
  // The old harness is destroyed before the new one is made, so only one harness exists at a time.
  // The writer is replaced with an empty one before the start label is written again.
  void Fresh() {
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();
    w_ = tools::FlowWriter();
    w_.Label("SYSTEM_START");
  }
  // Ends the program and starts it; `setup` runs after the start, before
  // the first frame (variables, layers, files).
  void Start(const std::function<void()>& setup = nullptr) {
    // MARK is set last, so Finished can show that every instruction before it ran.
    w_.Let(X().Var(MARK), I(1));
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    // 1200 variables cover MARK at 1199 as well as the 1000 to 1100 range the tests use.
    project.variableCount = 1200;
    // Each error text is a format whose fields are joined by '|', so a test can find the values
    // put in. The buffer test, for example, looks for "filled save|dno|4".
    project.errorTexts = {{ERROR_SAVE_FILE_NOT_WRITTEN, "not written %s|%s|%d|%s"},
                          {ERROR_SAVED_TYPE_DIFFERS, "type %s|%s"},
                          {ERROR_SAVE_BUFFER_FILLED, "filled %s|%s|%d"},
                          {ERROR_NO_SUCH_LAYER, "no layer %s|%s"}};
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    // An ASSERT inside this helper returns only from Start, so the calling test goes on even when
    // the start fails.
    ASSERT_EQ(h_->Start(project), 0);
    // MARK is made after the start with value 0. A program that stops before its end therefore
    // leaves Finished false.
    ASSERT_TRUE(tools::MakeIntegerVariable(MARK, {}, {0}));
    // Setup runs before the first frame, so the variables, layers and files it makes are in place
    // when the first instruction runs.
    if (setup) setup();
  }
  void Run(const std::function<void()>& setup = nullptr) {
    Start(setup);
    testing::internal::CaptureStderr();
    // The program gets 30 frames, and the engine's standard error output is captured and dropped.
    h_->Run(30);
    testing::internal::GetCapturedStderr();
  }
  // MARK must be 1 and no quit may have been requested; an engine quit would also stop the script
  // short.
  bool Finished() const { return h_->Int(MARK) == 1 && !h_->QuitRequested(); }
  // One frame with standard error captured.
  void Frame() {
    // Used by tests that check files or slots between WaitFrames steps. Each call runs exactly one
    // frame.
    testing::internal::CaptureStderr();
    h_->RunFrame();
    testing::internal::GetCapturedStderr();
  }
  std::vector<int32_t> Codes() const { return h_->ErrorCodes(); }
  // Returns an empty string when nothing was reported, so the find calls on it simply fail.
  std::string LastMessage() const { return h_->Errors().empty() ? "" : h_->Errors().back().message; }

  // These only append a save or load instruction to the script; nothing happens until the program
  // runs.
  void Save(SaveDataCall call) { tools::WriteSaveData(w_, call); }
  void Load(SaveDataCall call) { tools::WriteLoadData(w_, call); }

  std::unique_ptr<test::ScriptHarness> h_;
  tools::FlowWriter w_;
};

// ---- Round trips ---------------------------------------------------------------

// The elements of a variable as bytes: 8 per number, length-prefixed texts.
std::string ElementBytes(int32_t n) {
  // Numbers are appended as their raw 8 bytes, so signed zero and special bit patterns compare
  // exactly. Texts get a length prefix so element boundaries cannot blur: {"ab","c"} gives
  // "2:ab1:c" but {"a","bc"} gives "1:a2:bc". A missing variable gives an empty string.
  const VariableRecord* v = VariableAt(n);
  std::string out;
  for (int64_t i = 0; v != nullptr && i < v->elementCount; ++i) {
    if (v->type == VARIABLE_INTEGER) out.append(reinterpret_cast<const char*>(&v->intElements[i]), 8);
    if (v->type == VARIABLE_DECIMAL) out.append(reinterpret_cast<const char*>(&v->decimalElements[i]), 8);
    if (v->type == VARIABLE_STRING)
      out += std::to_string(std::strlen(v->stringElements[i])) + ":" + v->stringElements[i];
  }
  return out;
}

std::vector<int64_t> Integers(size_t n) {
  // The first five elements are edge values; later ones are i * 1000003, so index 5 gets 5000015.
  const int64_t specials[] = {INT64_MIN, INT64_MAX, -1, 0, 42};
  std::vector<int64_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(i < 5 ? specials[i] : static_cast<int64_t>(i * 1000003));
  return out;
}

std::vector<double> Decimals(size_t n) {
  // The first five are signed zero, two values given by bit pattern, a large negative number and
  // 0.1. Only a byte-exact copy survives ElementBytes. Later elements are i + 0.25, so index 5
  // gets 5.25.
  const double specials[] = {-0.0, std::bit_cast<double>(uint64_t{0x7FF8000000000123}),
                             std::bit_cast<double>(uint64_t{1}), -1e308, 0.1};
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i) out.push_back(i < 5 ? specials[i] : static_cast<double>(i) + 0.25);
  return out;
}

std::vector<std::string> Texts(size_t n) {
  // Covers an empty text, double-byte text around a plain backslash, and two texts of exactly 4096
  // bytes (4096 'a', then 4094 'b' plus the two-byte HYOU). That is the longest element the
  // 4096/4097 test shows still loads.
  const std::string specials[] = {"", HYOU + "\\" + HYOU, std::string(4096, 'a'), std::string(4094, 'b') + HYOU,
                                  "\x82\xa0"};
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back(i < 5 ? specials[i] : "t" + std::to_string(i));
  return out;
}

// Type 1 is integer, 2 decimal, anything else string. The element count is the product of the
// sizes, so {3, 4} gives 12 and empty sizes give 1. A sentinel fills every element with 7, 7.5 or
// "old", so a destination starts unlike its source.
bool MakeVariable(int32_t n, int type, const std::vector<int32_t>& sizes, bool sentinel) {
  size_t count = 1;
  for (int32_t s : sizes) count *= static_cast<size_t>(s);
  if (type == 1)
    return tools::MakeIntegerVariable(n, sizes, sentinel ? std::vector<int64_t>(count, 7) : Integers(count));
  if (type == 2)
    return tools::MakeDecimalVariable(n, sizes, sentinel ? std::vector<double>(count, 7.5) : Decimals(count));
  return tools::MakeStringVariable(n, sizes, sentinel ? std::vector<std::string>(count, "old") : Texts(count));
}

TEST_F(SaveDataTest, EveryTypeAndShapeRoundTripsBytesExact) {
  struct Case {
    int type;
    std::vector<int32_t> sizes;
    bool whole;
  };
  std::vector<Case> cases;
  // Five shapes for each of three types makes 15 cases. Case i saves variable 1000+i as entry i+1
  // and loads it into 1050+i, so sources and destinations never overlap.
  for (int type = 1; type <= 3; ++type) {
    cases.push_back({type, {12}, false});  // element 7 into element 2 of another variable
    cases.push_back({type, {}, true});
    cases.push_back({type, {1}, true});
    cases.push_back({type, {3, 4}, true});
    // Eight dimensions holding 2*1*2*1*1*2*1*2 = 16 elements.
    cases.push_back({type, {2, 1, 2, 1, 1, 2, 1, 2}, true});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto src = static_cast<uint16_t>(1000 + i);
    const int dno = static_cast<int>(i) + 1;
    // Without a name these saves only fill the numbered buffers. The save at the next line carries
    // only a name and writes all of them to save/rt.sd.
    Save({.dno = I(dno), .variable = cases[i].whole ? Whole(src) : Elem(src, 7)});
  }
  Save({.name = T("rt")});
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto dst = static_cast<uint16_t>(1050 + i);
    Load({.name = T("rt"), .dno = I(static_cast<int>(i) + 1), .variable = cases[i].whole ? Whole(dst) : Elem(dst, 2)});
  }
  Run([&] {
    for (size_t i = 0; i < cases.size(); ++i) {
      ASSERT_TRUE(MakeVariable(static_cast<int32_t>(1000 + i), cases[i].type, cases[i].sizes, false));
      ASSERT_TRUE(MakeVariable(static_cast<int32_t>(1050 + i), cases[i].type, cases[i].sizes, true));
    }
  });
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  ASSERT_TRUE(Finished());
  const tools::SaveListing listing = Listing("save/rt.sd");
  // One entry per case, 15 in all.
  EXPECT_EQ(listing.entryCount, cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << " type " << cases[i].type);
    const auto src = static_cast<int32_t>(1000 + i);
    const auto dst = static_cast<int32_t>(1050 + i);
    if (cases[i].whole) {
      EXPECT_EQ(ElementBytes(dst), ElementBytes(src));
    } else {
      // Only element 2 changed, to element 7 of the source.
      ASSERT_TRUE(MakeVariable(1100, cases[i].type, {12}, true));
      VariableRecord* expected = VariableAt(1100);
      const VariableRecord* from = VariableAt(src);
      if (cases[i].type == 1) expected->intElements[2] = from->intElements[7];
      if (cases[i].type == 2) expected->decimalElements[2] = from->decimalElements[7];
      if (cases[i].type == 3) WriteElementString(1100, 2, from->stringElements[7]);
      EXPECT_EQ(ElementBytes(dst), ElementBytes(1100));
    }
    // Our own reader finds the same values in the file.
    const tools::ListedRecord* r = tools::FindListedEntry(listing, static_cast<uint32_t>(i) + 1);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->item.value.has_value()) << r->item.problem;
    EXPECT_EQ(r->item.value->type, cases[i].type);
    // An element save stores no sizes, like a single value. A whole save stores the source's
    // shape, which is also empty for the {} case.
    EXPECT_EQ(r->item.value->sizes, cases[i].whole ? cases[i].sizes : std::vector<int32_t>{});
    // One stored value for an element save; otherwise every element of the source.
    const size_t expectedCount = cases[i].whole ? static_cast<size_t>(VariableAt(src)->elementCount) : 1;
    const size_t count = r->item.value->integers.size() + r->item.value->decimals.size() + r->item.value->texts.size();
    EXPECT_EQ(count, expectedCount);
  }
}

// ---- Writing files ---------------------------------------------------------------

// The bytes of a record as it stands in a file.
std::vector<uint8_t> RecordBytes(const std::vector<uint8_t>& file, const tools::ListedRecord& r) {
  // The 16-byte record head plus the stored bytes of its item, taken from the record's offset.
  return std::vector<uint8_t>(file.begin() + r.offset, file.begin() + r.offset + 16 + r.item.storedSize);
}

TEST_F(SaveDataTest, NewAppendAndRewriteLeaveTheirFilesAndTheTableFollowsTheRecords) {
  // Each step waits for the next frame, so the file can be read between.
  Save({.name = T("paths"), .dno = I(5), .variable = Single(1000)});
  // WaitFrames splits the program into steps, so each Frame call below runs one step and the file
  // can be read in between.
  w_.WaitFrames(I(1));
  Save({.dno = I(7), .variable = Whole(1001)});
  Save({.name = T("paths"), .dno = I(9), .variable = Whole(1002)});
  w_.WaitFrames(I(1));
  w_.Let(X().Var(1000), I(43));
  Save({.name = T("paths"), .dno = I(5), .variable = Single(1000)});
  w_.WaitFrames(I(1));
  w_.Let(X().Var(1000), I(44));
  Save({.dno = I(11), .variable = Whole(1002)});
  Save({.name = T("paths"), .dno = I(5), .variable = Single(1000)});
  Start([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {42}));
    ASSERT_TRUE(tools::MakeStringVariable(1001, {2}, {"", "\x82\xa0"}));
    ASSERT_TRUE(tools::MakeDecimalVariable(1002, {3}, {1.5, -2.5, 0.0}));
  });
  const auto value = [](const tools::SaveListing& l, uint32_t n) {
    const tools::ListedRecord* r = tools::FindListedEntry(l, n);
    return r != nullptr && r->item.value && !r->item.value->integers.empty() ? r->item.value->integers[0] : -1;
  };

  // The table space has 1024 places (tableSlots), and the first record starts at 4112.
  Frame();  // new: one record at 4112
  const std::vector<uint8_t> first = HostBytes("save/paths.sd");
  tools::SaveListing l = Listing("save/paths.sd");
  EXPECT_EQ(l.entryCount, 1u);
  EXPECT_EQ(l.tableSlots, 1024u);
  ASSERT_EQ(l.records.size(), 1u);
  EXPECT_EQ(l.table, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 4112}}));
  EXPECT_EQ(value(l, 5), 42);
  // The file ends right after its single record, with nothing behind it.
  EXPECT_EQ(first.size(), 4112 + 16 + l.records[0].item.storedSize);

  Frame();  // append: 7 and 9 behind the old bytes, which stay as they were
  const std::vector<uint8_t> second = HostBytes("save/paths.sd");
  l = Listing("save/paths.sd");
  EXPECT_EQ(l.entryCount, 3u);
  ASSERT_EQ(l.records.size(), 3u);
  // The old record and the first 8 head bytes are byte-identical, so the append only wrote behind
  // them and to the table.
  EXPECT_TRUE(std::equal(first.begin() + 4112, first.end(), second.begin() + 4112));
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 8, second.begin()));
  EXPECT_EQ(l.records[1].number, 7u);
  // Record 7 starts exactly where the first file ended.
  EXPECT_EQ(l.records[1].offset, first.size());
  EXPECT_EQ(l.records[2].number, 9u);
  EXPECT_EQ(l.table, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {5, 4112}, {7, l.records[1].offset}, {9, l.records[2].offset}}));
  const std::vector<uint8_t> record7 = RecordBytes(second, l.records[1]);
  const std::vector<uint8_t> record9 = RecordBytes(second, l.records[2]);

  Frame();  // rewrite: 5 replaced where it stood, 7 and 9 copied
  const std::vector<uint8_t> third = HostBytes("save/paths.sd");
  l = Listing("save/paths.sd");
  EXPECT_EQ(l.entryCount, 3u);
  ASSERT_EQ(l.records.size(), 3u);
  EXPECT_EQ(l.records[0].number, 5u);
  EXPECT_EQ(l.records[0].offset, 4112u);
  EXPECT_EQ(value(l, 5), 43);
  // Records 7 and 9 are copied unchanged, not built again from the buffers.
  EXPECT_EQ(RecordBytes(third, l.records[1]), record7);
  EXPECT_EQ(RecordBytes(third, l.records[2]), record9);
  EXPECT_EQ(l.table, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {5, 4112}, {7, l.records[1].offset}, {9, l.records[2].offset}}));

  // The save of 11 only fills a buffer. The named save then rewrites 5 in place and appends 11 in
  // the same write.
  Frame();  // rewrite with 5 in place and 11 appended
  l = Listing("save/paths.sd");
  EXPECT_EQ(l.entryCount, 4u);
  ASSERT_EQ(l.records.size(), 4u);
  EXPECT_EQ(value(l, 5), 44);
  EXPECT_EQ(l.records[3].number, 11u);
  EXPECT_EQ(l.table.back(), (std::pair<uint32_t, uint32_t>{11, l.records[3].offset}));
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  // Only paths.sd remains in the folder, so no temporary or side file was left behind.
  EXPECT_EQ(NamesIn("save"), std::vector<std::string>{"paths.sd"});
  // Every write emptied the buffers.
  for (int n : {5, 7, 9, 11}) EXPECT_EQ(DnoBufferOf(n).size, 0u) << n;
}

TEST_F(SaveDataTest, ARewriteFindsADamagedRecordAndLeavesTheFileAlone) {
  const std::vector<SavedEntry> entries = {{5, {.variable = tools::SavedInteger(1000, {}, {1})}},
                                           {7, {.variable = tools::SavedInteger(1000, {}, {2})}}};
  std::vector<uint8_t> numberZero = tools::BuildSaveFile(entries);
  const tools::SaveListing l = [&] {
    tools::SaveListing out;
    tools::ReadSaveListing(numberZero, &out);
    return out;
  }();
  ASSERT_EQ(l.records.size(), 2u);
  // The first file is read once to learn where record 7 starts, so only that record's number byte
  // is zeroed.
  numberZero[l.records[1].offset] = 0;  // record 7 claims number 0
  std::vector<uint8_t> cut = tools::BuildSaveFile(entries);
  cut.pop_back();  // record 7 runs past the end
  // Each damaged file is paired with the DNO the box must name: 0 for the zeroed number and 7 for
  // the record cut short.
  for (const auto& [bytes, dno] : {std::pair{numberZero, 0}, std::pair{cut, 7}}) {
    SCOPED_TRACE(dno);
    Fresh();
    Save({.name = T("damaged"), .dno = I(5), .variable = Single(1000)});
    Run([&] {
      ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9}));
      WriteHost("save/damaged.sd", bytes);
    });
    // The box text carries the DNO the damaged record gave.
    EXPECT_TRUE(AnyBoxSays("( DNO = " + std::to_string(dno) + " ) 不正なDNO番号を検出しました。"));
    // The rewrite was abandoned, so the file keeps its damaged bytes exactly.
    EXPECT_EQ(HostBytes("save/damaged.sd"), bytes);
    EXPECT_NE(DnoBufferOf(5).size, 0u);  // the item is kept
    // The refusal is a box only; no error code goes with it.
    EXPECT_EQ(Codes(), std::vector<int32_t>{});
  }
}

TEST_F(SaveDataTest, AFailedWriteReportsTheErrnoKeepsTheBuffersAndTheOldFile) {
  using P = plat::ReplaceFaultPoint;
  const std::vector<uint8_t> old = tools::BuildSaveFile({{5, {.variable = tools::SavedInteger(1000, {}, {1})}}});
  struct Path {
    const char* what;
    int dno;  // 5 rewrites, 7 appends; no old file: new
    bool oldFile;
  };
  // "new" writes a file that did not exist. With the old file, entry 7 is appended and entry 5
  // replaces the entry already stored.
  const Path paths[] = {{"new", 5, false}, {"append", 7, true}, {"rewrite", 5, true}};
  struct Fault {
    const char* what;
    plat::ReplaceFault fault;
    int error;
  };
  // The write fault at 4120 lies past 4112, where the first record starts, so the disk fills
  // inside the records rather than at once. Each fault names the errno the message must show.
  const Fault faults[] = {
      {"open refused", {P::OPEN, EROFS, 0}, EROFS},
      {"disk full at once", {P::WRITE, ENOSPC, 0}, ENOSPC},
      {"disk full in the records", {P::WRITE, ENOSPC, 4120}, ENOSPC},
      {"flush fails", {P::FLUSH, EIO, 0}, EIO},
      {"rename fails", {P::RENAME, EACCES, 0}, EACCES},
  };
  // Three paths times five faults give 15 runs, each in a fresh program.
  for (const Path& path : paths) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(path.what) + ", " + f.what);
      Fresh();
      // Buffer 3 is filled without a name. A failed write must keep it, and the buffer it meant to
      // write too.
      Save({.dno = I(3), .variable = Single(1000)});
      Save({.name = T("game"), .dno = I(path.dno), .variable = Single(1000)});
      Run([&] {
        ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9}));
        if (path.oldFile) WriteHost("save/game.sd", old);
        plat::ScriptReplaceFault(f.fault);
      });
      EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_SAVE_FILE_NOT_WRITTEN});
      // With the format "not written %s|%s|%d|%s", the third field is the errno the fault gave.
      EXPECT_NE(LastMessage().find("not written save|game|" + std::to_string(f.error) + "|"), std::string::npos)
          << LastMessage();
      // Either the old file unchanged, or still no file, since HostBytes gives an empty vector for
      // a missing one.
      EXPECT_EQ(HostBytes("save/game.sd"), path.oldFile ? old : std::vector<uint8_t>{});
      // A failed write leaves no extra file in the save folder, and creates none when there was no
      // old file.
      EXPECT_EQ(NamesIn("save"), path.oldFile ? std::vector<std::string>{"game.sd"} : std::vector<std::string>{});
      EXPECT_NE(DnoBufferOf(3).size, 0u);
      EXPECT_NE(DnoBufferOf(path.dno).size, 0u);
    }
  }
  // A file where the save folder should be.
  Fresh();
  Save({.name = T("game"), .dno = I(1), .variable = Single(1000)});
  Run([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9}));
    // A plain file named "save" takes the folder's place, so the save folder cannot be made. The
    // message must carry 20 and the text FileErrorText gives for 20.
    WriteHost("save", {'x'});
  });
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_SAVE_FILE_NOT_WRITTEN});
  EXPECT_NE(LastMessage().find("|20|" + std::string(FileErrorText(20))), std::string::npos) << LastMessage();
  EXPECT_NE(DnoBufferOf(1).size, 0u);
}

TEST_F(SaveDataTest, AFreshAccountGetsEveryLevelOfTheSaveFolder) {
  Save({.name = T("game"), .dno = I(1), .variable = Single(1000)});
  Run([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9}));
    // The save folder becomes a "Z:" path under the working folder, several levels deep with
    // backslashes, and none of those levels exist yet. The write must create each one.
    std::strcpy(g_saveFolder,
                ("Z:" + (fs::current_path() / "home").string() + "\\.local\\share\\MySoftware_SaveData\\MyGame\\save\\")
                    .c_str());
  });
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  // The same path read back from the host with forward slashes.
  EXPECT_EQ(Listing("home/.local/share/MySoftware_SaveData/MyGame/save/game.sd").entryCount, 1u);
}

TEST_F(SaveDataTest, SaveNamesAreLowerCasedCheckedAndGoThroughTheResolver) {
  struct Case {
    std::string name;
    int32_t error;     // 0: saved
    std::string file;  // under the game folder
  };
  // Separators of either kind are refused. Upper case is lowered, and a given ".SD" is not added
  // twice. 32 letters are allowed and 33 refused. Double-byte text stays as it is, and an empty
  // name still gives "save/.sd".
  const Case cases[] = {
      {"Save/Game", ERROR_SAVE_NAME_SEPARATOR, ""},
      {"a\\b", ERROR_SAVE_NAME_SEPARATOR, ""},
      {"game", 0, "save/game.sd"},
      {"GAME.SD", 0, "save/game.sd"},
      {std::string(32, 'N'), 0, "save/" + std::string(32, 'n') + ".sd"},
      {std::string(33, 'n'), ERROR_SAVE_NAME_TOO_LONG, ""},
      {HYOU, 0, "save/表.sd"},
      {"", 0, "save/.sd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Save({.name = T(c.name), .dno = I(1), .variable = Single(1000)});
    Run([] { ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9})); });
    EXPECT_EQ(Codes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{});
    if (c.error == 0) {
      EXPECT_EQ(Listing(c.file).entryCount, 1u);
    }
  }
  // A folder and file copied from elsewhere in other letter cases are found
  // and replaced under their own names.
  Fresh();
  Save({.name = T("game"), .dno = I(2), .variable = Single(1000)});
  Run([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9}));
    // Folder and file are copied in mixed case before the program runs, holding entry 1.
    WriteHost("Save/Game.SD", tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(1000, {}, {1})}}}));
  });
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  // No second, lower-case save folder appears beside "Save".
  EXPECT_EQ(NamesIn("."), (std::vector<std::string>{"Save", "vtbin"}));
  EXPECT_EQ(NamesIn("Save"), std::vector<std::string>{"Game.SD"});
  // The old entry 1 and the new entry 2 are both there.
  EXPECT_EQ(Listing("Save/Game.SD").entryCount, 2u);
}

// ---- Buffers and groups ------------------------------------------------------------

TEST_F(SaveDataTest, ABufferHoldsOneItemUntilAWriteOrTheClearCommand) {
  // Fills buffer 4. The named save that follows writes 4 and 6 to save/a.sd and empties both
  // buffers.
  Save({.dno = I(4), .variable = Single(1000)});
  Save({.name = T("a"), .dno = I(6), .variable = Single(1000)});
  Save({.dno = I(4), .variable = Single(1000)});  // free again after the write
  // Empties every buffer, so the next save to 4 is accepted again.
  tools::WriteClearDataBuffers(w_);
  Save({.dno = I(4), .variable = Single(1000)});
  Save({.dno = I(4), .variable = Single(1000)});  // filled: 102170
  Run([] { ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9})); });
  // Exactly one error: the second save into the still-filled buffer 4.
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_SAVE_BUFFER_FILLED});
  EXPECT_NE(LastMessage().find("filled save|dno|4"), std::string::npos) << LastMessage();
  // Only entries 4 and 6. The later saves into buffer 4 never reached the file.
  EXPECT_EQ(Listing("save/a.sd").entryCount, 2u);
}

TEST_F(SaveDataTest, NumbersOutsideTheBuffersAndSlotsAreRefusedBeforeAnythingChanges) {
  // Entries 1 to 1024 and slots 0 to 499 are accepted elsewhere in these tests; 0, 1025, -1 and
  // 500 lie just outside.
  const std::vector<SaveDataCall> calls = {
      {.dno = I(0), .variable = Single(1000)},
      {.dno = I(1025), .variable = Single(1000)},
      {.slot = I(-1), .dno = I(1), .variable = Single(1000)},
      {.slot = I(500), .dno = I(1), .variable = Single(1000)},
      {.dno = I(1)},  // nothing to build
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    Fresh();
    Save(calls[i]);
    Run([] { ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9})); });
    EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_BAD_SAVE_DATA});
    // Not one buffer was filled, so the refusal came before anything was stored.
    for (const DnoBuffer& b : g_dnoBuffers) EXPECT_EQ(b.size, 0u);
  }
  // File "x" does not exist, but the error is BAD_SAVE_DATA rather than a file error. The number
  // check therefore comes before the file is opened.
  const std::vector<SaveDataCall> loads = {
      {.name = T("x"), .dno = I(0), .variable = Single(1000)},
      {.name = T("x"), .dno = I(1025), .variable = Single(1000)},
      {.slot = I(500), .dno = I(1), .variable = Single(1000)},
      {.slot = I(-1), .dno = I(1), .variable = Single(1000)},
  };
  for (size_t i = 0; i < loads.size(); ++i) {
    SCOPED_TRACE(i);
    Fresh();
    Load(loads[i]);
    Run([] { ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {9})); });
    EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_BAD_SAVE_DATA});
    EXPECT_EQ(h_->Int(1000), 9);
  }
}

TEST_F(SaveDataTest, GroupsTakeTheHighestTypeAndScopeAndRestoreEveryVariableWhole) {
  // Selectors (integer, scope 2) and (string, scope 1) select strings of
  // scope 2.
  Save({.dno = I(1), .selectors = {{1, 2}, {3, 1}}});
  Save({.dno = I(2), .selectors = {{2, 4}}});  // no decimal of scope 4
  Save({.name = T("g")});
  // Both members change after the save, so the load has something to restore.
  w_.Let(X().Element(1002, {I(0)}), T("changed"), tools::LET_SET, KIND_TEXT);
  w_.Let(X().Element(1004, {I(1)}), T("changed"), tools::LET_SET, KIND_TEXT);
  Load({.name = T("g"), .dno = I(1)});
  w_.Let(X().Var(1010), I(1));  // runs in the frame after the group's load
  Start([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1001, {}, {1}));
    ASSERT_TRUE(tools::MakeStringVariable(1002, {2}, {"a", "b"}));
    ASSERT_TRUE(tools::MakeStringVariable(1003, {}, {"one"}));
    ASSERT_TRUE(tools::MakeStringVariable(1004, {2}, {"c", ""}));
    ASSERT_TRUE(tools::MakeIntegerVariable(1010, {}, {0}));
    VariableAt(1001)->scope = 2;
    VariableAt(1002)->scope = 2;
    VariableAt(1003)->scope = 1;
    VariableAt(1004)->scope = 2;
  });
  // The first frame runs through the group's load, so the changed texts are already back before
  // 1010 is set.
  Frame();
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  EXPECT_EQ(h_->Text(1002, 0), "a");
  EXPECT_EQ(h_->Text(1004, 1), "");
  EXPECT_EQ(h_->Int(1010), 0);
  Frame();
  EXPECT_EQ(h_->Int(1010), 1);
  const tools::SaveListing l = Listing("save/g.sd");
  const tools::ListedRecord* group = tools::FindListedEntry(l, 1);
  ASSERT_NE(group, nullptr);
  // Kind 2 is the group kind, and an empty group keeps it too.
  EXPECT_EQ(group->item.kind, 2);
  ASSERT_EQ(group->item.group.size(), 2u);
  EXPECT_EQ(group->item.group[0].variable, 1002);
  EXPECT_EQ(group->item.group[1].variable, 1004);
  EXPECT_EQ(group->item.rawSize, group->item.group[0].rawSize + group->item.group[1].rawSize + 24);
  // A selection that matches nothing still writes entry 2, with no stored or raw bytes.
  const tools::ListedRecord* none = tools::FindListedEntry(l, 2);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->item.kind, 2);
  EXPECT_EQ(none->item.storedSize, 0u);
  EXPECT_EQ(none->item.rawSize, 0u);
}

// ---- Memory slots ----------------------------------------------------------------

std::vector<uint8_t> SlotImage(int slot) {
  // A copy of the slot's bytes, or an empty vector for a slot never written.
  const MemorySaveSlot& s = g_memorySlots[slot];
  return s.data != nullptr ? std::vector<uint8_t>(s.data, s.data + s.size) : std::vector<uint8_t>{};
}

TEST_F(SaveDataTest, SlotsHoldEntriesUpTo1022AndPackIntoEntry1024ByteForByte) {
  Save({.dno = I(3), .variable = Single(1000)});
  Save({.slot = I(0), .dno = I(1023), .variable = Single(1000)});  // 1023 is not stored
  Save({.slot = I(7)});                                            // nothing to store
  Save({.dno = I(1), .variable = Whole(1001)});
  // A slot save takes every filled buffer. Slot 0 got entry 3 only, and slot 499 gets entries 1
  // and 2.
  Save({.slot = I(499), .dno = I(2), .variable = Single(1000)});
  w_.WaitFrames(I(1));
  // Slot 99999 packs all 500 slots into buffer 1024. The named save then writes that buffer to
  // save/slots.sd.
  Save({.slot = I(99999)});
  Save({.name = T("slots")});
  w_.WaitFrames(I(1));
  // These overwrite slots 0 and 7, so the restore from entry 1024 can be seen.
  Save({.slot = I(0), .dno = I(9), .variable = Single(1000)});
  Save({.slot = I(7), .dno = I(9), .variable = Single(1000)});
  w_.WaitFrames(I(1));
  Load({.name = T("slots"), .dno = I(1024)});
  // Variable 1001 was saved whole into buffer 1 and then into slot 499. Loading it into 1002 gives
  // "yz" at index 1.
  Load({.slot = I(499), .dno = I(1), .variable = Whole(1002)});
  Start([] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {5}));
    ASSERT_TRUE(tools::MakeStringVariable(1001, {2}, {"x", "yz"}));
    ASSERT_TRUE(tools::MakeStringVariable(1002, {2}, {"", ""}));
  });
  Frame();
  // The slot saves emptied the buffers they took, and entry 1023 never filled one.
  for (int n : {1, 2, 3, 1023}) EXPECT_EQ(DnoBufferOf(n).size, 0u) << n;
  tools::SaveListing slot0;
  ASSERT_TRUE(tools::ReadSaveListing(SlotImage(0), &slot0));
  EXPECT_EQ(slot0.entryCount, 1u);
  // A slot image is laid out like a file, with its first record at 4112.
  EXPECT_EQ(slot0.table, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4112}}));
  // A slot saved with no entries still gets the 4112-byte head and table.
  EXPECT_EQ(SlotImage(7).size(), 4112u);
  tools::SaveListing slot7;
  ASSERT_TRUE(tools::ReadSaveListing(SlotImage(7), &slot7));
  EXPECT_EQ(slot7.entryCount, 0u);
  const std::vector<std::vector<uint8_t>> before = {SlotImage(0), SlotImage(7), SlotImage(499)};

  Frame();  // packed into buffer 1024 and saved
  const tools::SaveListing l = Listing("save/slots.sd");
  const tools::ListedRecord* packed = tools::FindListedEntry(l, 1024);
  ASSERT_NE(packed, nullptr);
  // All 500 slots are packed, unused ones included.
  ASSERT_EQ(packed->item.slots.size(), 500u);
  EXPECT_EQ(packed->item.slots[0].image, before[0]);
  EXPECT_EQ(packed->item.slots[499].image, before[2]);
  // Unused slot 1 is packed with size 0.
  EXPECT_EQ(packed->item.slots[1].size, 0u);

  Frame();  // slots 0 and 7 overwritten
  EXPECT_NE(SlotImage(0), before[0]);
  Frame();  // entry 1024 restores them; slot 499 loads
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  EXPECT_EQ(SlotImage(0), before[0]);
  EXPECT_EQ(SlotImage(7), before[1]);
  EXPECT_EQ(SlotImage(499), before[2]);
  // Slot 1 is still empty after the restore.
  EXPECT_EQ(g_memorySlots[1].size, 0u);
  EXPECT_EQ(h_->Text(1002, 1), "yz");
}

// Entry 1024 replaces every slot or none: a record that does not inflate
// shows "Load Error." and leaves all slots as they were, the ones before it
// included.
TEST_F(SaveDataTest, PackedSlotsRestoreAllOrNoneOnADamagedRecord) {
  // Three one-entry images with values 10, 11 and 12, unlike the value 5 the program saves into
  // each slot.
  const std::vector<std::vector<uint8_t>> images = {
      tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(0, {}, {10})}}}),
      tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(0, {}, {11})}}}),
      tools::BuildSaveFile({{1, {.variable = tools::SavedInteger(0, {}, {12})}}})};
  SavedItem packed;
  packed.kind = SavedItem::Kind::PACKED_SLOTS;
  packed.slots = images;
  const std::vector<uint8_t> sound = tools::BuildSavedItem(packed);
  // The last byte of slot 2's stream (its checksum) changed.
  std::vector<uint8_t> damaged = sound;
  // The packed item has a 12-byte head, and each slot has an 8-byte head with its length at offset
  // 4. With slot lengths L0 and L1, slot 2's head is at 12 + 8 + L0 + 8 + L1.
  size_t at = 12;
  for (int slot = 0; slot < 2; ++slot) at += 8 + ReadLe32(&damaged[at + 4]);
  damaged[at + 8 + ReadLe32(&damaged[at + 4]) - 1] ^= 0xFF;
  for (const bool damage : {false, true}) {
    SCOPED_TRACE(damage ? "damaged" : "sound");
    Fresh();
    // Each slot gets its own entry 1 (buffer 1 filled, then packed into the slot), so all three
    // differ from the stored images.
    for (int slot = 0; slot < 3; ++slot) {
      Save({.dno = I(1), .variable = Single(1000)});
      Save({.slot = I(slot)});
    }
    w_.WaitFrames(I(1));
    Load({.name = T("packed"), .dno = I(1024)});
    // A RAW item writes the packed bytes as given, so the damaged byte reaches the file unchanged.
    SavedItem raw;
    raw.kind = SavedItem::Kind::RAW;
    raw.raw = damage ? damaged : sound;
    Start([&] {
      ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {5}));
      WriteHost("save/packed.sd", tools::BuildSaveFile({{1024, raw}}));
    });
    Frame();  // the slots written
    const std::vector<std::vector<uint8_t>> before = {SlotImage(0), SlotImage(1), SlotImage(2)};
    // The slots must differ from the images before the load, or a restore could not be told apart
    // from no change.
    ASSERT_NE(before[0], images[0]);
    Frame();  // entry 1024 loaded
    EXPECT_EQ(AnyBoxSays("Load Error."), damage);
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(SlotImage(slot), damage ? before[slot] : images[slot]) << "slot " << slot;
  }
}

TEST_F(SaveDataTest, PackingEmptySlotsGivesTheBareItem) {
  Save({.slot = I(99999)});
  Run();
  const DnoBuffer& b = DnoBufferOf(1024);
  // A 12-byte item head plus an 8-byte head for each of the 500 empty slots: 12 + 500 * 8 = 4012.
  ASSERT_EQ(b.size, 4012u);
  EXPECT_EQ(b.data[0], 0);
  EXPECT_EQ(b.data[1], 1);
  uint32_t stored = 0;
  uint32_t raw = 0;
  // Bytes 4 to 7 hold the stored size and 8 to 11 the raw size. Both are read in host order by
  // memcpy.
  std::memcpy(&stored, b.data + 4, 4);
  std::memcpy(&raw, b.data + 8, 4);
  EXPECT_EQ(stored, 4000u);
  EXPECT_EQ(raw, 4000u);
}

// ---- Loading: refusals ---------------------------------------------------------------

SavedItem Variable(SavedVariable v) { return {.variable = std::move(v)}; }
// Wraps raw item bytes with the given content kind: these tests use 0 for variable bytes and 1 for
// layer bytes.
SavedItem Content(uint8_t kind, std::vector<uint8_t> raw) {
  SavedItem item;
  item.kind = SavedItem::Kind::CONTENT;
  item.contentKind = kind;
  item.content = std::move(raw);
  return item;
}
// Four bytes per pixel of 0x40, so Layer(8193, 1) carries 32772 bytes.
SavedItem Layer(int32_t width, int32_t height) {
  SavedItem item;
  item.kind = SavedItem::Kind::LAYER;
  item.layer = {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * 4 * height, 0x40)};
  return item;
}
// A 64 x 64 layer item of noise whose stream (written by zlib, as older
// builds did) is damaged three quarters in, well after its head.
SavedItem DamagedLayerStream(bool badBlock) {
  std::vector<uint8_t> pixels(64 * 64 * 4);
  uint32_t x = 9;
  // A fixed-seed generator keeps only each step's top byte. The noise is the same on every run, so
  // the same stream byte is damaged each time.
  for (uint8_t& p : pixels) p = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> raw = tools::BuildRawLayer({64, 64, pixels});
  // The same first byte as the bad layer block case, so the block is bad before the damaged stream
  // is reached.
  if (badBlock) raw[0] = 0x41;
  // compressBound gives the largest size level 1 could need; the vector is cut to the real length
  // afterwards.
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> stream(length);
  EXPECT_EQ(compress2(stream.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 1), Z_OK);
  stream.resize(length);
  stream[stream.size() * 3 / 4] ^= 0x55;
  SavedItem item;
  item.kind = SavedItem::Kind::RAW;
  // The item head is built by hand: the layer kind and 1, zero padding to ITEM_HEADER_SIZE, then
  // the stored size at 4 and the raw size at 8, little-endian.
  item.raw = {ITEM_LAYER, 1, 0, 0};
  item.raw.resize(ITEM_HEADER_SIZE);
  WriteLe32(&item.raw[4], static_cast<uint32_t>(stream.size()));
  WriteLe32(&item.raw[8], static_cast<uint32_t>(raw.size()));
  item.raw.insert(item.raw.end(), stream.begin(), stream.end());
  return item;
}

TEST_F(SaveDataTest, DamagedOrMismatchedEntriesAreRefusedWithTheirErrorAndChangeNothing) {
  const std::vector<uint8_t> int34 = tools::BuildRawVariable(tools::SavedInteger(0, {3, 4}, std::vector<int64_t>(12)));
  std::vector<uint8_t> typeSeven = tools::BuildRawVariable(tools::SavedInteger(0, {}, {1}));
  // The first byte is the stored type, and 7 is none of the three types.
  typeSeven[0] = 7;
  std::vector<uint8_t> nineDimensions = tools::BuildRawVariable(tools::SavedInteger(0, {}, {1}));
  nineDimensions[4] = 9;
  std::vector<uint8_t> hugeValue = tools::BuildRawVariable(tools::SavedInteger(0, {}, {1}));
  const uint8_t claimed[4] = {0x01, 0x5A, 0x62, 0x02};  // 40,000,001 value bytes
  std::copy(claimed, claimed + 4, hugeValue.begin() + 8);
  std::vector<uint8_t> badBlock = tools::BuildRawLayer({1, 1, {1, 2, 3, 4}});
  badBlock[0] = 0x41;
  std::vector<uint8_t> shortPixels = tools::BuildRawLayer({2, 2, std::vector<uint8_t>(16)});
  // One byte short of the 16 pixel bytes a 2 x 2 layer needs.
  shortPixels.resize(shortPixels.size() - 1);
  std::vector<uint8_t> wrongP = tools::BuildRawLayer({2, 2, std::vector<uint8_t>(16)});
  wrongP[4] = 12;
  std::vector<uint8_t> cutShort = tools::BuildRawVariable(tools::SavedInteger(0, {}, {1}));
  // Only 10 bytes are kept, too few for the variable the rest of the bytes describe.
  cutShort.resize(10);

  // The targets: 1000 integer 3 x 4, 1001 decimal, 1002 integer [12],
  // 1003 string [2], 1004 never declared (type 0); layer "bg".
  struct Case {
    const char* what;
    SavedItem item;
    SaveDataCall load;
    int32_t error;  // 0: a box
    const char* box;
  };
  // Error 0 means the refusal is a box only; a box text of nullptr means no box is checked.
  const std::vector<Case> cases = {
      {"integer into a decimal",
       Variable(tools::SavedInteger(0, {}, {1})),
       {.variable = Single(1001)},
       ERROR_SAVED_TYPE_DIFFERS,
       nullptr},
      {"string into an integer",
       Variable(tools::SavedText(0, {}, {"a"})),
       {.variable = Elem(1002, 0)},
       ERROR_SAVED_TYPE_DIFFERS,
       nullptr},
      {"into a variable without type",
       Variable(tools::SavedInteger(0, {}, {1})),
       {.variable = Single(1004)},
       ERROR_SAVED_TYPE_DIFFERS,
       nullptr},
      {"stored type 7", Content(0, typeSeven), {.variable = Single(1001)}, ERROR_BAD_SAVE_DATA, nullptr},
      {"nine dimensions", Content(0, nineDimensions), {.variable = Elem(1002, 0)}, ERROR_BAD_SAVE_DATA, nullptr},
      {"too many value bytes",
       Content(0, hugeValue),
       {.variable = Elem(1002, 0)},
       ERROR_SAVED_VALUE_TOO_LARGE,
       nullptr},
      {"raw bytes cut short", Content(0, cutShort), {.variable = Elem(1002, 0)}, ERROR_BAD_SAVE_DATA, nullptr},
      {"3 x 4 into 4 x 3",
       Variable(tools::SavedInteger(0, {4, 3}, std::vector<int64_t>(12))),
       {.variable = Whole(1000)},
       ERROR_SAVED_DIMENSION_SIZE,
       nullptr},
      {"3 x 4 into 12", Content(0, int34), {.variable = Whole(1002)}, ERROR_SAVED_DIMENSION_COUNT, nullptr},
      {"an array into one element",
       Content(0, int34),
       {.variable = Elem(1002, 0)},
       ERROR_SAVED_DIMENSION_COUNT,
       nullptr},
      {"3 x 4 values short",
       Variable(tools::SavedInteger(0, {3, 4}, std::vector<int64_t>(11))),
       {.variable = Whole(1000)},
       ERROR_SAVED_VALUE_TOO_LARGE,
       nullptr},
      {"one element of two values",
       Variable(tools::SavedInteger(0, {}, {1, 2})),
       {.variable = Elem(1002, 0)},
       ERROR_SAVED_VALUE_TOO_LARGE,
       nullptr},
      {"a layer into a variable", Layer(1, 1), {.variable = Elem(1002, 0)}, ERROR_LAYER_ITEM_AS_VARIABLE, nullptr},
      {"a variable into a layer",
       Variable(tools::SavedInteger(0, {}, {1})),
       {.layer = T("bg")},
       ERROR_VARIABLE_ITEM_AS_LAYER,
       nullptr},
      {"a bad layer block", Content(1, badBlock), {.layer = T("bg")}, ERROR_SAVED_LAYER_DAMAGED, nullptr},
      {"pixels cut short", Content(1, shortPixels), {.layer = T("bg")}, ERROR_SAVED_LAYER_DAMAGED, nullptr},
      {"pixel size not the image's", Content(1, wrongP), {.layer = T("bg")}, ERROR_SAVED_LAYER_DAMAGED, nullptr},
      // The stream is read in the order of its bytes: a damage after a good
      // head fails the inflate, a bad head is reported before it.
      {"a layer stream damaged after its head", DamagedLayerStream(false), {.layer = T("bg")}, 0, "Uncompress Error."},
      {"a bad block before a damaged stream",
       DamagedLayerStream(true),
       {.layer = T("bg")},
       ERROR_SAVED_LAYER_DAMAGED,
       nullptr},
      {"a layer too wide",
       Layer(8193, 1),
       {.layer = T("bg")},
       ERROR_OUT_OF_MEMORY,
       "ＣＧサイズが大きすぎます。X=8193, Y=1"},
      {"a string too long to load",
       Variable(tools::SavedText(0, {2}, {"a", std::string(4097, 'x')})),
       {.variable = Whole(1003)},
       0,
       "※不正セーブファイルの可能性※"},
      {"a missing layer",
       Variable(tools::SavedInteger(0, {}, {1})),
       {.layer = T("none")},
       ERROR_NO_SUCH_LAYER,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // Each case gives only its target; name "r" and entry 3 are added here so every case loads the
    // same file entry.
    SaveDataCall load = c.load;
    load.name = T("r");
    load.dno = I(3);
    Load(load);
    Run([&] {
      // Every target starts at a known value (5, 5.5, "p"), so the checks after the run prove
      // nothing changed.
      ASSERT_TRUE(tools::MakeIntegerVariable(1000, {3, 4}, std::vector<int64_t>(12, 5)));
      ASSERT_TRUE(tools::MakeDecimalVariable(1001, {}, {5.5}));
      ASSERT_TRUE(tools::MakeIntegerVariable(1002, {12}, std::vector<int64_t>(12, 5)));
      ASSERT_TRUE(tools::MakeStringVariable(1003, {2}, {"p", "q"}));
      // The layer "bg" starts with priority 3; a load that replaced it would make a new node.
      ObjectNode* node = CreateNode(g_layerRoot, "W0/bg", 3, 0);
      ASSERT_NE(AttachNewLayerRecord(node), nullptr);
      WriteHost("save/r.sd", tools::BuildSaveFile({{3, c.item}}));
    });
    // Exactly the case's error code, or none for box-only refusals.
    EXPECT_EQ(Codes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{});
    if (c.box != nullptr) {
      EXPECT_TRUE(AnyBoxSays(c.box));
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(h_->Int(1000, i), 5);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(h_->Int(1002, i), 5);
    EXPECT_EQ(h_->Decimal(1001), 5.5);
    EXPECT_EQ(h_->Text(1003, 0), "p");
    ObjectNode* bg = FindNodeByPath(g_layerRoot, "W0/bg", 0);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->priority, 3);  // the old layer
  }
}

// A stored string element of up to 4096 bytes loads. A longer one (the save
// command stores it) marks the save as damaged: the box names the save file
// (nothing for a memory slot), the load stops and the variable keeps its
// text.
TEST_F(SaveDataTest, AStoredStringAbove4096BytesStopsTheLoadWithTheDamagedSaveBox) {
  const struct {
    size_t length;
    bool slot;
  } cases[] = {{4096, false}, {4097, false}, {4096, true}, {4097, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.slot ? " bytes in a slot" : " bytes in a file"));
    Fresh();
    Save({.dno = I(1), .variable = Single(1000)});
    if (c.slot) {
      Save({.slot = I(5)});
      Load({.slot = I(5), .dno = I(1), .variable = Single(1001)});
    } else {
      Save({.name = T("long")});
      Load({.name = T("long"), .dno = I(1), .variable = Single(1001)});
    }
    Run([&] {
      ASSERT_TRUE(tools::MakeStringVariable(1000, {}, {std::string(c.length, 'x')}));
      ASSERT_TRUE(tools::MakeStringVariable(1001, {}, {"old"}));
    });
    // The overlong text gives a box, never an error code.
    EXPECT_EQ(Codes(), std::vector<int32_t>{});
    const bool loads = c.length <= 4096;
    const std::string text = h_->Text(1001);
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure prints only the size and not thousands of
    // 'x'.
    EXPECT_TRUE(text == (loads ? std::string(c.length, 'x') : "old")) << text.size() << " bytes";
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(boxes.size(), loads ? 0u : 1u);
    for (const std::string& box : boxes) {
      EXPECT_NE(box.find("※不正セーブファイルの可能性※"), std::string::npos) << box;
      // A file load names "save\long.sd" in the box; a slot load gives empty brackets.
      EXPECT_NE(box.find(c.slot ? "[]" : "[save\\long.sd]"), std::string::npos) << box;
    }
  }
}

TEST_F(SaveDataTest, TheTypeErrorNamesTheDeclarationOfTheVariablesType) {
  const struct {
    int32_t target;
    int slot;
  } cases[] = {{1001, 26}, {1002, 51}, {1003, 90}, {1004, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Fresh();
    Load({.name = T("r"), .dno = I(1), .variable = Single(static_cast<uint16_t>(c.target))});
    Run([&] {
      ASSERT_TRUE(tools::MakeDecimalVariable(1001, {}, {0}));
      ASSERT_TRUE(tools::MakeIntegerVariable(1002, {}, {0}));
      ASSERT_TRUE(tools::MakeStringVariable(1003, {}, {""}));
      // Variable 1002 is an integer and gets a text. The others get an integer: 1001 is decimal,
      // 1003 string, 1004 has no type.
      const SavedVariable stored = c.target == 1002 ? tools::SavedText(0, {}, {"x"}) : tools::SavedInteger(0, {}, {1});
      WriteHost("save/r.sd", tools::BuildSaveFile({{1, Variable(stored)}}));
    });
    EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_SAVED_TYPE_DIFFERS});
    // The text from the last "type " to the end, so the second field must be exactly the command
    // name.
    EXPECT_EQ(LastMessage().substr(LastMessage().rfind("type ")),
              "type load|" + std::string(c.slot >= 0 ? CommandName(c.slot) : ""));
  }
}

TEST_F(SaveDataTest, MissingFilesEntriesAndSlotsAndForeignFilesAreRefused) {
  std::vector<uint8_t> version479 = tools::BuildSaveFile({{1, Variable(tools::SavedInteger(0, {}, {1}))}});
  version479[4] = 0xDF;  // 479
  std::vector<uint8_t> notSave = version479;
  // Also changes the first byte, so the file fails as not a save file before its version is looked
  // at.
  notSave[0] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file
    SaveDataCall load;
    int32_t error;
  };
  const SaveDataCall fromFile = {.name = T("r"), .dno = I(1), .variable = Single(1000)};
  const std::vector<Case> cases = {
      {"no file", {}, fromFile, ERROR_SAVE_FILE_NOT_OPENED},
      {"not a save file", notSave, fromFile, ERROR_NOT_A_SAVE_FILE},
      {"version 479", version479, fromFile, ERROR_SAVE_FILE_VERSION},
      {"a short file", {'V', 'T'}, fromFile, ERROR_NOT_A_SAVE_FILE},
      {"no such entry", tools::BuildSaveFile({{2, Variable(tools::SavedInteger(0, {}, {1}))}}), fromFile,
       ERROR_NO_SAVE_ENTRY},
      {"an unwritten slot", {}, {.slot = I(4), .dno = I(1), .variable = Single(1000)}, ERROR_NO_SAVE_ENTRY},
      {"entry 1024 of a slot", {}, {.slot = I(0), .dno = I(1024), .variable = Single(1000)}, ERROR_NO_SAVE_ENTRY},
      {"entry 1024 of another kind",
       tools::BuildSaveFile({{1024, Variable(tools::SavedInteger(3, {}, {1}))}}),
       {.name = T("r"), .dno = I(1024)},
       ERROR_BAD_SAVE_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // Writes an empty slot 0 with no entries, so "entry 1024 of a slot" reads a slot that exists.
    Save({.slot = I(0)});
    Load(c.load);
    Run([&] {
      ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {5}));
      // An empty file in the case means none is written, so "no file" really has none.
      if (!c.file.empty()) WriteHost("save/r.sd", c.file);
    });
    EXPECT_EQ(Codes(), std::vector<int32_t>{c.error});
    EXPECT_EQ(h_->Int(1000), 5);
  }
}

// ---- Golden file and layers -------------------------------------------------------

TEST_F(SaveDataTest, AFileFromOurOwnWriterLoadsEveryKindOfItem) {
  std::vector<uint8_t> pixels(3 * 2 * 4);
  // Varied bytes i * 37 + 1 cut to a byte; i = 7 gives 260, kept as 4.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 1);
  SavedItem layer;
  layer.kind = SavedItem::Kind::LAYER;
  layer.layer = {3, 2, pixels};
  SavedItem group;
  group.kind = SavedItem::Kind::GROUP;
  group.group = {tools::SavedDecimal(1003, {2}, {0.5, -0.0}), tools::SavedText(1004, {}, {HYOU})};
  const std::vector<uint8_t> slotImage = tools::BuildSaveFile({{6, Variable(tools::SavedInteger(0, {}, {77}))}});
  SavedItem slots;
  slots.kind = SavedItem::Kind::PACKED_SLOTS;
  // Three slots, of which only slot 2 holds an image; the others pack as empty.
  slots.slots.resize(3);
  slots.slots[2] = slotImage;
  // Entries 1 and 2 were saved as variable 9, yet they load into 1000 and 1002. The stored number
  // does not pick the target of a load that names one.
  const std::vector<uint8_t> golden = tools::BuildSaveFile({
      {1, Variable(tools::SavedInteger(9, {}, {-3}))},
      {2, Variable(tools::SavedText(9, {2, 2}, {"a", "", HYOU, std::string(300, 'z')}))},
      {3, group},
      {4, layer},
      {1024, slots},
  });
  Load({.name = T("golden"), .dno = I(1), .variable = Elem(1000, 1)});
  Load({.name = T("golden"), .dno = I(2), .variable = Whole(1002)});
  Load({.name = T("golden"), .dno = I(3)});
  // Layer number 2 makes the target "W0/pic.2", the node set up below.
  Load({.name = T("golden"), .dno = I(4), .layer = T("pic"), .layerNumber = I(2)});
  Load({.name = T("golden"), .dno = I(1024)});
  // This runs after entry 1024 restored the slots, so it reads the restored slot 2 and gets 77.
  Load({.slot = I(2), .dno = I(6), .variable = Elem(1000, 0)});
  Run([&] {
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {2}, {0, 0}));
    ASSERT_TRUE(tools::MakeStringVariable(1002, {2, 2}));
    ASSERT_TRUE(tools::MakeDecimalVariable(1003, {2}, {1, 1}));
    ASSERT_TRUE(tools::MakeStringVariable(1004, {}, {"x"}));
    // The existing node has priority 5, x 40 and opacity 100. The checks below show the load
    // replaced it with a node of stored size and default properties.
    ObjectNode* node = CreateNode(g_layerRoot, "W0/pic.2", 5, 0);
    LayerRecord* record = AttachNewLayerRecord(node);
    ASSERT_NE(record, nullptr);
    record->x = 40;
    record->opacity = 100;
    WriteHost("save/golden.sd", golden);
  });
  EXPECT_EQ(Codes(), std::vector<int32_t>{});
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h_->Int(1000, 1), -3);
  EXPECT_EQ(h_->Int(1000, 0), 77);
  EXPECT_EQ(h_->Text(1002, 2), HYOU);
  EXPECT_EQ(h_->Text(1002, 3), std::string(300, 'z'));
  // Compared as bits, because == would also accept a plain 0.0.
  EXPECT_EQ(std::bit_cast<uint64_t>(h_->Decimal(1003, 1)), std::bit_cast<uint64_t>(-0.0));
  EXPECT_EQ(h_->Text(1004), HYOU);
  EXPECT_EQ(SlotImage(2), slotImage);
  // The layer: a new node of priority 1 with default properties and the
  // stored size and pixels.
  ObjectNode* pic = FindNodeByPath(g_layerRoot, "W0/pic.2", 0);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->priority, 1);
  const auto* record = static_cast<const LayerRecord*>(pic->payload);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 3);
  EXPECT_EQ(record->height, 2);
  EXPECT_EQ(record->x, 0);
  EXPECT_EQ(record->opacity, 256);
  EXPECT_EQ(std::vector<uint8_t>(record->pixels, record->pixels + pixels.size()), pixels);
}

TEST_F(SaveDataTest, LayersRoundTripTheirSizeAndPixels) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Fresh();
    Save({.name = T("l"), .dno = I(1), .layer = T("src")});
    // The target is given with a trailing slash, and "W0/dst" is what the checks below find.
    Load({.name = T("l"), .dno = I(1), .layer = T("dst/")});
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Each byte is 255 - i * 29 cut to a byte, so the alpha values vary too; i = 1 gives 226.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(255 - i * 29);  // varied alpha
    Run([&] {
      ObjectNode* src = CreateNode(g_layerRoot, "W0/src", 2, 0);
      LayerRecord* record = AttachNewLayerRecord(src);
      ASSERT_NE(record, nullptr);
      record->width = width;
      record->height = height;
      // The extra width * 4 + 4 bytes are zeroed and not part of the pixels, matching the spare
      // bytes checked at the end.
      record->pixels = static_cast<uint8_t*>(std::calloc(pixels.size() + width * 4 + 4, 1));
      std::memcpy(record->pixels, pixels.data(), pixels.size());
      // The destination is a group with a child, so the load must replace a group and not just a
      // plain layer.
      ASSERT_NE(CreateLayer("W0/dst", 5, 5, 9), nullptr);  // a group, with a child
      ASSERT_NE(AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/dst/child", 1, 0)), nullptr);
    });
    EXPECT_EQ(Codes(), std::vector<int32_t>{});
    const tools::SaveListing l = Listing("save/l.sd");
    ASSERT_FALSE(l.records.empty());
    ASSERT_TRUE(l.records[0].item.layer.has_value());
    EXPECT_EQ(l.records[0].item.layer->width, width);
    EXPECT_EQ(l.records[0].item.layer->pixels, pixels);
    // The group came back as a plain layer; its child went with it.
    EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/dst", 1), nullptr);
    ObjectNode* dst = FindNodeByPath(g_layerRoot, "W0/dst", 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->childCount, 0);
    const auto* record = static_cast<const LayerRecord*>(dst->payload);
    EXPECT_EQ(record->width, width);
    EXPECT_EQ(record->height, height);
    EXPECT_EQ(std::vector<uint8_t>(record->pixels, record->pixels + pixels.size()), pixels);
    // The spare row and bytes behind the pixels, read at weight 0, are clear.
    const size_t spare = static_cast<size_t>(width) * 4 + 4;
    EXPECT_EQ(std::vector<uint8_t>(record->pixels + pixels.size(), record->pixels + pixels.size() + spare),
              std::vector<uint8_t>(spare, 0));
  }
}

TEST_F(SaveDataTest, SavingAMissingLayerIsRefused) {
  Save({.name = T("l"), .dno = I(1), .layer = T("none"), .layerNumber = I(3)});
  Run();
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_NO_SUCH_LAYER});
  // The message names the path the save looked for: "W0/" before the name and ".3" from the layer
  // number.
  EXPECT_NE(LastMessage().find("no layer save|W0/none.3"), std::string::npos) << LastMessage();
  // The refused save left buffer 1 empty.
  EXPECT_EQ(DnoBufferOf(1).size, 0u);
}

}  // namespace
}  // namespace vt
