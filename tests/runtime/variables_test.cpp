// The variable store: element services, allocation, resizing, the case and
// width forms of texts, and the declaration, operation and query commands
// run as instructions of a compiled script through the scheduler.
#include "script/variables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "platform/core/record.h"
#include "platform/desktop/dialogs.h"
#include "platform/text/cp932.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/commands/variable_commands.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/sjis_forms.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::ScriptArgument;

// CP932 texts used below.
const std::string A_HIRAGANA = "\x82\xa0";  // あ
const std::string I_HIRAGANA = "\x82\xa2";  // い
// FULL_A and FULL_a are the pair the two-byte case tests expect UpperCaseCp932 and LowerCaseCp932
// to map into each other, while the one-byte forms leave them alone.
const std::string FULL_A = "\x82\x60";      // Ａ
const std::string FULL_a = "\x82\x81";      // ａ

using test::ReportedCodes;

// ---- Element services and allocation ---------------------------------------

class VariableStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each store test starts from a fresh engine and its own table; the cases below treat 1101 and
    // -1 as outside it.
    ResetEngine();
    ASSERT_TRUE(CreateVariableTable(1100));
  }
  // Resetting after the test as well leaves no variables, reports or quit request behind for the
  // next test.
  void TearDown() override { ResetEngine(); }
  // Gives the raw record so that capacities and element pointers can be checked directly, past the
  // element services. There is no null check, so n must lie inside the table.
  static VariableRecord& Record(int32_t n) { return *VariableAt(n); }
  // Declares n with the given sizes, as a declaration sets the record.
  static void SetSizes(int32_t n, std::vector<int32_t> sizes) {
    // Only the declared shape is written. The Allocate functions read dimensionCount and
    // dimensionSizes from here, so this must run before each allocation.
    VariableRecord& v = Record(n);
    v.dimensionCount = static_cast<int8_t>(sizes.size());
    // Clearing all sizes first matters in the loops: a case with fewer dimensions than the one
    // before would otherwise keep the earlier case's higher sizes.
    std::memset(v.dimensionSizes, 0, sizeof v.dimensionSizes);
    for (size_t k = 0; k < sizes.size(); ++k) v.dimensionSizes[k] = sizes[k];
  }
};

TEST_F(VariableStoreTest, WritesConvertByTypeOrReportTheMismatch) {
  // An empty size list makes a single-element variable, which is why every case reads and writes
  // element 0.
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {0}));
  ASSERT_TRUE(tools::MakeDecimalVariable(1001, {}, {0.0}));
  ASSERT_TRUE(tools::MakeStringVariable(1002, {}, {"old"}));
  struct Case {
    const char* what;
    std::function<int32_t()> write;
    int32_t result;
    // A mismatch is expected to return -1, report this one code and request quit. Writes to a
    // variable that was never allocated also return -1, but report nothing.
    int32_t error;  // 0: none
    // Checked after the write. For refused writes it confirms the old value is untouched.
    std::function<bool()> stored;
  };
  // Doubles go into integers cut toward zero: 2.9 gives 2 and -2.9 gives -2. NaN and 1e300, which
  // no int64_t holds, both become INT64_MIN.
  const std::vector<Case> cases = {
      {"int 3 into integer", [] { return WriteElementInt(1000, 0, 3); }, 0, 0,
       [] { return Record(1000).intElements[0] == 3; }},
      {"int 3 into decimal", [] { return WriteElementInt(1001, 0, 3); }, 0, 0,
       [] { return Record(1001).decimalElements[0] == 3.0; }},
      {"2.9 into integer", [] { return WriteElementDouble(1000, 0, 2.9); }, 0, 0,
       [] { return Record(1000).intElements[0] == 2; }},
      {"-2.9 into integer", [] { return WriteElementDouble(1000, 0, -2.9); }, 0, 0,
       [] { return Record(1000).intElements[0] == -2; }},
      {"NaN into integer", [] { return WriteElementDouble(1000, 0, std::nan("")); }, 0, 0,
       [] { return Record(1000).intElements[0] == INT64_MIN; }},
      {"1e300 into integer", [] { return WriteElementDouble(1000, 0, 1e300); }, 0, 0,
       [] { return Record(1000).intElements[0] == INT64_MIN; }},
      {"int into string", [] { return WriteElementInt(1002, 0, 3); }, -1, 101140,
       [] { return std::strcmp(Record(1002).stringElements[0], "old") == 0; }},
      {"double into string", [] { return WriteElementDouble(1002, 0, 3.5); }, -1, 101140,
       [] { return std::strcmp(Record(1002).stringElements[0], "old") == 0; }},
      {"text into integer", [] { return WriteElementString(1000, 0, "x"); }, -1, 101140, [] { return true; }},
      {"text into unallocated", [] { return WriteElementString(1003, 0, "x"); }, -1, 0, [] { return true; }},
      {"int into unallocated", [] { return WriteElementInt(1050, 0, 1); }, -1, 0, [] { return true; }},
  };
  for (const Case& c : cases) {
    // The quit check below expects 0 after earlier failing cases, so this reset has to clear the
    // quit request along with the codes.
    ResetErrorReporter();
    EXPECT_EQ(c.write(), c.result) << c.what;
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{}) << c.what;
    // Every reported code also sets the quit request. A silent -1 leaves it at 0.
    EXPECT_EQ(g_quitRequested.load(), c.error != 0 ? 1 : 0) << c.what;
    EXPECT_TRUE(c.stored()) << c.what;
  }
}

TEST_F(VariableStoreTest, IndicesOutsideTheVariableAreSilent) {
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {5}, {10, 11, 12, 13, 14}));
  ASSERT_TRUE(tools::MakeDecimalVariable(1001, {5}, {1, 2, 3, 4, 5}));
  ASSERT_TRUE(tools::MakeStringVariable(1002, {5}, {"a", "b", "c", "d", "e"}));
  // Element 5 is one past the end of five. For 2^31 and 2^32 - 1 the low 32 bits are still no
  // valid index, so they stay out of range too.
  for (const int64_t index : {int64_t{-1}, int64_t{5}, int64_t{1} << 31, (int64_t{1} << 32) - 1}) {
    // Out-of-range writes return -1 and reads return the type's zero or nullptr. The check at the
    // end shows that none of them reports anything.
    EXPECT_EQ(WriteElementInt(1000, index, 1), -1) << index;
    EXPECT_EQ(WriteElementDouble(1001, index, 1.0), -1) << index;
    EXPECT_EQ(WriteElementString(1002, index, "x"), -1) << index;
    EXPECT_EQ(WriteElementCountedString(1002, index, "x", 1), -1) << index;
    EXPECT_EQ(ReadElementInt(1000, index), 0) << index;
    EXPECT_EQ(ReadElementDouble(1001, index), 0.0) << index;
    EXPECT_EQ(ReadElementString(1002, index), nullptr) << index;
  }
  // Only the low 32 bits of the index count: 2^32 + 1 is element 1.
  EXPECT_EQ(ReadElementInt(1000, (int64_t{1} << 32) + 1), 11);
  // Numbers outside the table.
  EXPECT_EQ(ReadElementInt(1101, 0), 0);
  // A negative variable number is handled like one past the table: -1 and no report.
  EXPECT_EQ(WriteElementInt(-1, 0, 1), -1);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(VariableStoreTest, ReadsConvertBetweenNumberTypes) {
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {7}));
  ASSERT_TRUE(tools::MakeDecimalVariable(1001, {}, {-2.75}));
  ASSERT_TRUE(tools::MakeStringVariable(1002, {}, {"12"}));
  // Reads convert between the two number types, a decimal cut toward zero (-2.75 gives -2). A text
  // is never parsed as a number: "12" reads as 0. A number read as text gives nullptr.
  EXPECT_EQ(ReadElementDouble(1000, 0), 7.0);
  EXPECT_EQ(ReadElementInt(1001, 0), -2);
  EXPECT_EQ(ReadElementInt(1002, 0), 0);
  EXPECT_EQ(ReadElementDouble(1002, 0), 0.0);
  EXPECT_EQ(ReadElementString(1000, 0), nullptr);
}

TEST_F(VariableStoreTest, StringCapacityGrowsAndNeverShrinks) {
  ASSERT_TRUE(tools::MakeStringVariable(1000, {2}));
  // Ten characters need a capacity of 11, one byte for the terminator.
  ASSERT_EQ(WriteElementString(1000, 0, "0123456789"), 0);
  // The shorter text reuses the 11-byte block, so the capacity stays where it was.
  ASSERT_EQ(WriteElementString(1000, 0, "abc"), 0);
  EXPECT_STREQ(ReadElementString(1000, 0), "abc");
  EXPECT_EQ(Record(1000).stringCapacities[0], 11);
  // The element never written has capacity 1, just the terminator of an empty text.
  EXPECT_EQ(Record(1000).stringCapacities[1], 1);
  // A part of the element's own text written back into it, growing and not.
  ASSERT_EQ(WriteElementString(1000, 1, "xy"), 0);
  // The source pointer lies inside the element's own storage. The expected "y" shows the
  // overlapping copy comes out right.
  ASSERT_EQ(WriteElementString(1000, 1, ReadElementString(1000, 1) + 1), 0);
  EXPECT_STREQ(ReadElementString(1000, 1), "y");
  // The counted form copies all seven bytes, embedded NUL included.
  ASSERT_EQ(WriteElementCountedString(1000, 0, "abc\0def", 7), 0);
  // Comparing eight bytes also checks the terminator placed after the seventh.
  EXPECT_EQ(std::memcmp(Record(1000).stringElements[0], "abc\0def", 8), 0);
  // A text longer than a capacity can describe is cut.
  const std::string huge(70000, 'q');
  ASSERT_EQ(WriteElementString(1000, 1, huge.c_str()), 0);
  EXPECT_EQ(std::strlen(ReadElementString(1000, 1)), MAX_STRING_ELEMENT_LENGTH);
}

TEST_F(VariableStoreTest, ElementCountLimits) {
  struct Case {
    std::vector<int32_t> sizes;
    // The refusals include both orders of failure: 65536^4 is 2^64, which wraps to 0 in 64 bits,
    // yet it is still reported as too many. {-2, -3} has a positive product of 6, yet it is
    // refused as a bad size, so each size is checked on its own.
    int64_t count;  // 0: refused
    int32_t error;
  };
  const std::vector<Case> cases = {
      {{}, 1, 0},
      {{2000, 2000}, 4000000, 0},
      {{4000000}, 4000000, 0},
      {{2000, 2001}, 0, 101100},
      {{4000001}, 0, 101100},
      {{65536, 65536, 65536, 65536}, 0, 101100},
      {{0}, 0, 101110},
      {{3, 0}, 0, 101110},
      {{5000000, 0}, 0, 101110},
      {{-2, -3}, 0, 101110},
      {{1, 1, 1, 1, 1, 1, 1, 2}, 2, 0},
  };
  for (const Case& c : cases) {
    ResetErrorReporter();
    // The previous case's allocation is replaced, so one variable number serves every case.
    SetSizes(1000, c.sizes);
    const int32_t result = AllocateIntegerVariable(1000, 5);
    // Allocation returns 0 on success and -1 on refusal. A refusal leaves elementCount at 0.
    EXPECT_EQ(result, c.count != 0 ? 0 : -1) << c.sizes.size();
    EXPECT_EQ(Record(1000).elementCount, c.count) << c.sizes.size();
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{});
    if (c.count != 0) {
      // The last element holding the initial value 5 shows the fill reaches the end of the count.
      EXPECT_EQ(ReadElementInt(1000, c.count - 1), 5);
    }
    // A refused variable has no elements.
    if (c.count == 0) {
      // A refused variable reads like an out-of-range index: a silent 0.
      EXPECT_EQ(ReadElementInt(1000, 0), 0);
    }
  }
}

TEST_F(VariableStoreTest, TooManyElementsNamesTheLimit) {
  SetSizes(1000, {4000001});
  // The decimal allocation keeps the same limit and reports it exactly once.
  ASSERT_EQ(AllocateDecimalVariable(1000, 0.0), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 101100);
}

TEST_F(VariableStoreTest, ReallocationReplacesEveryType) {
  SetSizes(1000, {3});
  // Each of the three elements gets a copy of the four bytes, so each capacity is 5.
  ASSERT_EQ(AllocateStringVariable(1000, "init", 4), 0);
  EXPECT_STREQ(ReadElementString(1000, 2), "init");
  EXPECT_EQ(Record(1000).stringCapacities[2], 5);
  SetSizes(1000, {2, 2});
  // Reallocating as a decimal drops the texts. The string pointer must go back to null so nothing
  // reads freed texts through it.
  ASSERT_EQ(AllocateDecimalVariable(1000, 1.5), 0);
  EXPECT_EQ(Record(1000).stringElements, nullptr);
  EXPECT_EQ(ReadElementDouble(1000, 3), 1.5);
  SetSizes(1000, {});
  // A null text of length 0 gives an empty text in the one element of a variable with no
  // dimensions.
  ASSERT_EQ(AllocateStringVariable(1000, nullptr, 0), 0);
  EXPECT_STREQ(ReadElementString(1000, 0), "");
  EXPECT_EQ(Record(1000).decimalElements, nullptr);
}

TEST_F(VariableStoreTest, ResizeKeepsValuesAndChecksTheSizeFirst) {
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {3}, {1, 2, 3}));
  // Growing keeps the old values, fills new integer elements with 0, and updates both the count
  // and the first size.
  ASSERT_EQ(ResizeArray(1000, 5), 0);
  EXPECT_EQ(Record(1000).elementCount, 5);
  EXPECT_EQ(Record(1000).dimensionSizes[0], 5);
  EXPECT_EQ(std::vector<int64_t>(Record(1000).intElements, Record(1000).intElements + 5),
            (std::vector<int64_t>{1, 2, 3, 0, 0}));
  ASSERT_EQ(ResizeArray(1000, 2), 0);
  EXPECT_EQ(std::vector<int64_t>(Record(1000).intElements, Record(1000).intElements + 2), (std::vector<int64_t>{1, 2}));

  ASSERT_TRUE(tools::MakeDecimalVariable(1001, {2}, {0.5, 1.5}));
  ASSERT_EQ(ResizeArray(1001, 3), 0);
  EXPECT_EQ(ReadElementDouble(1001, 1), 1.5);
  EXPECT_EQ(ReadElementDouble(1001, 2), 0.0);

  ASSERT_TRUE(tools::MakeStringVariable(1002, {3}, {"a", "bb", "ccc"}));
  ASSERT_EQ(ResizeArray(1002, 5), 0);
  EXPECT_STREQ(ReadElementString(1002, 1), "bb");
  EXPECT_STREQ(ReadElementString(1002, 4), "");
  // A new text element is empty, with capacity 1.
  EXPECT_EQ(Record(1002).stringCapacities[4], 1);
  ASSERT_EQ(ResizeArray(1002, 1), 0);  // the dropped texts are freed (the leak check sees it)
  EXPECT_STREQ(ReadElementString(1002, 0), "a");
  // After shrinking to one element, element 1 is out of range and reads as nullptr.
  EXPECT_EQ(ReadElementString(1002, 1), nullptr);

  // Sizes out of range are refused before any allocation; the variable stays.
  for (const auto& [size, code] :
       {std::pair<int64_t, int32_t>{4000001, 101100}, {int64_t{1} << 40, 101100}, {0, 101110}, {-5, 101110}}) {
    ResetErrorReporter();
    EXPECT_EQ(ResizeArray(1000, size), -1) << size;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{code}) << size;
    EXPECT_EQ(Record(1000).elementCount, 2);
    EXPECT_EQ(Record(1000).dimensionSizes[0], 2);
  }
  ResetErrorReporter();
  // Not one-dimensional: refused; no type: nothing happens.
  ASSERT_TRUE(tools::MakeIntegerVariable(1003, {2, 2}));
  // A 2 x 2 variable is refused with -1 but no report, as the final check shows. Variable 1004 was
  // never made, and resizing it returns 0.
  EXPECT_EQ(ResizeArray(1003, 8), -1);
  EXPECT_EQ(Record(1003).elementCount, 4);
  EXPECT_EQ(ResizeArray(1004, 8), 0);
  EXPECT_TRUE(ErrorReports().empty());
}

// ---- Case and width ----------------------------------------------------------

std::string Upper(std::string s, bool twoByte) {
  // Both case functions work in place on the NUL-terminated copy. twoByte chooses the one that
  // also maps two-byte letters.
  twoByte ? UpperCaseCp932(s.data()) : UpperCaseSjis(s.data());
  return s;
}
std::string Lower(std::string s) {
  LowerCaseCp932(s.data());
  return s;
}
// ToFullWidth returns the count of bytes written, which trims the zero-filled buffer. outSize lets
// the buffer tests use a smaller one.
std::string Full(const std::string& s, size_t outSize = 4096) {
  std::string out(outSize, '\0');
  out.resize(ToFullWidth(s.c_str(), out.data(), outSize));
  return out;
}
std::string Half(const std::string& s) {
  std::string out(4096, '\0');
  out.resize(ToHalfWidth(s.c_str(), out.data(), out.size()));
  return out;
}

TEST(SjisFormsTest, CaseStepsOverTwoByteCharacters) {
  // ア is 83 41: its trail byte is 'A' and must not change.
  const std::string a_katakana = "\x83\x41";
  // The one-byte form uppercases only ASCII and leaves FULL_a alone. Both forms step over the
  // katakana's trail byte.
  EXPECT_EQ(Upper("ab" + a_katakana + "z" + FULL_a, false), "AB" + a_katakana + "Z" + FULL_a);
  EXPECT_EQ(Upper("ab" + a_katakana + FULL_a, true), "AB" + a_katakana + FULL_A);
  // ｚ (82 9A), Greek α (83 BF), Cyrillic а (84 70) and п (84 80, after the gap).
  EXPECT_EQ(Upper("\x82\x9a\x83\xbf\x84\x70\x84\x80", true), "\x82\x79\x83\x9f\x84\x40\x84\x4f");
  // Lowercasing reverses the same four mappings and also lowers the ASCII 'Q'.
  EXPECT_EQ(Lower("\x82\x79\x83\x9f\x84\x40\x84\x4f" + std::string("Q")), "\x82\x9a\x83\xbf\x84\x70\x84\x80q");
  std::string s = "AB" + a_katakana;
  LowerCaseAscii(s.data());
  EXPECT_EQ(s, "ab" + a_katakana);
  // A lone lead byte before the end is one byte: the scan stops at the NUL.
  char lone[] = {'a', '\x82', '\0', 'z', '\0'};
  // 0x82 before the NUL is taken as one byte, so the NUL still ends the scan and the 'z' beyond it
  // stays lowercase.
  UpperCaseSjis(lone);
  EXPECT_EQ(std::string(lone, 5), std::string("A\x82\0z\0", 5));
  UpperCaseCp932(lone);
  EXPECT_EQ(lone[3], 'z');
}

TEST(SjisFormsTest, FullWidthMatchesTheCodePage) {
  // Every printable ASCII character against the platform's CP932 encoder.
  for (int b = 0x21; b < 0x7F; ++b) {
    // The full-width forms from U+FF01 follow printable ASCII in order. Every code point in that
    // block needs three UTF-8 bytes, which are built by hand here.
    const char32_t u = 0xFF01 + (b - 0x21);
    const std::string utf8 = {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                              static_cast<char>(0x80 | (u & 0x3F))};
    EXPECT_EQ(Full(std::string(1, static_cast<char>(b))), plat::Utf8ToCp932(utf8)) << b;
  }
  EXPECT_EQ(Full(" "), "\x81\x40");
  // ｶﾞ is two characters: カ and the separate voicing sign ゛.
  EXPECT_EQ(Full("\xb6\xde"), "\x83\x4a\x81\x4a");
  EXPECT_EQ(Full("\xa6\xdf"), "\x83\x92\x81\x4b");
  // A byte 0x80 after a two-byte character is copied unchanged.
  EXPECT_EQ(Full(A_HIRAGANA + "\x80"), A_HIRAGANA + "\x80");
  // Half width: back to one byte where a one-byte form exists; ガ has none.
  EXPECT_EQ(Half(Full("Az09 ~\\\"'")), "Az09 ~\\\"'");
  EXPECT_EQ(Half(Full("\xb1\xdd\xa1\xb0")), "\xb1\xdd\xa1\xb0");
  EXPECT_EQ(Half("\x83\x4b" + A_HIRAGANA), "\x83\x4b" + A_HIRAGANA);
  // A two-byte code other than the one Full produces for the quote also halves to the ASCII quote.
  EXPECT_EQ(Half("\xee\xfc"), "\"");
  // Lone lead byte at the end: copied as one byte.
  EXPECT_EQ(Full("a\x82"), FULL_a + "\x82");
  EXPECT_EQ(Half(FULL_a + "\x82"), "a\x82");
}

TEST(SjisFormsTest, FullWidthStopsAtTheBufferBeforeACharacter) {
  // One byte is kept for the terminator and no character is split. With 6 or 5 bytes, 'c' (2 bytes
  // plus NUL) no longer fits after 4 bytes. With 4 bytes, 'b' no longer fits after 2.
  EXPECT_EQ(Full("abc", 6), FULL_a + "\x82\x82");
  EXPECT_EQ(Full("abc", 5), FULL_a + "\x82\x82");
  EXPECT_EQ(Full("abc", 4), FULL_a);
  // 3,000 characters of two bytes each hit the 4,096-byte buffer at 2,047 characters. A 2,048th
  // would need 4,096 bytes plus the terminator.
  EXPECT_EQ(Full(std::string(3000, 'x')).size(), 4094u);
}

// ---- Commands through a compiled script ------------------------------------

ExpressionBuilder X() { return ExpressionBuilder(); }

using tools::Argument;

// A by-reference argument naming element `element` of a one-dimensional
// variable, or the variable itself.
ScriptArgument Ref(uint8_t id, uint16_t variable, int64_t element = -1) {
  // A negative element means the whole variable, which for a variable with no dimensions is its
  // one element.
  return Argument(id, element < 0 ? X().Var(variable) : X().Element(variable, {X().Int(element)}));
}
tools::ScriptInstruction Instruction(uint8_t code, std::vector<ScriptArgument> arguments) {
  tools::ScriptInstruction i;
  i.code = code;
  i.arguments = std::move(arguments);
  return i;
}
// A switch argument: its presence with the value 1 selects an operation or query.
ScriptArgument Flag(uint8_t id) { return Argument(id, X().Int(1)); }
// An integer argument with kind 1, the kind the other integer arguments use. op is passed through
// as the argument's operator, which the resize test combines with the current size.
ScriptArgument Value(uint8_t id, int64_t value, uint8_t op = 0) { return Argument(id, X().Int(value), 1, op); }

// A slot no command uses: the tests' last instruction, which ends the pass.
constexpr uint8_t STOP_SLOT = 17;

constexpr uint16_t SRC = 1000;
constexpr uint16_t DST = 1001;
constexpr uint16_t OTHER = 1002;

class VariableCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    plat::ClearRecorded();
  }
  void TearDown() override { ResetEngine(); }

  // Loads a project whose main script holds the instructions, makes the
  // variables, and runs one scheduler pass from the first instruction.
  void Run(const std::vector<tools::ScriptInstruction>& instructions, const std::function<void()>& makeVariables = {},
           const std::function<void(tools::ProjectDescription&)>& adjust = {}) {
    // Every call resets first, so a loop of cases can call Run repeatedly with no state carried
    // between cases.
    ResetEngine();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    // Adjustments run before the script is written, so start-up variables become part of the
    // loaded project.
    if (adjust) adjust(project);
    tools::ScriptWriter script;
    script.Label("SYSTEM_START");
    for (const tools::ScriptInstruction& i : instructions) script.Add(i);
    script.Add(STOP_SLOT);
    // An ASSERT failing inside this helper only returns from Run. The calling test goes on to its
    // own checks.
    ASSERT_EQ(test::WriteAndLoadMainScript(project, script, folder_), 0);
    if (makeVariables) makeVariables();
    // Platform calls made while loading and making variables are dropped, so MessageBoxes sees
    // only those of the pass.
    plat::ClearRecorded();
    test::InstallTestHandler(STOP_SLOT, [] { return int32_t{1}; });
    test::RunMainScriptPass();
  }

  // The texts of the message boxes shown, as UTF-8.
  static std::vector<std::string> MessageBoxes() {
    std::vector<std::string> texts;
    for (const plat::RecordedCall& c : plat::RecordedCalls()) {
      if (c.what != "MessageBox") continue;
      // The box text sits between " text=" (six characters long) and " answer=". If either marker
      // is missing or out of order, the whole detail is kept.
      const size_t from = c.detail.find(" text=");
      const size_t to = c.detail.rfind(" answer=");
      texts.push_back(from == std::string::npos || to < from ? c.detail : c.detail.substr(from + 6, to - from - 6));
    }
    return texts;
  }

  static tools::ScriptInstruction Op(std::vector<ScriptArgument> arguments) {
    return Instruction(SLOT_VARIABLE_OPERATION, std::move(arguments));
  }
  static tools::ScriptInstruction Info(std::vector<ScriptArgument> arguments) {
    return Instruction(SLOT_VARIABLE_INFO, std::move(arguments));
  }
  static std::vector<int64_t> Ints(int32_t n) {
    const VariableRecord& v = *VariableAt(n);
    // Reads the raw integer block for elementCount values. It is only meaningful for integer
    // variables.
    return std::vector<int64_t>(v.intElements, v.intElements + v.elementCount);
  }
  static std::vector<std::string> Texts(int32_t n) {
    const VariableRecord& v = *VariableAt(n);
    return std::vector<std::string>(v.stringElements, v.stringElements + v.elementCount);
  }

  // Holds the project folder the main script is written into. As a member it outlives every Run of
  // the test.
  test::ProjectFolder folder_;
};

// The declaration of `number` with size expressions and an initial value.
tools::ScriptInstruction Declare(uint8_t slot, uint16_t number, std::vector<ExpressionBuilder> sizes,
                                 const ExpressionBuilder& initial, uint8_t kind = 1) {
  ExpressionBuilder target;
  // With no sizes the target is the plain variable. Otherwise the size expressions go inside an
  // index expression, one per dimension.
  if (sizes.empty()) {
    target.Var(number);
  } else {
    target.BeginIndex(number);
    for (const ExpressionBuilder& s : sizes) target.Then(s);
    target.EndIndex();
  }
  // Argument 0 is the target and argument 1 the initial value, whose kind matches the expression:
  // 1 integer, 2 decimal, 3 text.
  return Instruction(slot, {Argument(0, target), Argument(1, initial, kind)});
}

TEST_F(VariableCommandTest, DeclarationsAllocateWithTheirInitialValues) {
  // Declarations run in list order: 1003's size reads 1000[2][3] = 7 and its initial value
  // 1000[0][0] + 1 = 8. The empty expression for 1004 and the missing argument 1 for 1005 give an
  // empty text and 0.
  Run({Declare(SLOT_DECLARE_INTEGER, 1000, {X().Int(3), X().Int(4)}, X().Int(7)),
       Declare(SLOT_DECLARE_DECIMAL, 1001, {}, X().Double(2.5), 2),
       Declare(SLOT_DECLARE_STRING, 1002, {X().Int(2)}, X().Text("ab").Text("c").Op('+'), 3),
       // The sizes may read another variable; the initial value too.
       Declare(SLOT_DECLARE_INTEGER, 1003, {X().Element(1000, {X().Int(2), X().Int(3)})},
               X().Element(1000, {X().Int(0), X().Int(0)}).Int(1).Op('+')),
       // Re-declared: every old text is freed and the type changes.
       Declare(SLOT_DECLARE_STRING, 1006, {X().Int(3)}, X().Text("x"), 3),
       Declare(SLOT_DECLARE_DECIMAL, 1006, {X().Int(2)}, X().Int(3), 1),
       Declare(SLOT_DECLARE_STRING, 1004, {X().Int(2)}, X()),
       Instruction(SLOT_DECLARE_INTEGER, {Argument(0, X().Var(1005))})});
  // The streamed message is only evaluated when the expectation fails, that is when the list is
  // not empty, so index 0 is never read from an empty list.
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports()[0].code;
  const VariableRecord& grid = *VariableAt(1000);
  EXPECT_EQ(grid.type, VARIABLE_INTEGER);
  EXPECT_EQ(grid.dimensionCount, 2);
  EXPECT_EQ(grid.dimensionSizes[0], 3);
  EXPECT_EQ(grid.dimensionSizes[1], 4);
  // Unused dimensions keep a size of 0.
  EXPECT_EQ(grid.dimensionSizes[2], 0);
  EXPECT_EQ(Ints(1000), std::vector<int64_t>(12, 7));
  EXPECT_EQ(VariableAt(1001)->elementCount, 1);
  EXPECT_EQ(VariableAt(1001)->decimalElements[0], 2.5);
  EXPECT_EQ(Ints(1003), std::vector<int64_t>(7, 8));
  EXPECT_EQ(Texts(1002), (std::vector<std::string>{"abc", "abc"}));
  EXPECT_EQ(VariableAt(1006)->type, VARIABLE_DECIMAL);
  EXPECT_EQ(VariableAt(1006)->elementCount, 2);
  EXPECT_EQ(VariableAt(1006)->stringElements, nullptr);
  EXPECT_EQ(VariableAt(1006)->decimalElements[1], 3.0);
  EXPECT_EQ(Texts(1004), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Ints(1005), std::vector<int64_t>{0});
}

TEST_F(VariableCommandTest, StringDeclarationKeepsItsText) {
  Run({Declare(SLOT_DECLARE_STRING, 1002, {X().Int(2)}, X().Text(A_HIRAGANA + "b"), 3)});
  EXPECT_EQ(Texts(1002), (std::vector<std::string>{A_HIRAGANA + "b", A_HIRAGANA + "b"}));
  // Capacity 4 is the two bytes of the hiragana, the 'b' and the terminator.
  EXPECT_EQ(VariableAt(1002)->stringCapacities[1], 4);
}

TEST_F(VariableCommandTest, DeclarationSizesAreCheckedBeforeTheyAreNarrowed) {
  struct Case {
    std::vector<int64_t> sizes;
    int32_t error;  // 0: accepted
  };
  // 2^31 read as a signed 32-bit value is negative and would give 101110. It is expected to give
  // 101100, like 2^32 + 1, so the full value is checked. 65536^8 wraps to 0 in 64 bits and is
  // still refused as too many.
  const std::vector<Case> cases = {
      {{4000000}, 0},
      {{2000, 2000}, 0},
      {{4000001}, 101100},
      {{2000, 2001}, 101100},
      {{(int64_t{1} << 32) + 1}, 101100},  // would be 1 as a 32-bit size
      {{int64_t{1} << 31}, 101100},
      {{-2, -3}, 101110},
      {{0}, 101110},
      {{-1}, 101110},
      {{65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536}, 101100},
  };
  for (const Case& c : cases) {
    std::vector<ExpressionBuilder> sizes;
    for (const int64_t s : c.sizes) sizes.push_back(X().Int(s));
    Run({Declare(SLOT_DECLARE_INTEGER, 1000, sizes, X().Int(1))});
    const std::string what = std::to_string(c.sizes[0]) + " x" + std::to_string(c.sizes.size());
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{}) << what;
    if (c.error != 0) {
      EXPECT_EQ(g_quitRequested.load(), 1) << what;
      // A refused declaration leaves the variable without elements, after reporting and requesting
      // quit.
      EXPECT_EQ(VariableAt(1000)->elementCount, 0) << what;
    } else {
      int64_t product = 1;
      for (const int64_t s : c.sizes) product *= s;
      EXPECT_EQ(VariableAt(1000)->elementCount, product) << what;
      EXPECT_EQ(ReadElementInt(1000, product - 1), 1) << what;
    }
  }
}

TEST_F(VariableCommandTest, DeclarationOfANumberOutsideTheTableIsRefused) {
  // The failed declaration of 1101 ends the task, so the second declaration never runs.
  Run({Declare(SLOT_DECLARE_INTEGER, 1101, {X().Int(2)}, X().Int(1)),
       Declare(SLOT_DECLARE_INTEGER, 1000, {}, X().Int(1))});
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{108010});
  EXPECT_EQ(VariableAt(1000)->type, 0);  // the task stopped at the failure
}

TEST_F(VariableCommandTest, ConversionBetweenNumbersAndTexts) {
  struct Case {
    const char* what;
    std::function<void()> make;
    int32_t error;  // 0: none
    std::function<bool()> result;
  };
  // text, intDst, decDst and strDst return makers. both runs two of them as one maker for Run.
  const auto text = [](const std::string& t) { return [t] { tools::MakeStringVariable(SRC, {}, {t}); }; };
  const auto intDst = [] { tools::MakeIntegerVariable(DST, {}, {99}); };
  const auto decDst = [] { tools::MakeDecimalVariable(DST, {}, {99.0}); };
  const auto strDst = [] { tools::MakeStringVariable(DST, {}, {"old"}); };
  const auto both = [](std::function<void()> a, std::function<void()> b) {
    return [a, b] {
      a();
      b();
    };
  };
  // Text to number: "12.50" into an integer is cut to 12, and 0xFFFFFFFFFFFFFFFF wraps to -1. "0x"
  // and 17 hex digits leave 99 without a report, while "1e3" and non-digits report 108210. Number
  // to text: 1e300 as 301 digits, '.' and six decimals is 308 characters. A conversion between two
  // numbers or two texts reports 108200.
  const std::vector<Case> cases = {
      {"12.50 to decimal", both(text("12.50"), decDst), 0, [] { return ReadElementDouble(DST, 0) == 12.5; }},
      {"12.50 to integer", both(text("12.50"), intDst), 0, [] { return ReadElementInt(DST, 0) == 12; }},
      {"-42 to integer", both(text("-42"), intDst), 0, [] { return ReadElementInt(DST, 0) == -42; }},
      {"0xff", both(text("0xff"), intDst), 0, [] { return ReadElementInt(DST, 0) == 255; }},
      {"0xFFFFFFFFFFFFFFFF", both(text("0xFFFFFFFFFFFFFFFF"), intDst), 0, [] { return ReadElementInt(DST, 0) == -1; }},
      {"empty text", both(text(""), intDst), 0, [] { return ReadElementInt(DST, 0) == 0; }},
      {"0x refused", both(text("0x"), intDst), 0, [] { return ReadElementInt(DST, 0) == 99; }},
      {"17 hex digits refused", both(text("0x12345678901234567"), intDst), 0,
       [] { return ReadElementInt(DST, 0) == 99; }},
      {"1e3", both(text("1e3"), intDst), 108210, [] { return ReadElementInt(DST, 0) == 99; }},
      {"two-byte digit", both(text("1" + std::string("\x82\x4f")), intDst), 108210,
       [] { return ReadElementInt(DST, 0) == 99; }},
      {"lone lead byte", both(text("1\x82"), intDst), 108210, [] { return ReadElementInt(DST, 0) == 99; }},
      {"int 7", both([] { tools::MakeIntegerVariable(SRC, {}, {7}); }, strDst), 0,
       [] { return std::string(ReadElementString(DST, 0)) == "7"; }},
      {"int min", both([] { tools::MakeIntegerVariable(SRC, {}, {INT64_MIN}); }, strDst), 0,
       [] { return std::string(ReadElementString(DST, 0)) == "-9223372036854775808"; }},
      {"double 1.5", both([] { tools::MakeDecimalVariable(SRC, {}, {1.5}); }, strDst), 0,
       [] { return std::string(ReadElementString(DST, 0)) == "1.500000"; }},
      {"double 1e300", both([] { tools::MakeDecimalVariable(SRC, {}, {1e300}); }, strDst), 0,
       [] { return std::strlen(ReadElementString(DST, 0)) == 308; }},
      {"int to int", both([] { tools::MakeIntegerVariable(SRC, {}, {7}); }, intDst), 108200,
       [] { return ReadElementInt(DST, 0) == 99; }},
      {"int to decimal", both([] { tools::MakeIntegerVariable(SRC, {}, {7}); }, decDst), 108200,
       [] { return ReadElementDouble(DST, 0) == 99.0; }},
      {"text to text", both(text("1"), strDst), 108200, [] { return true; }},
  };
  for (const Case& c : cases) {
    // Argument 0 is the source, 1 the destination and 6 selects conversion.
    Run({Op({Ref(0, SRC), Ref(1, DST), Flag(6)})}, c.make);
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{}) << c.what;
    EXPECT_TRUE(c.result()) << c.what;
  }
  // Without a destination nothing is written anywhere.
  Run({Op({Ref(0, SRC), Flag(6)})}, [] { tools::MakeIntegerVariable(SRC, {}, {7}); });
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{101140});
}

TEST_F(VariableCommandTest, SubstringAndRemovalCountTwoByteCharactersAsOne) {
  // Three characters in five bytes. Starts and counts below are in characters, and the first
  // character is at 1.
  const std::string text = A_HIRAGANA + I_HIRAGANA + "a";
  struct Case {
    uint8_t operation;  // 3 substring, 2 removal
    int64_t start;
    int64_t count;
    std::string result;  // the destination
    int32_t error;
  };
  // A start below 1 is taken as 1, and a start of 4, just past the end, gives an empty result.
  // Starts beyond it report 120010, and counts past the end report 120020, including INT64_MAX,
  // where start + count would overflow. Removal keeps the rest: removing one character at 2 leaves
  // あ and a. A negative count removes nothing.
  const std::vector<Case> cases = {
      {3, 2, 2, I_HIRAGANA + "a", 0},
      {3, 1, 1, A_HIRAGANA, 0},
      {3, -5, 2, A_HIRAGANA + I_HIRAGANA, 0},
      {3, 2, 0, "", 0},
      {3, 4, 0, "", 0},  // the start just past the last character
      {3, 5, 1, "old", 120010},
      {3, int64_t{1} << 62, 1, "old", 120010},
      {3, 2, 3, "old", 120020},
      {3, 1, INT64_MAX, "old", 120020},
      {2, 2, 1, A_HIRAGANA + "a", 0},
      {2, 1, 3, "", 0},
      {2, 3, -1, text, 0},
      {2, 5, 1, "old", 120110},
      {2, 3, 2, "old", 120120},
  };
  for (const Case& c : cases) {
    Run({Op({Ref(0, SRC), Ref(1, DST), Flag(c.operation), Value(4, c.start), Value(5, c.count)})}, [&] {
      tools::MakeStringVariable(SRC, {}, {text});
      tools::MakeStringVariable(DST, {}, {"old"});
    });
    const std::string what =
        std::to_string(c.operation) + " " + std::to_string(c.start) + " " + std::to_string(c.count);
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{}) << what;
    EXPECT_EQ(std::string(ReadElementString(DST, 0)), c.result) << what;
    // The source is never changed when a destination is given, even on failure.
    EXPECT_EQ(std::string(ReadElementString(SRC, 0)), text) << what;
  }
  // Without a destination the result goes back into the source element.
  Run({Op({Ref(0, SRC, 1), Flag(3), Value(4, 2), Value(5, 1)})}, [&] {
    tools::MakeStringVariable(SRC, {2}, {"x", "xyz"});
  });
  EXPECT_EQ(Texts(SRC), (std::vector<std::string>{"x", "y"}));
  // A text ending in a lone lead byte: that byte is one character.
  Run({Op({Ref(0, SRC), Ref(1, DST), Flag(3), Value(4, 2), Value(5, 2)})}, [&] {
    tools::MakeStringVariable(SRC, {}, {"a\x82"});
    tools::MakeStringVariable(DST, {}, {"old"});
  });
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{120020});
  // Numbers are refused.
  Run({Op({Ref(0, SRC), Ref(1, DST), Flag(3), Value(4, 1), Value(5, 1)})}, [&] {
    tools::MakeStringVariable(SRC, {}, {"abc"});
    tools::MakeIntegerVariable(DST, {}, {});
  });
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{108220});
}

TEST_F(VariableCommandTest, CaseAndWidthOperationsRunInListOrder) {
  const auto make = [] {
    tools::MakeStringVariable(SRC, {}, {"ab" + FULL_a + "\xb6\xde"});
    tools::MakeStringVariable(DST, {}, {"old"});
  };
  struct Case {
    std::vector<uint8_t> operations;
    std::string result;
  };
  // Switches 7 and 8 uppercase, without and with two-byte letters, and 9 lowercases ASCII. 11
  // widens 'a' and 'b' and splits the voiced kana into two characters. 12 narrows FULL_a and
  // leaves the one-byte kana as it is.
  const std::vector<Case> cases = {
      {{7}, "AB" + FULL_a + "\xb6\xde"},
      {{8}, "AB" + FULL_A + "\xb6\xde"},
      {{9}, "ab" + FULL_a + "\xb6\xde"},
      {{11}, "\x82\x81\x82\x82" + FULL_a + "\x83\x4a\x81\x4a"},
      {{12}, "aba\xb6\xde"},
      // Every given operation reads the source: the last in list order wins.
      {{11, 7}, "AB" + FULL_a + "\xb6\xde"},
      {{12, 11}, "aba\xb6\xde"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArgument> args{Ref(0, SRC), Ref(1, DST)};
    for (const uint8_t id : c.operations) args.push_back(Flag(id));
    Run({Op(args)}, make);
    EXPECT_TRUE(ErrorReports().empty()) << int{c.operations[0]};
    EXPECT_EQ(std::string(ReadElementString(DST, 0)), c.result) << int{c.operations[0]};
  }
  // Switch 10 lowercases two-byte letters too.
  Run({Op({Ref(0, SRC), Ref(1, DST), Flag(10)})}, [] {
    tools::MakeStringVariable(SRC, {}, {"AB" + FULL_A});
    tools::MakeStringVariable(DST, {}, {});
  });
  EXPECT_EQ(std::string(ReadElementString(DST, 0)), "ab" + FULL_a);
  // The destination is required.
  Run({Op({Ref(0, SRC), Flag(7)})}, make);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{108220});
}

TEST_F(VariableCommandTest, InsertAndRemoveKeepTheSize) {
  struct Case {
    uint8_t operation;  // 14 insert, 15 remove
    int64_t index;
    std::vector<int64_t> result;
  };
  // The index is held to the range 0 to size - 1: removal at 9 removes the last element and
  // removal at -4 the first. Insertion puts a 0 at the index and drops the last element, so
  // inserting at 5 acts at index 2.
  const std::vector<Case> cases = {
      {15, 0, {2, 3, 0}}, {15, 1, {1, 3, 0}}, {15, 2, {1, 2, 0}}, {15, 9, {1, 2, 0}}, {15, -4, {2, 3, 0}},
      {14, 0, {0, 1, 2}}, {14, 1, {1, 0, 2}}, {14, 2, {1, 2, 0}}, {14, 5, {1, 2, 0}}, {14, -4, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Run({Op({Ref(0, SRC), Value(c.operation, c.index)})}, [] { tools::MakeIntegerVariable(SRC, {3}, {1, 2, 3}); });
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_EQ(Ints(SRC), c.result) << int{c.operation} << " " << c.index;
  }
  // Texts move by pointer; afterwards every element is its own text.
  Run({Op({Ref(0, SRC), Value(14, 0)}), Op({Ref(0, SRC), Value(15, 2)})}, [] {
    tools::MakeStringVariable(SRC, {4}, {"a", "b", "c", "d"});
  });
  EXPECT_EQ(Texts(SRC), (std::vector<std::string>{"", "a", "c", ""}));
  // Writing elements 0 and 3 separately changes only those two, so the shifted elements share no
  // text.
  ASSERT_EQ(WriteElementString(SRC, 0, "new"), 0);
  ASSERT_EQ(WriteElementString(SRC, 3, "end"), 0);
  EXPECT_EQ(Texts(SRC), (std::vector<std::string>{"new", "a", "c", "end"}));
  // A two-dimensional variable is refused with a message box.
  Run({Op({Ref(0, SRC), Value(14, 0)})}, [] { tools::MakeIntegerVariable(SRC, {2, 2}, {1, 2, 3, 4}); });
  EXPECT_EQ(Ints(SRC), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(MessageBoxes(),
            std::vector<std::string>{"配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"});
}

TEST_F(VariableCommandTest, ResizeCombinesTheSizeWithTheOperator) {
  struct Case {
    int64_t value;
    uint8_t op;
    int64_t size;  // the size afterwards
    int32_t error;
    bool box;
  };
  // The value is combined with the current size 3 by the operator: 0 sets, 1 adds (5), 2 subtracts
  // (2), 3 multiplies (6), 4 divides (1). A result below 1 shows a message box and reports no
  // code, unlike the 101110 ResizeArray reports. 3 * 2^62 wraps negative. 3 * 2^40 keeps its high
  // bits and is too many.
  const std::vector<Case> cases = {
      {5, 0, 5, 0, false},
      {2, 1, 5, 0, false},
      {1, 2, 2, 0, false},
      {2, 3, 6, 0, false},
      {3, 4, 1, 0, false},
      {3, 0, 3, 0, false},
      {0, 0, 3, 0, true},
      {5, 2, 3, 0, true},
      {4000001, 0, 3, 101100, false},
      {INT64_MAX, 3, 3, 101100, false},   // wraps to 2^63 - 3
      {int64_t{1} << 62, 3, 3, 0, true},  // wraps to a negative size
      {int64_t{1} << 40, 3, 3, 101100, false},
  };
  for (const Case& c : cases) {
    Run({Op({Ref(0, SRC), Value(13, c.value, c.op)})}, [] { tools::MakeIntegerVariable(SRC, {3}, {1, 2, 3}); });
    const std::string what = std::to_string(c.value) + " op " + std::to_string(c.op);
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{}) << what;
    EXPECT_EQ(VariableAt(SRC)->dimensionSizes[0], c.size) << what;
    EXPECT_EQ(VariableAt(SRC)->elementCount, c.size) << what;
    EXPECT_EQ(MessageBoxes(),
              c.box ? std::vector<std::string>{"変更後の配列サイズが不正です。"} : std::vector<std::string>{})
        << what;
  }
  // A string with no dimensions counts as not one-dimensional and gets its own message box.
  Run({Op({Ref(0, SRC), Value(13, 3)})}, [] { tools::MakeStringVariable(SRC, {}, {"a"}); });
  EXPECT_EQ(MessageBoxes(),
            std::vector<std::string>{"配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"});
}

TEST_F(VariableCommandTest, ResetRecreatesSelectedStartUpVariables) {
  const auto adjust = [](tools::ProjectDescription& p) {
    p.variables = {
        {1, 1, 0, 1000, 1, {2}, 11, 0.0, {}}, {1, 2, 0, 1001, 1, {}, 12, 0.0, {}},
        {1, 1, 0, 1002, 2, {}, 0, 1.5, {}},   {1, 4, 0, 1003, 3, {2}, 0, 0.0, X().Text("t").bytes()},
        {3, 1, 0, 1004, 1, {}, 14, 0.0, {}},  {1, 7, 0, 1005, 1, {}, 15, 0.0, {}},
    };
  };
  const auto dirty = [] {
    // These values overwrite the start-up values after loading, so the reset can be seen in which
    // variables return to their initial values.
    for (int n : {1000, 1001, 1004, 1005}) WriteElementInt(n, 0, -1);
    WriteElementDouble(1002, 0, -1.0);
    WriteElementString(1003, 1, "dirty");
  };
  // Integer scope 1, string scope 4: 1000, 1003 and the scope-7 variable.
  Run({Op({Flag(16), Flag(17), Flag(28)})}, dirty, adjust);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(Ints(1000), (std::vector<int64_t>{11, 11}));
  EXPECT_EQ(Ints(1001), std::vector<int64_t>{-1});
  EXPECT_EQ(VariableAt(1002)->decimalElements[0], -1.0);
  EXPECT_EQ(Texts(1003), (std::vector<std::string>{"t", "t"}));
  EXPECT_EQ(Ints(1004), std::vector<int64_t>{-1});  // class 3 is not reset
  EXPECT_EQ(Ints(1005), std::vector<int64_t>{15});
  // The highest number of the table can be reset.
  Run({Op({Flag(16), Flag(17)})}, {}, [&](tools::ProjectDescription& p) {
    adjust(p);
    // Variable 1100, the last number of the table, is reset like any other.
    p.variables.push_back({1, 1, 0, 1100, 1, {}, 1, 0.0, {}});
    p.variables.push_back({2, 1, 0, 1099, 1, {}, 1, 0.0, {}});
  });
  EXPECT_TRUE(ErrorReports().empty());  // the last number of the table is a variable
  EXPECT_EQ(Ints(1100), std::vector<int64_t>{1});
}

TEST_F(VariableCommandTest, StartUpStringsEvaluateTheirInitialExpression) {
  // Variable 1000 is listed first with the value 20, and 1001's postfix initial expression reads
  // it. Each of 1001's three elements then holds "n=20", while 1002 with no expression is empty.
  Run({Instruction(9, {})}, {}, [](tools::ProjectDescription& p) {
    p.variables = {{1, 1, 0, 1000, 1, {}, 20, 0.0, {}},
                   {1, 1, 0, 1001, 3, {3}, 0, 0.0, X().Text("n=").Var(1000).Op('s').Op('+').bytes()},
                   {1, 1, 0, 1002, 3, {}, 0, 0.0, {}}};
  });
  EXPECT_EQ(Texts(1001), (std::vector<std::string>{"n=20", "n=20", "n=20"}));
  EXPECT_EQ(Texts(1002), std::vector<std::string>{""});
}

TEST_F(VariableCommandTest, InfoQueries) {
  const auto make = [] {
    tools::MakeIntegerVariable(SRC, {4, 5, 6});
    tools::MakeIntegerVariable(DST, {}, {99});
    tools::MakeStringVariable(OTHER, {3}, {A_HIRAGANA + "b\x82", "a", ""});
  };
  struct Case {
    std::vector<ScriptArgument> query;
    int64_t result;
    int32_t error;
  };
  // Switch 2 gives 1 for the integer, 3 for the text and 0 for the unmade 1050. Switches 4, 5 and
  // 7 give 3, 4 and 6 for the 4 x 5 x 6 variable. Switch 3 gives 2 and 1 for the two texts, while
  // the empty text reports 101450 and leaves 99. Switch 13 counts characters. Text queries on a
  // number report 108220.
  const std::vector<Case> cases = {
      {{Ref(0, SRC), Flag(2)}, 1, 0},
      {{Ref(0, OTHER), Flag(2)}, 3, 0},
      {{Ref(0, 1050), Flag(2)}, 0, 0},
      {{Ref(0, SRC), Flag(4)}, 3, 0},
      {{Ref(0, SRC), Flag(5)}, 4, 0},
      {{Ref(0, SRC), Flag(7)}, 6, 0},
      {{Ref(0, SRC), Flag(12)}, 0, 0},
      {{Ref(0, SRC), Flag(12), Flag(6)}, 5, 0},  // the first id in order decides
      {{Ref(0, OTHER, 0), Flag(3)}, 2, 0},
      {{Ref(0, OTHER, 1), Flag(3)}, 1, 0},
      {{Ref(0, OTHER, 2), Flag(3)}, 99, 101450},
      {{Ref(0, SRC), Flag(3)}, 99, 108220},
      {{Ref(0, OTHER, 0), Flag(13)}, 3, 0},  // あ, b and the lone lead byte
      {{Ref(0, OTHER, 2), Flag(13)}, 0, 0},
      {{Ref(0, SRC), Flag(13)}, 99, 108220},
      {{Ref(0, SRC), Flag(2), Flag(3)}, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArgument> args = c.query;
    // The destination is appended to every query as argument 1.
    args.push_back(Ref(1, DST));
    Run({Info(args)}, make);
    EXPECT_EQ(ReportedCodes(), c.error != 0 ? std::vector<int32_t>{c.error} : std::vector<int32_t>{})
        << int{c.query.back().id};
    EXPECT_EQ(ReadElementInt(DST, 0), c.result) << int{c.query.back().id};
  }
  // A decimal destination receives the value as a decimal.
  Run({Info({Ref(0, OTHER, 0), Flag(3), Ref(1, DST)})}, [] {
    tools::MakeStringVariable(OTHER, {}, {A_HIRAGANA});
    tools::MakeDecimalVariable(DST, {}, {});
  });
  EXPECT_EQ(ReadElementDouble(DST, 0), 2.0);
}

TEST_F(VariableCommandTest, SearchFromAStartIndex) {
  struct Case {
    uint16_t variable;
    std::vector<ScriptArgument> query;
    int64_t result;
  };
  // The result is a zero-based index, with -1 for not found. A start below 0 is taken as 0. A
  // start of 2^40 finds nothing, although its low 32 bits, 0, would have found 5 at index 1. The
  // integer 3 matches the decimal 3.0, the empty text matches element 2, and searching the unmade
  // 1004 gives 0.
  const std::vector<Case> cases = {
      {SRC, {Value(15, 6)}, 2},
      {SRC, {Value(15, 6), Value(18, 3)}, -1},
      {SRC, {Value(15, 6), Value(18, 2)}, 2},
      {SRC, {Value(15, 4), Value(18, -1)}, 0},
      {SRC, {Value(15, 7)}, -1},
      {SRC, {Value(15, 5), Value(18, int64_t{1} << 40)}, -1},
      {OTHER, {Argument(16, X().Double(2.5), 2)}, 1},
      {OTHER, {Argument(16, X().Int(3))}, 2},
      {OTHER, {Argument(16, X().Double(2.5), 2), Value(18, 2)}, -1},
      {1003, {Argument(17, X().Text(A_HIRAGANA), 3)}, 1},
      {1003, {Argument(17, X().Text(""), 3)}, 2},
      {1003, {Argument(17, X().Text("zz"), 3)}, -1},
      {1004, {Value(15, 0)}, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArgument> args{Ref(0, c.variable), Ref(1, DST), Flag(14)};
    args.insert(args.end(), c.query.begin(), c.query.end());
    Run({Info(args)}, [] {
      tools::MakeIntegerVariable(SRC, {3}, {4, 5, 6});
      tools::MakeIntegerVariable(DST, {}, {99});
      tools::MakeDecimalVariable(OTHER, {3}, {1.0, 2.5, 3.0});
      tools::MakeStringVariable(1003, {3}, {"a", A_HIRAGANA, ""});
    });
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_EQ(ReadElementInt(DST, 0), c.result) << c.variable << " " << int{c.query.back().id};
  }
}

}  // namespace
}  // namespace vt
