/*
 * Drives EvaluateCommandArguments on hand-built instructions. A command definition for slot SLOT
 * is built with the tools writer and loaded, operands are laid out in one expression area, and
 * 12-byte argument records point into that area from the current task. The tests cover the range
 * check classes and their error texts, evaluation by argument type with the mapping of ids to
 * positions, damaged records, the arguments-only and option commands, and the assign operators on
 * integer and decimal elements. Error codes and messages are read from the error reporter, filled
 * from the format texts registered in SetUp.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/window_record.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/engine_reset.h"
#include "tools/expression_builder.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;

// X starts an empty operand, and I(v) is an operand that holds the single integer v.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return X().Int(v); }

constexpr uint8_t SLOT = 0;  // CmdArgumentsOnly0, with the arguments each test gives it

// One argument record of a hand-built instruction.
struct Record {
  uint8_t id;
  ExpressionBuilder operand;
  // Kind 1 is the default. The evaluation test shows kind 2 computing in decimals and truncating,
  // while op is handed on as the operator number.
  uint8_t kind = 1;
  uint8_t op = 0;
};

class ArgumentsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    // Classes 26 and 27 take their bounds from this logical size, so 639 and 479 pass while 640
    // and 480 fail.
    MainWindow().logicalWidth = 640;
    MainWindow().logicalHeight = 480;
    // Variables 1000 to 1002 are created in this table, and id 5000 is used as one that does not
    // exist.
    ASSERT_TRUE(CreateVariableTable(1100));
    // The formats take the command name, the argument name, the value and up to two bounds, as in
    // "probe|opacity|127|128|1024".
    SetCompiledTexts({{101000, "%s|%s|%I64d|%d|%d"},
                      {101010, "%s|%s|%I64d|%d"},
                      {101020, "%s|%s|%I64d"},
                      {101030, "%s|%s|%I64d"},
                      {101210, "%s|%s|%I64d|%d"},
                      {101220, "%s|%s|%I64d"}});
  }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    ResetEngine();
    MainWindow() = WindowRecord{};
  }

  void SetCompiledTexts(std::vector<std::pair<int32_t, std::string>> texts) {
    // The texts are kept in a member because g_errorTextTable holds pointers into these strings,
    // which must not change while the table is in use.
    texts_ = std::move(texts);
    g_errorTextCount = static_cast<int32_t>(texts_.size());
    for (size_t k = 0; k < texts_.size(); ++k) g_errorTextTable[k] = {texts_[k].first, texts_[k].second.data()};
  }

  // The definitions: command SLOT named "probe" with these arguments.
  static void Define(std::vector<tools::ArgumentDefinition> arguments) {
    tools::ProjectDescription p = tools::MinimalProject();
    p.commands[SLOT].name = "probe";
    p.commands[SLOT].arguments = std::move(arguments);
    const std::vector<uint8_t> bytes = tools::BuildCommandDefinitionsFile(p);
    ASSERT_EQ(LoadCommandDefinitionsFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 0);
  }

  // Makes the current task run one instruction with these records; the
  // operands are laid out in one expression area.
  void Instruction(const std::vector<Record>& records) {
    // Eight filler bytes come first, so no operand starts at offset 0 and the evaluator must use
    // each record's offset.
    area_.assign(8, 0xEE);  // operands do not start at offset 0
    recordBytes_.clear();
    for (const Record& r : records) {
      const auto offset = static_cast<uint32_t>(area_.size());
      area_.insert(area_.end(), r.operand.bytes().begin(), r.operand.bytes().end());
      const uint32_t length = r.operand.size();
      // As PatchRecord uses it, a record has the id at byte 0, the kind at byte 2, the length at
      // bytes 4 to 7 and the offset at bytes 8 to 11.
      tools::AppendArgumentRecord(recordBytes_, r.id, r.kind, r.op, length, offset);
    }
    // Twelve zero bytes keep the buffer from being empty, so data() gives a usable pointer even
    // with no records.
    recordBytes_.resize(recordBytes_.size() + 12);  // never empty
    Point(static_cast<uint8_t>(records.size()));
  }

  void Point(uint8_t count) {
    count_ = count;
    firstRecord_ = recordBytes_.data();
    // Builds a fresh task with one instruction whose count and record pointer are the fixture's
    // own fields, so the fixture must outlive the evaluation.
    task_ = TaskContext{};
    task_.instructionCount = 1;
    task_.argCounts = &count_;
    task_.argRecords = &firstRecord_;
    task_.exprArea = area_.data();
    task_.exprAreaSize = static_cast<uint32_t>(area_.size());
    g_currentTask = &task_;
    g_currentInstruction = 0;
  }

  // Overwrites a field of record k (byte offset within the record).
  void PatchRecord(size_t k, size_t at, uint32_t value, int bytes) {
    // Writes the value little-endian, one byte at a time, into `bytes` bytes of record k.
    for (int b = 0; b < bytes; ++b) recordBytes_[k * 12 + at + b] = static_cast<uint8_t>(value >> (8 * b));
  }

  // Returns 0 when no error was reported.
  static int32_t LastError() { return ErrorReports().empty() ? 0 : ErrorReports().back().code; }

  std::vector<std::pair<int32_t, std::string>> texts_;
  std::vector<uint8_t> area_;
  std::vector<uint8_t> recordBytes_;
  const uint8_t* firstRecord_ = nullptr;
  uint8_t count_ = 0;
  TaskContext task_{};
};

// ---- Check classes ----------------------------------------------------------

struct CheckCase {
  uint8_t checkClass;
  int64_t value;
  int32_t error;     // 0: passes
  int64_t received;  // the value the handler reads after a pass
};

constexpr int64_t TWO_32 = INT64_C(1) << 32;

TEST_F(ArgumentsTest, CheckClassesAtTheirBounds) {
  std::vector<CheckCase> cases = {
      {0, INT64_MIN, 0, INT64_MIN},
      {29, -5, 0, -5},
      {255, TWO_32 + 7, 0, TWO_32 + 7},
      {1, 0, 0, 0},
      {1, -1, 101010, 0},
      {1, TWO_32, 0, TWO_32},  // signed 64-bit, not narrowed
      {2, 1, 0, 1},
      {2, 0, 101010, 0},
      {4, TWO_32 + 1, 0, 1},  // only the low 32 bits are tested
      {4, -1, 101000, 0},
      {24, -1, 0, -1},
      {24, 0xFFFFFF, 0, 0xFFFFFF},
      {24, 0x1000000, 101020, 0},
      {24, 0xFFFFFFFF, 0, -1},
      {25, 0xFFFFFF, 0, 0xFFFFFF},
      {25, -1, 101030, 0},
      {25, TWO_32 + 5, 0, 5},
      {26, 639, 0, 639},
      {26, 640, 101000, 0},
      {26, -1, 101000, 0},
      {27, 479, 0, 479},
      {27, 480, 101000, 0},
      {28, 0, 0, 0},
      {28, 3, 0, 3},
      {28, -5, 101220, 0},
      {28, 4, 101210, 0},
      {28, TWO_32, 101210, 0},
  };
  // Every range class at lo - 1, lo, hi, hi + 1 and 2^32 + lo.
  const std::pair<int32_t, int32_t> bounds[24] = {
      {0, 0},    {0, 0},      {0, 0},    {0, 1},    {0, 2},    {0, 3},    {1, 3},     {0, 4},
      {0, 8},    {1, 8},      {0, 15},   {0, 18},   {0, 256},  {1, 256},  {0, 512},   {0, 1024},
      {1, 1024}, {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
  };
  // Classes 3 to 23 take their bounds from the table, and entries 0 to 2 are not read. A value of
  // 2^32 + lo passes and is handed on as lo, because only the low 32 bits count.
  for (uint8_t c = 3; c <= 23; ++c) {
    const auto [lo, hi] = bounds[c];
    cases.push_back({c, lo - 1, 101000, 0});
    cases.push_back({c, lo, 0, lo});
    cases.push_back({c, hi, 0, hi});
    cases.push_back({c, hi + 1, 101000, 0});
    cases.push_back({c, TWO_32 + lo, 0, lo});
  }
  for (const CheckCase& c : cases) {
    ResetErrorReporter();
    Define({{"value", EVAL_NUMBER, c.checkClass}});
    Instruction({{0, I(c.value)}});
    // A result of 0 means the argument passed. A failure returns -1, reports the error and sets
    // the quit request.
    const int8_t result = EvaluateCommandArguments(SLOT);
    const std::string what = "class " + std::to_string(c.checkClass) + " value " + std::to_string(c.value);
    EXPECT_EQ(LastError(), c.error) << what;
    EXPECT_EQ(result, c.error == 0 ? 0 : -1) << what;
    if (c.error == 0) {
      // Positions start at 1, so the only argument sits in entries[1].
      EXPECT_EQ(g_commandArguments.entries[1].value, c.received) << what;
    } else {
      EXPECT_EQ(g_quitRequested.load(), 1) << what;
    }
  }
}

TEST_F(ArgumentsTest, ErrorsNameCommandArgumentAndBounds) {
  struct Case {
    uint8_t checkClass;
    int64_t value;
    const char* message;
  };
  // Class 17 is bounded by 128 and 1024, and class 2 reports only its lower bound of 1. For class
  // 28, -5 and 4 use different formats: the too-high case adds the upper bound 3.
  const Case cases[] = {
      {17, 127, "probe|opacity|127|128|1024"},
      {2, -9000000000, "probe|opacity|-9000000000|1"},
      {24, 0x1000000, "probe|opacity|16777216"},
      {25, -1, "probe|opacity|-1"},
      {28, -5, "probe|opacity|-5"},
      {28, 4, "probe|opacity|4|3"},
  };
  for (const Case& c : cases) {
    ResetErrorReporter();
    Define({{"opacity", EVAL_NUMBER, c.checkClass}});
    Instruction({{0, I(c.value)}});
    EXPECT_EQ(EvaluateCommandArguments(SLOT), -1);
    ASSERT_EQ(ErrorReports().size(), 1u);
    EXPECT_EQ(ErrorReports()[0].message, c.message);
    EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
  }
}

// ---- Evaluation -------------------------------------------------------------

TEST_F(ArgumentsTest, EvaluatesByTypeAndMapsIdsToPositions) {
  // Variable 1001 has dimensions 4 x 5, so element (2, 3) is element 2 * 5 + 3 = 13.
  ASSERT_TRUE(tools::MakeIntegerVariable(1001, {4, 5}));
  Define({{"number", EVAL_NUMBER, 0},
          {"name", EVAL_STRING, 0},
          {"label", EVAL_RAW, 0},
          {"ignored", EVAL_UNEVALUATED, 0},
          {"decimal", EVAL_NUMBER, 0},
          {"target", EVAL_NUMBER, 0}});
  const auto label = X().Text("L");
  // The records arrive with ids 4, 1, 0, 2, 3, 5, so their positions 1 to 6 give id 0 position 3,
  // id 1 position 2, and so on, as listed in expected.
  Instruction({{4, X().Double(2.9), 2},
               {1, X().Text("ab").Then(X().Text("cd")).Op('+'), 3},
               {0, I(6).Then(I(7)).Op('*'), 1, 3},
               {2, label},
               {3, X().Op('x')},  // never run
               {5, X().Element(1001, {I(2), I(3)}), 1}});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_TRUE(ErrorReports().empty());
  const CommandArguments& a = g_commandArguments;
  EXPECT_EQ(a.argumentCount, 6);
  const uint8_t expected[6] = {3, 2, 4, 5, 1, 6};
  for (int id = 0; id < 6; ++id) EXPECT_EQ(a.positionOfId[id], expected[id]) << id;
  // Ids without a record map to position 0, and GivenArgument returns null for them.
  for (int id = 6; id < ARGUMENT_ID_COUNT; ++id) EXPECT_EQ(a.positionOfId[id], 0) << id;

  EXPECT_EQ(GivenArgument(0)->value, 42);
  EXPECT_EQ(GivenArgument(0)->operatorNumber, 3);
  EXPECT_EQ(GivenArgument(0)->expressionKind, 1);
  EXPECT_STREQ(GivenArgument(1)->text, "abcd");
  // A raw argument points into the expression area at its own offset rather than holding a copy.
  EXPECT_EQ(GivenArgument(2)->rawOperand, area_.data() + GivenArgument(2)->operandOffset);
  EXPECT_EQ(GivenArgument(2)->operandLength, label.size());
  EXPECT_EQ(std::memcmp(GivenArgument(2)->rawOperand, label.data(), label.size()), 0);
  EXPECT_EQ(GivenArgument(4)->value, 2);  // kind 2: decimal computation, truncated
  EXPECT_EQ(GivenArgument(5)->variable, 1001);
  EXPECT_EQ(GivenArgument(5)->element, 13);
  EXPECT_EQ(GivenArgument(5)->wholeArray, 0);
  EXPECT_EQ(GivenArgument(6), nullptr);
}

TEST_F(ArgumentsTest, InstructionWithoutRecordsClearsEveryPosition) {
  Define({{"a", EVAL_NUMBER, 0}});
  Instruction({{0, I(1)}});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_NE(GivenArgument(0), nullptr);
  Instruction({});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_EQ(g_commandArguments.argumentCount, 0);
  for (int id = 0; id < ARGUMENT_ID_COUNT; ++id) EXPECT_EQ(g_commandArguments.positionOfId[id], 0) << id;
}

TEST_F(ArgumentsTest, FirstFailureStopsTheEvaluation) {
  Define({{"a", EVAL_NUMBER, 3}, {"b", EVAL_NUMBER, 0}});
  // The second operand would report 108210 if it ran.
  Instruction({{0, I(5)}, {1, X().Text("x").Op('i')}});
  EXPECT_EQ(EvaluateCommandArguments(SLOT), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 101000);
}

TEST_F(ArgumentsTest, StringBufferIsKeptAndClearedPerInstruction) {
  Define({{"s", EVAL_STRING, 0}});
  Instruction({{0, X().Text("first")}});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  // The text buffer is kept between instructions. An operand without text leaves the same buffer
  // empty and the value 0.
  char* buffer = GivenArgument(0)->text;
  EXPECT_STREQ(buffer, "first");
  // An expression without a text result leaves the empty text.
  Instruction({{0, I(5)}});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_EQ(GivenArgument(0)->text, buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GivenArgument(0)->value, 0);
}

TEST_F(ArgumentsTest, StringAndRawArgumentsAreNotChecked) {
  // A definition that gives a string a range class: the stale value of the
  // position is neither checked nor handed on.
  Define({{"n", EVAL_NUMBER, 0}});
  // Leaves -50 in position 1, which class 3 would refuse if the string argument were checked.
  Instruction({{0, I(-50)}});
  ASSERT_EQ(EvaluateCommandArguments(SLOT), 0);
  Define({{"s", EVAL_STRING, 3}, {"r", EVAL_RAW, 3}});
  Instruction({{0, X().Text("x")}, {1, I(-50)}});
  EXPECT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_TRUE(ErrorReports().empty());
  // The string's position has value 0, not the stale -50.
  EXPECT_EQ(GivenArgument(0)->value, 0);
}

TEST_F(ArgumentsTest, EvaluationErrorsLetTheEvaluationGoOn) {
  Define({{"a", EVAL_NUMBER, 0}, {"b", EVAL_NUMBER, 0}});
  // The conversion error is reported with 108210, but evaluation continues and the next argument
  // still gets 8.
  Instruction({{0, X().Text("1x").Op('i')}, {1, I(8)}});
  EXPECT_EQ(EvaluateCommandArguments(SLOT), 0);
  EXPECT_EQ(LastError(), 108210);
  EXPECT_EQ(GivenArgument(1)->value, 8);
}

TEST_F(ArgumentsTest, DamagedRecordsAreRefused) {
  Define({{"a", EVAL_NUMBER, 0}, {"b", EVAL_NUMBER, 0}});
  struct Case {
    const char* what;
    size_t record, at;
    uint32_t value;
    int bytes;
    int32_t error;
  };
  // Ids from 100 up are refused with 900050. An operand whose length or offset reaches past the
  // area, or whose offset plus length wraps around 32 bits, is refused with 900030, and so is a
  // kind without an entry.
  const Case cases[] = {
      {"id 100", 1, 0, 100, 1, 900050},
      {"id 255", 0, 0, 255, 1, 900050},
      {"operand past the area", 1, 4, 1000, 4, 900030},
      {"offset past the area", 1, 8, 0xFFFFFFF0, 4, 900030},
      {"offset + length wraps 32 bits", 1, 4, 0xFFFFFFFF, 4, 900030},
      {"kind without an entry", 1, 2, 5, 1, 900030},
  };
  for (const Case& c : cases) {
    ResetErrorReporter();
    Instruction({{0, I(1)}, {1, I(2)}});
    PatchRecord(c.record, c.at, c.value, c.bytes);
    EvaluateCommandArguments(SLOT);
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
  // An argument count above 99.
  ResetErrorReporter();
  Instruction({{0, I(1)}});
  // Room for 120 records, so a count of 100 finds bytes to read; the count is refused with 900050.
  recordBytes_.resize(12 * 120);
  Point(100);
  EXPECT_EQ(EvaluateCommandArguments(SLOT), -1);
  EXPECT_EQ(LastError(), 900050);
}

TEST_F(ArgumentsTest, ArgumentsOnlyCommandsAndOptionFlags) {
  Define({{"a", EVAL_NUMBER, 3}});
  Instruction({{0, I(1)}});
  // Slot 0 is the arguments-only command. Class 3 lets 1 pass and refuses 2.
  EXPECT_EQ(g_commandTable[0](), 0);
  Instruction({{0, I(2)}});
  EXPECT_EQ(g_commandTable[0](), -1);
  EXPECT_EQ(LastError(), 101000);
  // Each of these slots is bound to a handler other than CmdUnknown.
  for (int slot : {0, 7, 16, 67, 68, 69, 74, 86, 99}) EXPECT_NE(g_commandTable[slot], CmdUnknown) << slot;

  // The option command: ids 2..99 set byte id - 1 to the value's low byte.
  ResetErrorReporter();
  std::vector<tools::ArgumentDefinition> flags;
  for (int id = 0; id < ARGUMENT_ID_COUNT; ++id) flags.push_back({"flag" + std::to_string(id), EVAL_NUMBER, 0});
  tools::ProjectDescription p = tools::MinimalProject();
  p.commands[15].arguments = flags;
  const std::vector<uint8_t> bytes = tools::BuildCommandDefinitionsFile(p);
  ASSERT_EQ(LoadCommandDefinitionsFromBlock(tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size())), 0);
  // Id 2 writes 0 to byte 1, and id 99 writes 263 & 255 = 7 to byte 98. Byte 2 still holds 1 even
  // though id 3 is not given.
  Instruction({{2, I(0)}, {99, I(263)}});
  EXPECT_EQ(g_commandTable[15](), 0);
  EXPECT_EQ(g_commandOptionFlags[1], 0);
  EXPECT_EQ(g_commandOptionFlags[98], 7);
  EXPECT_EQ(g_commandOptionFlags[2], 1);
}

// ---- Operators --------------------------------------------------------------

TEST_F(ArgumentsTest, AssignOperatorFunctions) {
  struct Case {
    int32_t op;
    int64_t current, operand;
    int64_t plain, clamped, min;  // ApplyAssignOperator, ...Clamped(0..100), ...Min(0)
  };
  // Addition wraps, so INT64_MAX - 1 + 20 gives INT64_MIN + 18. Division by 0 keeps the current
  // value, and so do the unknown operators 9 and -1. The clamped and minimum forms differ from the
  // plain result on overflow, as the rows show.
  const Case cases[] = {
      {0, 90, 500, 500, 500, 500},
      {1, 90, 20, 110, 100, 110},
      {1, INT64_MAX - 1, 20, INT64_MIN + 18, 100, INT64_MIN + 18},
      {1, 90, -200, -110, -110, -110},
      {2, 10, 20, -10, 0, 0},
      {2, 10, -200, 210, 210, 210},
      {3, 30, 5, 150, 100, 150},
      {3, -3, 5, -15, 0, 0},
      {3, INT64_MAX, 2, -2, 100, INT64_MAX},
      {4, 700, 7, 100, 100, 100},
      {4, 7, 0, 7, 7, 7},
      {4, 700, 0, 700, 700, 700},
      {4, INT64_MIN, -1, INT64_MIN, 100, INT64_MAX},
      {4, -7, 2, -3, 0, 0},
      {9, 5, 6, 5, 5, 5},
      {-1, 5, 6, 5, 5, 5},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.op) + " " + std::to_string(c.current) + " " + std::to_string(c.operand);
    EXPECT_EQ(ApplyAssignOperator(c.op, c.current, c.operand), c.plain) << what;
    EXPECT_EQ(ApplyAssignOperatorClamped(c.op, c.current, c.operand, 0, 100), c.clamped) << what;
    EXPECT_EQ(ApplyAssignOperatorMin(c.op, c.current, c.operand, 0), c.min) << what;
  }
}

TEST_F(ArgumentsTest, IntegerElementOperators) {
  struct Case {
    int op;
    int64_t element, operand, expected;
  };
  // The remainder truncates toward zero, so -7 % 2 = -1, and INT64_MIN % -1 gives 0. Operators 6
  // to 8 are and, or and xor: 12 & 10 = 8, 12 | 10 = 14 and 12 ^ 10 = 6.
  const Case cases[] = {
      {0, 5, 9, 9},          {1, 5, 9, 14},
      {2, 5, 9, -4},         {3, 5, 9, 45},
      {4, 45, 9, 5},         {4, 45, 0, 45},
      {5, -7, 2, -1},        {5, 7, 0, 7},
      {5, INT64_MIN, -1, 0}, {4, INT64_MIN, -1, INT64_MIN},
      {6, 12, 10, 8},        {7, 12, 10, 14},
      {8, 12, 10, 6},        {1, INT64_MAX, 1, INT64_MIN},
      {9, 5, 9, 5},          {255, 5, 9, 5},
  };
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {3}));
  for (const Case& c : cases) {
    VariableAt(1000)->intElements[1] = c.element;
    g_assignOperatorTable.integer[c.op](1000, 1, c.operand);
    EXPECT_EQ(VariableAt(1000)->intElements[1], c.expected) << c.op << " " << c.element << " " << c.operand;
  }
  // Outside the variable, another type, or no such variable: nothing.
  VariableAt(1000)->intElements[2] = 4;
  // Elements -1 and 3 lie outside the three-element variable.
  for (int32_t element : {-1, 3}) g_assignOperatorTable.integer[0](1000, element, 77);
  ASSERT_TRUE(tools::MakeDecimalVariable(1001, {}, {1.5}));
  g_assignOperatorTable.integer[0](1001, 0, 77);
  g_assignOperatorTable.integer[0](5000, 0, 77);
  EXPECT_EQ(VariableAt(1000)->intElements[2], 4);
  EXPECT_EQ(VariableAt(1001)->decimalElements[0], 1.5);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ArgumentsTest, DecimalElementOperators) {
  struct Case {
    int op;
    double element, operand, expected;
  };
  const Case cases[] = {
      {0, 1.5, 2.25, 2.25},  {1, 1.5, 2.25, 3.75}, {2, 1.5, 2.25, -0.75}, {3, 1.5, 2.0, 3.0},   {4, 3.0, 2.0, 1.5},
      {4, 3.0, 0.0, 3.0},    {5, 7.9, 2.5, 1.0},   {5, 7.9, 0.5, 7.9},    {5, -7.9, 2.0, -1.0}, {6, 12.7, 10.2, 8.0},
      {7, 12.7, 10.2, 14.0}, {8, 12.7, 10.2, 6.0}, {9, 1.5, 2.0, 1.5},
  };
  ASSERT_TRUE(tools::MakeDecimalVariable(1002, {2}));
  for (const Case& c : cases) {
    VariableAt(1002)->decimalElements[1] = c.element;
    g_assignOperatorTable.decimal[c.op](1002, 1, c.operand);
    EXPECT_DOUBLE_EQ(VariableAt(1002)->decimalElements[1], c.expected) << c.op << " " << c.element;
  }
  // Values beyond int64 are truncated by the one defined conversion.
  for (int op = 5; op <= 8; ++op) {
    // NaN, 1e300 and negative infinity are run through operators 5 to 8, and these calls must
    // return without fault.
    for (double operand : {std::nan(""), 1e300, -HUGE_VAL}) {
      VariableAt(1002)->decimalElements[0] = 1e300;
      g_assignOperatorTable.decimal[op](1002, 0, operand);
    }
  }
  VariableAt(1002)->decimalElements[0] = 1e300;
  g_assignOperatorTable.decimal[6](1002, 0, std::nan(""));
  EXPECT_EQ(VariableAt(1002)->decimalElements[0], static_cast<double>(INT64_MIN));
}

}  // namespace
}  // namespace vt
