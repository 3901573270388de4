// Comma-separated text data: the scanner's rules on one table of files
// (both modes, each file in a block of its own exact size so that a read
// past it is caught under ASan), a property over random files, and the
// command through scripts: loose and packed files, a field longer than the
// working buffer, missing files and a result variable of the wrong type.
#include "data/text_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "script/variables.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/file_command_writer.h"
#include "tools/flow_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::TextDataMode;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

bool Collect(void* context, const char* bytes, size_t length) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, length);
  return true;
}

// The bytes in a heap block of exactly their size.
std::unique_ptr<char[]> ExactCopy(const std::string& bytes) {
  auto block = std::make_unique<char[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

// The fields of array mode: the file with CR LF appended.
std::vector<std::string> ArrayFields(const std::string& file) {
  std::vector<std::string> fields;
  const std::string text = file + "\r\n";
  const auto block = ExactCopy(text);
  ScanTextData(block.get(), text.size(), Collect, &fields);
  return fields;
}

// The count of count mode: the file as read, one more than its fields.
uint64_t CountOf(const std::string& file) {
  const auto block = ExactCopy(file);
  return CountTextDataFields(block.get(), file.size());
}

struct TextDataCase {
  const char* what;
  std::string file;
  std::vector<std::string> fields;
  uint64_t count;
};

TEST(TextDataScan, FieldsAndCounts) {
  const std::vector<TextDataCase> cases = {
      {"two fields without a line end", "a,b", {"a", "b"}, 2},
      {"a line end adds an empty last line", "a,b\r\n", {"a", "b", ""}, 3},
      {"a comma inside double quotes, which stay", "x,\"y,z\"", {"x", "\"y,z\""}, 2},
      {"a line without a comma gives nothing", "abc\r\na,b\r\n", {"a", "b", ""}, 3},
      {"a last line without a comma and line end still counts", "abc", {}, 1},
      {"an empty file", "", {""}, 1},
      {"an apostrophe quotes the rest of its line", "it's,a\r\nb,c\r\n", {"b", "c", ""}, 3},
      {"lines of blanks are empty lines", "  \r\n\t\r\na,b\r\n", {"", "", "a", "b", ""}, 5},
      {"an empty line between lines", "a,b\r\n\r\nc,d", {"a", "b", "", "c", "d"}, 5},
      {"CR alone ends lines", "a,b\rc,d\r", {"a", "b", "c", "d", ""}, 5},
      {"LF alone ends lines", "a,b\nc,d\n", {"a", "b", "c", "d", ""}, 5},
      {"a final lone CR", "a,b\r", {"a", "b", ""}, 3},
      {"a final lead byte is one character", "a,\x95", {"a", "\x95\r"}, 2},
      {"leading blanks go, trailing ones stay", " a ,\tb\r\n", {"a ", "b", ""}, 3},
      {"a blank behind an opening quote moves the start past it", "\" x\",y", {"x\"", "y"}, 2},
      {"trail bytes 0x5C are no separators", "\x83\x5C,\x95\x5C\r\n", {"\x83\x5C", "\x95\x5C", ""}, 3},
      {"a leading comma gives an empty first field", ",a", {"", "a"}, 2},
  };
  for (const TextDataCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ArrayFields(c.file), c.fields);
    EXPECT_EQ(CountOf(c.file), c.count);
  }
}

// For a file that ends with a line end, count mode counts what array mode
// stores.
TEST(TextDataScan, CountEqualsFieldsForFilesEndingWithALineEnd) {
  const char* const pieces[] = {"a", ",", "\"", "'", " ", "\t", "\r", "\n", "\x95\x5C"};
  std::mt19937 random(20240519);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int k = 0; k < 1000; ++k) {
    std::string file;
    for (int n = length(random); n > 0; --n) file += pieces[piece(random)];
    file += "\n";
    ASSERT_EQ(CountOf(file), ArrayFields(file).size()) << testing::PrintToString(file);
  }
}

// A sink that ends the scan stops it at once.
TEST(TextDataScan, SinkEndsTheScan) {
  int calls = 0;
  const auto stopAtSecond = [](void* context, const char*, size_t) { return ++*static_cast<int*>(context) < 2; };
  const std::string text = "a,b,c,d\r\n";
  EXPECT_EQ(ScanTextData(text.data(), text.size(), stopAtSecond, &calls), 2u);
  EXPECT_EQ(calls, 2);
}

// ---- The command ---------------------------------------------------------------

constexpr uint16_t FIELDS = 1000;  // 4 texts
constexpr uint16_t COUNT = 1001;
constexpr uint16_t NUMBERS = 1002;  // 4 integers
constexpr uint16_t DECIMAL = 1003;

tools::ProjectDescription ProjectOf(const FlowWriter& w) {
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

FlowWriter Begin() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareString(X().Element(FIELDS, {I(4)}));
  w.DeclareInteger(X().Var(COUNT), I(-1));
  w.DeclareInteger(X().Element(NUMBERS, {I(4)}), I(-1));
  w.DeclareDecimal(X().Var(DECIMAL));
  return w;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(TextDataCommand, ReadsLooseFilesIntoArraysAndCounts) {
  FlowWriter w = Begin();
  // The name in other letter case and with '/', as scripts write it.
  tools::WriteReadTextData(w, X().Text("Data/Table.CSV"), TextDataMode::ARRAY, X().Var(FIELDS));
  tools::WriteReadTextData(w, X().Text("data\\table.csv"), TextDataMode::COUNT, X().Var(COUNT));
  // The count into a decimal element.
  tools::WriteReadTextData(w, X().Text("data\\table.csv"), TextDataMode::COUNT, X().Var(DECIMAL));
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // Five fields: the fifth has no element and is passed over.
  WriteFile("data/table.csv", "one, two\r\n\"3,4\",five\r\n");
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  EXPECT_EQ(h.Text(FIELDS, 0), "one");
  EXPECT_EQ(h.Text(FIELDS, 1), "two");
  EXPECT_EQ(h.Text(FIELDS, 2), "\"3,4\"");
  EXPECT_EQ(h.Text(FIELDS, 3), "five");
  EXPECT_EQ(h.Int(COUNT), 5);
  EXPECT_EQ(h.Decimal(DECIMAL), 5.0);
}

TEST(TextDataCommand, ReadsFromThePackAndCutsLongFieldsAtACharacter) {
  FlowWriter w = Begin();
  tools::WriteReadTextData(w, X().Text("data\\long.csv"), TextDataMode::ARRAY, X().Var(FIELDS));
  w.End();
  // 'a' and 2,500 two-byte characters: 4,095 bytes are kept, ending on a
  // whole character.
  std::string longField = "a";
  for (int k = 0; k < 2500; ++k) longField += "\x95\x5C";
  test::ScriptHarness h;
  test::ProjectFolder folder;
  tools::ProjectFiles files = tools::BuildProjectFiles(ProjectOf(w));
  const std::string text = longField + ",x";
  files["data\\long.csv"] = std::vector<uint8_t>(text.begin(), text.end());
  ASSERT_TRUE(tools::WritePack(test::PackOfProjectFiles(files, true), folder.path() + "/data.vpf"));
  ASSERT_EQ(h.StartHere(), 0);
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  EXPECT_EQ(h.Text(FIELDS, 0), longField.substr(0, TEXT_DATA_FIELD_SIZE - 1));
  EXPECT_EQ(h.Text(FIELDS, 1), "x");
  EXPECT_EQ(h.Text(FIELDS, 2), "");
}

TEST(TextDataCommand, FailuresAreReported) {
  struct Case {
    const char* what;
    std::string name;
    TextDataMode mode;
    uint16_t result;
    int32_t code;
  } cases[] = {
      {"a file found nowhere", "data\\none.csv", TextDataMode::ARRAY, FIELDS, ERROR_FILE_NOT_FOUND},
      {"a name longer than any file's", std::string(300, 'n'), TextDataMode::COUNT, COUNT, ERROR_FILE_NOT_FOUND},
      {"fields into integers, reported once", "data\\t.csv", TextDataMode::ARRAY, NUMBERS, ERROR_ELEMENT_TYPE},
      {"a count into a text", "data\\t.csv", TextDataMode::COUNT, FIELDS, ERROR_ELEMENT_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowWriter w = Begin();
    tools::WriteReadTextData(w, X().Text(c.name), c.mode, X().Var(c.result));
    w.End();
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    WriteFile("data/t.csv", "a,b,c\r\n");
    h.Run(5);
    EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_TRUE(h.QuitRequested());
    EXPECT_EQ(h.Int(NUMBERS, 0), -1);
  }
}

}  // namespace
}  // namespace vt
