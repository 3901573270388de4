// The assignment instruction through loaded script files: every operator on
// integer, decimal and string elements, whole-variable re-fills, indirect
// targets, and the failures that must write nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/input_state.h"
#include "desktop/window_notices.h"
#include "shell/wiring/system_variables.h"
#include "tests/runtime/let_script.h"
#include "tests/support/expression_outcome.h"
#include "text/message_state.h"
#include "tools/variable_setup.h"

namespace vt::test {
namespace {

using tools::SIGIL_BYTE_BACKQUOTE;

constexpr uint16_t INT_VAR = 1500;
constexpr uint16_t DEC_VAR = 1501;
constexpr uint16_t STR_VAR = 1502;

// The fixture supplies project_, script_, Let, Run and the element readers and writers used below.
class LetCommandTest : public LetScriptTest {};

struct IntegerCase {
  uint8_t op;
  int64_t operand;
  // Every element starts at 17 and gets operand as its right-hand side under op.
  int64_t expected;  // from 17
};

TEST_F(LetCommandTest, IntegerElementOperators) {
  // With 17 and 5 the results read: set 5, +22, −12, ×85, ÷3, remainder 2, then 1, 21 and 20,
  // which match 17 and/or/xor 5. Operators 9 and 255 change nothing, division and remainder by 0
  // leave 17, and 17 + (−20) gives −3.
  const IntegerCase cases[] = {
      {0, 5, 5},  {1, 5, 22}, {2, 5, 12}, {3, 5, 85},   {4, 5, 3},  {5, 5, 2},  {6, 5, 1},
      {7, 5, 21}, {8, 5, 20}, {9, 5, 17}, {255, 5, 17}, {4, 0, 17}, {5, 0, 17}, {1, -20, -3},
  };
  const uint32_t n = sizeof cases / sizeof cases[0];
  // There is one element per case and each starts at 17, so the cases cannot affect one another.
  project_.variables.push_back(IntegerDefinition(INT_VAR, {n}, 17));
  for (uint32_t k = 0; k < n; ++k) Let(X().Element(INT_VAR, {X().Int(k)}), X().Int(cases[k].operand), cases[k].op);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  for (uint32_t k = 0; k < n; ++k)
    EXPECT_EQ(ReadElementInt(INT_VAR, k), cases[k].expected) << "operator " << int{cases[k].op};
}

struct DecimalCase {
  uint8_t op;
  double expected;  // from 7.5 with the operand 2
};

TEST_F(LetCommandTest, DecimalElementOperators) {
  // With 7.5 and 2 the first five give 2, 9.5, 5.5, 15 and 3.75. Operators 5 to 8 give whole
  // results matching 7 in place of 7.5: 7 remainder 2 is 1, then 2, 7 and 5. Operator 9 leaves
  // 7.5.
  const DecimalCase cases[] = {{0, 2.0}, {1, 9.5}, {2, 5.5}, {3, 15.0}, {4, 3.75},
                               {5, 1.0}, {6, 2.0}, {7, 7.0}, {8, 5.0},  {9, 7.5}};
  const uint32_t n = sizeof cases / sizeof cases[0];
  project_.variables.push_back(DecimalDefinition(DEC_VAR, {n}, 7.5));
  for (uint32_t k = 0; k < n; ++k) Let(X().Element(DEC_VAR, {X().Int(k)}), X().Int(2), cases[k].op);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  for (uint32_t k = 0; k < n; ++k)
    EXPECT_DOUBLE_EQ(ReadElementDouble(DEC_VAR, k), cases[k].expected) << "operator " << int{cases[k].op};
}

TEST_F(LetCommandTest, ValueKindsFollowTheTarget) {
  project_.variables.push_back(DecimalDefinition(DEC_VAR));
  project_.variables.push_back(IntegerDefinition(INT_VAR, {2}));
  // A decimal target computes 7 / 2 in decimals even for an integer kind.
  Let(X().Var(DEC_VAR), X().Int(7).Int(2).Op('/'), 0, 1);
  // An integer target truncates a decimal value toward zero.
  Let(X().Element(INT_VAR, {X().Int(0)}), X().Double(-7.9), 0, 2);
  // An integer target with an integer kind divides as integers: 7 / 2 gives 3.
  Let(X().Element(INT_VAR, {X().Int(1)}), X().Int(7).Int(2).Op('/'), 0, 1);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_DOUBLE_EQ(ReadElementDouble(DEC_VAR, 0), 3.5);
  EXPECT_EQ(ReadElementInt(INT_VAR, 0), -7);
  EXPECT_EQ(ReadElementInt(INT_VAR, 1), 3);
}

TEST_F(LetCommandTest, StringSetAndAppend) {
  // All three elements start as "ab". Operator 0 replaces and operator 1 appends.
  project_.variables.push_back(StringDefinition(STR_VAR, {3}, "ab"));
  Let(X().Element(STR_VAR, {X().Int(0)}), X().Text("xyz"), 0);
  Let(X().Element(STR_VAR, {X().Int(1)}), X().Text("c"), 1);
  // Through the text evaluator: a number becomes a text only by 's'.
  Let(X().Element(STR_VAR, {X().Int(2)}), X().Int(42).Op('s'), 1);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_STREQ(ReadElementString(STR_VAR, 0), "xyz");
  EXPECT_STREQ(ReadElementString(STR_VAR, 1), "abc");
  EXPECT_STREQ(ReadElementString(STR_VAR, 2), "ab42");
}

TEST_F(LetCommandTest, AppendIsCutAtACharacterToTheTextBuffer) {
  // 4094 bytes, then a two-byte character: only one byte would fit.
  project_.variables.push_back(StringDefinition(STR_VAR, {2}));
  const std::string two = "\x82\xa0";
  // 4000 + 94 bytes leave room for one more byte. The two-byte character does not fit, so it is
  // dropped together with the "z" after it, and the text stays exactly 4094 bytes.
  Let(X().Element(STR_VAR, {X().Int(0)}), X().Text(std::string(4000, 'a')), 0);
  Let(X().Element(STR_VAR, {X().Int(0)}), X().Text(std::string(94, 'b')), 1);
  Let(X().Element(STR_VAR, {X().Int(0)}), X().Text(two + "z"), 1);
  // 4000 + 95 bytes fill the buffer to its last usable byte, so appending "e" adds nothing and the
  // length stays SYSTEM_TEXT_SIZE − 1.
  Let(X().Element(STR_VAR, {X().Int(1)}), X().Text(std::string(4000, 'c')), 0);
  Let(X().Element(STR_VAR, {X().Int(1)}), X().Text(std::string(95, 'd')), 1);
  Let(X().Element(STR_VAR, {X().Int(1)}), X().Text("e"), 1);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(std::string(ReadElementString(STR_VAR, 0)), std::string(4000, 'a') + std::string(94, 'b'));
  EXPECT_EQ(std::strlen(ReadElementString(STR_VAR, 1)), SYSTEM_TEXT_SIZE - 1);
}

TEST_F(LetCommandTest, StringOperatorOtherThanSetOrAppendIsRefused) {
  project_.variables.push_back(StringDefinition(STR_VAR, {}, "ab"));
  // Operator 2 on a text is refused with 101140 and stops the task, so the following set to
  // "never" does not run and "ab" remains.
  Let(X().Var(STR_VAR), X().Text("c"), 2);
  Let(X().Var(STR_VAR), X().Text("never"), 0);
  Run();
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{101140});
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_STREQ(ReadElementString(STR_VAR, 0), "ab");
}

TEST_F(LetCommandTest, WholeVariableIsRefilledWhateverTheOperator) {
  project_.variables.push_back(IntegerDefinition(INT_VAR, {3}, 4));
  project_.variables.push_back(DecimalDefinition(DEC_VAR, {2, 2}, 1.0));
  project_.variables.push_back(StringDefinition(STR_VAR, {2}, "old"));
  // The operators 1 and 3 given here are ignored for whole arrays: every element of each variable
  // takes the value, including all four cells of the 2×2 decimal array.
  Let(X().WholeArray(INT_VAR), X().Int(9), 1);
  Let(X().WholeArray(DEC_VAR), X().Double(0.25), 3, 2);
  Let(X().WholeArray(STR_VAR), X().Text("new"), 1);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ReadElementInt(INT_VAR, k), 9);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(ReadElementDouble(DEC_VAR, k), 0.25);
  for (int k = 0; k < 2; ++k) EXPECT_STREQ(ReadElementString(STR_VAR, k), "new");
}

TEST_F(LetCommandTest, IndirectReferenceStandsForTheVariable) {
  project_.variables.push_back(IntegerDefinition(50, {2048}));
  project_.variables.push_back(DecimalDefinition(51, {2048}));
  project_.variables.push_back(StringDefinition(52, {2048}));
  project_.variables.push_back(IntegerDefinition(INT_VAR, {3}, 10));
  project_.variables.push_back(DecimalDefinition(DEC_VAR, {}, 1.5));
  project_.variables.push_back(StringDefinition(STR_VAR, {2}, "ab"));
  // ref builds an element whose backquote sigil makes it stand for that element of the named
  // variable. Used as an index into 50, 51 or 52, the write goes to the referenced element:
  // INT_VAR[2] 10 + 5 = 15, DEC_VAR 1.5 × 2 = 3, STR_VAR[1] "ab" + "c".
  const auto ref = [](uint16_t n, int64_t e) { return X().Element(n, {X().Int(e)}, SIGIL_BYTE_BACKQUOTE); };
  Let(X().Element(50, {ref(INT_VAR, 2)}), X().Int(5), 1);
  Let(X().Element(51, {ref(DEC_VAR, 0)}), X().Int(2), 3);
  Let(X().Element(52, {ref(STR_VAR, 1)}), X().Text("c"), 1);
  // A reference moved past the end of the array: nothing is written or read.
  Let(X().Element(52, {ref(STR_VAR, 1).Int(4).Op('+')}), X().Text("z"), 1);
  // Index 0 plus 7 lies past INT_VAR's three elements, so 99 is not written, INT_VAR[0] stays 10,
  // and no report is made.
  Let(X().Element(50, {ref(INT_VAR, 0).Int(7).Op('+')}), X().Int(99), 0);
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(ReadElementInt(INT_VAR, 0), 10);
  EXPECT_EQ(ReadElementInt(INT_VAR, 2), 15);
  EXPECT_DOUBLE_EQ(ReadElementDouble(DEC_VAR, 0), 3.0);
  EXPECT_STREQ(ReadElementString(STR_VAR, 0), "ab");
  EXPECT_STREQ(ReadElementString(STR_VAR, 1), "abc");
}

struct FailureCase {
  const char* name;
  tools::ExpressionBuilder target;
  int32_t code;
};

// A target whose evaluation failed writes nothing, not even into the
// variable it named before failing, and stops the task.
TEST_F(LetCommandTest, FailedTargetWritesNothing) {
  // The unknown-variable target lists INT_VAR before 2999. It fails as a whole, so INT_VAR is not
  // written either.
  const FailureCase cases[] = {
      {"index out of range", X().Element(INT_VAR, {X().Int(5)}), 107010},
      {"unknown variable", X().Var(INT_VAR).Op(',').Var(2999), 108010},
      {"no variable named", X().Int(3), 900050},
      {"variable of no type", X().Var(1600), 101140},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh fixture, so the project and script restart empty.
    TearDown();
    SetUp();
    project_.variables.push_back(IntegerDefinition(INT_VAR, {3}, 1));
    // With 2000 variables, 1600 is inside the table but has no definition, while 2999 is outside
    // it.
    project_.variableCount = 2000;
    Let(c.target, X().Int(77));
    // This write of 88 would show whether the task went on after the failure; it stays unrun, so
    // every element keeps 1.
    Let(X().Element(INT_VAR, {X().Int(1)}), X().Int(88));
    Run();
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
    EXPECT_EQ(g_quitRequested.load(), 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ReadElementInt(INT_VAR, k), 1);
  }
}

TEST_F(LetCommandTest, InstructionWithOneRecordIsRefused) {
  // The let gets only a target record and no value record, which is refused with 900050.
  tools::ScriptArgument t;
  t.expression = X().Var(INT_VAR).bytes();
  script_.Add(SLOT_LET, {t});
  project_.variables.push_back(IntegerDefinition(INT_VAR));
  Run();
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{900050});
}

TEST_F(LetCommandTest, OperandOutsideTheExpressionAreaIsRefused) {
  project_.variables.push_back(IntegerDefinition(INT_VAR));
  Let(X().Var(INT_VAR), X().Int(1));
  // The copy keeps the valid target but points its value at an offset far outside the expression
  // area. It runs after the first Let has already set 1, and is refused with 900030 without
  // writing.
  tools::ScriptInstruction bad = script_.instructions().back();
  bad.arguments[1].offset = 0xFFFFFFF0u;
  script_.Add(bad);
  Run();
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{900030});
  EXPECT_EQ(ReadElementInt(INT_VAR, 0), 1);
}

// ---- System variables as targets -------------------------------------------

struct SystemWriteCase {
  const char* name;
  uint16_t number;
  int64_t element;
  int64_t value;
  std::function<int64_t()> read;
  int64_t expected;
};

TEST_F(LetCommandTest, IntegerSystemVariablesMapOntoEngineState) {
  // Key map: script key k is key index 255 - k.
  for (int k = 0; k < 256; ++k) project_.keyCodeMap[k] = static_cast<uint8_t>(255 - k);
  KeyStateTable& keys = g_keyStateTable;
  // The 0x1FF case keeps only the low byte. The counter cases take a negative value while the key
  // is idle and a positive one while held, and read 0 otherwise. Joystick j uses counter[384 + 36j
  // + axis]; a button number b maps to 388 + 36·(b / 32) + b % 32, so 33 gives joystick 1, button
  // 1, and 512 gives joystick 16, which is not written.
  const SystemWriteCase cases[] = {
      {"maximize notice, low byte", 117, 0, 0x1FF, [] { return int64_t{g_maximizeNotice}; }, 0xFF},
      {"minimize notice", 118, 0, 2, [] { return int64_t{g_minimizeNotice}; }, 2},
      {"close notice", 119, 0, 1, [] { return int64_t{g_closeNotice}; }, 1},
      {"caption notice", 120, 0, 4, [] { return int64_t{g_captionDoubleClickNotice}; }, 4},
      {"menu command", 132, 0, int64_t{1} << 40, [] { return g_lastMenuCommand; }, int64_t{1} << 40},
      {"last key", 145, 0, 65, [] { return int64_t{g_lastKeyDown}; }, 65},
      {"last button", 146, 0, 4, [] { return int64_t{g_lastMouseButton}; }, 4},
      {"counter by index, idle", 144, 5, -7, [&] { return keys.counter[5]; }, -7},
      {"counter by index, idle, positive", 144, 6, 7, [&] { return keys.counter[6]; }, 0},
      {"counter by index 0 is not written", 144, 0, -9, [&] { return keys.counter[0]; }, 3},
      {"counter by index past the table", 144, 1024, -9, [&] { return keys.counter[1023]; }, 3},
      {"counter by key map, held", 147 + 10, 0, 4, [&] { return keys.counter[245]; }, 4},
      {"counter by key map, held, negative", 147 + 11, 0, -4, [&] { return keys.counter[244]; }, 0},
      {"joystick 1 up", 276, 1, -2, [&] { return keys.counter[384 + 36]; }, -2},
      {"joystick 15 right", 279, 15, -2, [&] { return keys.counter[384 + 36 * 15 + 3]; }, -2},
      {"joystick 16 is no joystick", 276, 16, -2, [&] { return keys.counter[384 + 36 * 16]; }, 3},
      {"joystick button 33", 280, 33, -1, [&] { return keys.counter[388 + 36 + 1]; }, -1},
      {"press count by key map", 281 + 67, 0, 12, [&] { return keys.presses[255 - 67]; }, 12},
      {"press count of map entry 128", 409, 0, 5, [&] { return keys.presses[255 - 128]; }, 5},
      {"joystick press count", 412, 2, 3, [&] { return keys.presses[384 + 72 + 2]; }, 3},
      {"joystick button press count", 414, 40, 6, [&] { return keys.presses[388 + 36 + 8]; }, 6},
      {"joystick button 512 is no joystick", 414, 512, 6, [&] { return keys.presses[388 + 36 * 16]; }, 0},
  };
  // Each variable number used above is defined with 2048 elements, so the indexed cases have an
  // element to name.
  for (uint16_t n : {15, 117, 118, 119, 120, 132, 144, 145, 146, 157, 158, 276, 279, 280, 348, 409, 412, 414})
    project_.variables.push_back(IntegerDefinition(n, {2048}));
  for (const SystemWriteCase& c : cases) Let(X().Element(c.number, {X().Int(c.element)}), X().Int(c.value));
  // The callback seeds 3 into cells that must stay unwritten and marks keys 245 and 244 as held,
  // which tells a refused write apart from a write of 0.
  Run([&](TaskContext*) {
    keys.counter[0] = 3;
    keys.counter[1023] = 3;
    keys.counter[384 + 36 * 16] = 3;
    keys.state[245] = KEY_HELD;
    keys.state[244] = KEY_HELD;
  });
  EXPECT_TRUE(ErrorReports().empty());
  for (const SystemWriteCase& c : cases) EXPECT_EQ(c.read(), c.expected) << c.name;
  // 409 is written but reads as 0.
  EXPECT_EQ(ReadSystemInteger(409, 0), 0);
}

TEST_F(LetCommandTest, DroppedFileCountCanOnlyBeLowered) {
  project_.variables.push_back(IntegerDefinition(15, {2048}));
  project_.variables.push_back(IntegerDefinition(INT_VAR, {3}));
  // Two dropped files are listed before the pass. Writing 10 cannot raise the count, so it reads
  // 2; writing 1 lowers it to 1, and −3 gives 0.
  Let(X().Var(15), X().Int(10));
  Let(X().Element(INT_VAR, {X().Int(0)}), X().Var(15));
  Let(X().Var(15), X().Int(1));
  Let(X().Element(INT_VAR, {X().Int(1)}), X().Var(15));
  Let(X().Var(15), X().Int(-3));
  Let(X().Element(INT_VAR, {X().Int(2)}), X().Var(15));
  Run([](TaskContext*) {
    const char* names[] = {"a.txt", "b.txt"};
    ASSERT_TRUE(ReplaceDroppedFiles(names, 2));
  });
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(ReadElementInt(INT_VAR, 0), 2);
  EXPECT_EQ(ReadElementInt(INT_VAR, 1), 1);
  EXPECT_EQ(ReadElementInt(INT_VAR, 2), 0);
}

TEST_F(LetCommandTest, StringSystemVariables) {
  for (uint16_t n : {122, 123, 128, 131}) project_.variables.push_back(StringDefinition(n));
  // 150 two-byte characters: the folder keeps 127 of them (254 bytes).
  std::string long_folder;
  for (int k = 0; k < 150; ++k) long_folder += "\x82\xa0";
  // 122, 123, 131 and 128 fill the message text, the message codes, the menu folder and the layer
  // folder respectively.
  Let(X().Var(122), X().Text("hello"));
  Let(X().Var(123), X().Text("11111E"));
  Let(X().Var(131), X().Text("M1/"));
  Let(X().Var(128), X().Text(long_folder));
  Run();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_STREQ(g_messageState.text, "hello");
  EXPECT_STREQ(g_messageState.codes, "11111E");
  EXPECT_STREQ(g_menuFolder, "M1/");
  // The cut falls on a character boundary: 127 two-byte characters are 254 bytes.
  EXPECT_EQ(std::string(g_layerFolder), long_folder.substr(0, 254));
}

struct NotAssignableCase {
  const char* name;
  tools::VariableDefinitionEntry definition;
  tools::ExpressionBuilder value;
  int32_t code;  // 0: no error
};

TEST_F(LetCommandTest, SystemVariablesThatTakeNoAssignment) {
  // Integers 49 and 700 and string 104 are refused with 101150 and stop the task. Decimal 10 makes
  // no report and the task continues.
  const NotAssignableCase cases[] = {
      {"read-only integer", IntegerDefinition(49), X().Int(1), 101150},
      {"unlisted integer", IntegerDefinition(700), X().Int(1), 101150},
      {"read-only string", StringDefinition(104), X().Text("x"), 101150},
      {"decimal", DecimalDefinition(10), X().Double(2.0), 0},
  };
  for (const NotAssignableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    project_.variables.push_back(c.definition);
    project_.variables.push_back(IntegerDefinition(INT_VAR, {}, 1));
    // The second Let then shows whether the task went on: INT_VAR becomes 2 only when no report
    // stopped it.
    Let(X().Var(c.definition.number), c.value);
    Let(X().Var(INT_VAR), X().Int(2));
    Run();
    if (c.code == 0) {
      EXPECT_TRUE(ErrorReports().empty());
      EXPECT_EQ(ReadElementInt(INT_VAR, 0), 2);
    } else {
      EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
      EXPECT_EQ(g_quitRequested.load(), 1);
      EXPECT_EQ(ReadElementInt(INT_VAR, 0), 1);  // the task stopped
    }
  }
}

// ---- Plans against bytes -------------------------------------------------------

// All that one assignment leaves: the elements it may write, the mode, and
// the evaluator's state with the reports and the quit request.
struct LetOutcome {
  // Decimals are kept as bit patterns so the defaulted == tells −0.0 from 0.0 and compares NaN
  // exactly.
  int64_t integer = 0;
  uint64_t decimalBits = 0;
  std::string text;
  // This holds ARR_VAR's four integers, followed by DEC_ARR_VAR's two elements as bit patterns.
  std::vector<int64_t> array;
  uint8_t evalMode = 0;
  ExpressionOutcome machine;
  bool operator==(const LetOutcome&) const = default;
};

constexpr uint16_t ARR_VAR = 1503;
constexpr uint16_t DEC_ARR_VAR = 1504;

LetOutcome TakeLetOutcome() {
  LetOutcome o;
  o.integer = ReadElementInt(INT_VAR, 0);
  const double d = ReadElementDouble(DEC_VAR, 0);
  std::memcpy(&o.decimalBits, &d, sizeof d);
  o.text = ReadElementString(STR_VAR, 0);
  for (int k = 0; k < 4; ++k) o.array.push_back(ReadElementInt(ARR_VAR, k));
  for (int k = 0; k < 2; ++k) {
    const double e = ReadElementDouble(DEC_ARR_VAR, k);
    uint64_t bits = 0;
    std::memcpy(&bits, &e, sizeof e);
    o.array.push_back(static_cast<int64_t>(bits));
  }
  o.evalMode = g_evaluator.evalMode;
  TakeMachineState(o.machine);
  // Both paths are normalised by SeenAfterNumberRun before comparison.
  o.machine = o.machine.SeenAfterNumberRun();
  return o;
}

// Every assignment runs through its file's plans (compiled at load) as
// through its bytes: the same elements written, the same reports at the
// same point, the same evaluator state a reader can see, for targets of every
// form (number scalars named without a run, elements of integer, decimal
// and string variables by a literal or an operation, in range and out),
// values that succeed and fail (with and without their steps), kinds with
// and without their entries, and operators that write and that do not.
TEST_F(LetCommandTest, PlansAssignAsTheBytesDo) {
  project_.variables.push_back(IntegerDefinition(INT_VAR));
  project_.variables.push_back(DecimalDefinition(DEC_VAR));
  project_.variables.push_back(StringDefinition(STR_VAR));
  project_.variables.push_back(IntegerDefinition(ARR_VAR, {4}));
  project_.variables.push_back(DecimalDefinition(DEC_ARR_VAR, {2}, 1.25));
  AddTaskSystemVariables(project_);
  // The run resets INT_VAR to 17 before each pass, so INT_VAR − 16 indexes element 1, and index 4
  // is one past ARR_VAR's end.
  const tools::ExpressionBuilder targets[] = {
      X().Var(INT_VAR),
      X().Var(DEC_VAR),
      X().Var(STR_VAR),
      X().Element(ARR_VAR, {X().Int(2)}),
      X().Element(ARR_VAR, {X().Var(INT_VAR).Int(16).Op('-')}),
      X().Element(ARR_VAR, {X().Int(4)}),  // out of range
      X().Element(DEC_ARR_VAR, {X().Double(1.5)}),
      X().Element(STR_VAR, {X().Int(0)}),
      X().Var(INT_VAR, SIGIL_BYTE_BACKQUOTE),
      X().Var(SYS_LOOP_COUNTER),
      X().Var(2999),  // outside the table
      X().Var(1600),  // of no type
  };
  // From the reset state these give 7, 2.5 × 3 = 7.5, 17 − 2 = 15, DEC_ARR[1] = 2.25 and a text.
  // ARR[9] is out of range and fails.
  const tools::ExpressionBuilder values[] = {
      X().Int(7),
      X().Var(DEC_VAR).Int(3).Op('*'),
      X().Var(INT_VAR).Element(ARR_VAR, {X().Int(1)}).Op('-'),
      X().Element(DEC_ARR_VAR, {X().Var(INT_VAR).Int(16).Op('-')}),
      X().Text("x"),
      X().Element(ARR_VAR, {X().Int(9)}),  // fails
  };
  // Without entries: 0; 5 and 251 have no decimal entry once 5 is added.
  const uint8_t valueKinds[] = {0, 1, 2, 4, 5, 251};
  const uint8_t targetKinds[] = {0, 1, 2};
  const uint8_t ops[] = {0, 1, 5, 200};
  std::vector<std::string> names;
  // writes becomes the instruction of INT_VAR = 7 with operator 0 and both kinds 1, which turns 17
  // into 7.
  int32_t writes = -1;  // INT_VAR = 7 with kinds that have their entries
  for (const auto& target : targets)
    for (const auto& value : values)
      for (const uint8_t valueKind : valueKinds)
        for (const uint8_t targetKind : targetKinds)
          for (const uint8_t op : ops) {
            // names.size() is the number of earlier cases, and each case takes two instructions,
            // so 2 · size is this case's Let.
            if (&target == &targets[0] && &value == &values[0] && valueKind == 1 && targetKind == 1 && op == 0)
              writes = static_cast<int32_t>(2 * names.size());
            // 12 targets × 6 values × 6 value kinds × 3 target kinds × 4 operators give 5184
            // cases. Each is a Let followed by a stop, so case k starts at instruction 2k.
            Let(target, value, op, valueKind, targetKind);
            script_.Add(SLOT_STOP);
            names.push_back(tools::DecodeExpression(target.bytes()) + " op " + std::to_string(op) + " kind " +
                            std::to_string(targetKind) + " = " + tools::DecodeExpression(value.bytes()) + " kind " +
                            std::to_string(valueKind));
          }
  ASSERT_EQ(WriteAndLoadMainScript(project_, script_, folder_), 0);
  // The stop instruction is handled by a test handler returning 1. The comparison depends on each
  // pass running one assignment and then stopping.
  InstallTestHandler(SLOT_STOP, [] { return int32_t{1}; });
  // Each pass resets reports, the quit flag, every variable and the last reference to the same
  // start, then places the task at the case's Let. For the bytes run, clearing plans and
  // assignments makes the task evaluate from the instruction bytes.
  const auto run = [](int32_t instruction, bool plans) {
    ResetErrorReporter();
    g_quitRequested.store(0);
    WriteElementInt(INT_VAR, 0, 17);
    WriteElementDouble(DEC_VAR, 0, 2.5);
    WriteElementString(STR_VAR, 0, "ab");
    for (int k = 0; k < 4; ++k) WriteElementInt(ARR_VAR, k, k + 1);
    for (int k = 0; k < 2; ++k) WriteElementDouble(DEC_ARR_VAR, k, 1.25 + k);
    g_evaluator.lastReference = LastVariableReference{-7, 3, SIGIL_NONE, 0};
    RunMainScriptPass([&](TaskContext* ctx) {
      ctx->nextInstruction = instruction;
      if (!plans) {
        ctx->plans = nullptr;
        ctx->assignments = nullptr;
      }
    });
    return TakeLetOutcome();
  };
  for (size_t k = 0; k < names.size(); ++k) {
    const auto instruction = static_cast<int32_t>(2 * k);
    // The byte path sets the expected outcome, and the plan path must equal it in every field.
    const LetOutcome bytes = run(instruction, false);
    EXPECT_TRUE(run(instruction, true) == bytes) << names[k];
  }
  // The table reaches the assignments that write.
  EXPECT_EQ(run(writes, true).integer, 7);
}

}  // namespace
}  // namespace vt::test
