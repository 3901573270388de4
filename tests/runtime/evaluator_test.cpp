/*
 * Checks the bytecode expression evaluator by building postfix programs with ExpressionBuilder and
 * running them through the integer, decimal and text entry points, or through g_evaluatorTable by
 * expression kind. For each case it compares the result and the code of the newest error report.
 * The fixture resets the engine, creates a table of TABLE_COUNT variable records and fills a few
 * user and system variables before every test. Tables of cases call ResetErrorReporter before each
 * case, so LastError sees only that case's report. The cases cover wrapping arithmetic, text
 * conversion, variable reads and references, declaration mode, refused variables, malformed
 * bytecode and buffer limits.
 */
#include "script/evaluator.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "script/variables.h"
#include "shell/engine_reset.h"
#include "tools/expression_builder.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;

// X starts an empty program, and I, D and T start one with a single integer, double or text
// literal. Cases then read as postfix: Then pushes the next operand and Op applies an operator to
// what is on the stack. For example, I(1).Then(I(2)).Then(I(3)).Op('*').Op('+') computes 2 * 3 = 6
// first, then 1 + 6 = 7.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return X().Int(v); }
ExpressionBuilder D(double v) { return X().Double(v); }
ExpressionBuilder T(std::string_view s) { return X().Text(s); }

// Expected error code for a case that should leave no report; LastError also returns it when the
// report list is empty.
constexpr int32_t NONE = 0;

// Variables of the fixture.
constexpr uint16_t INT_SCALAR = 1000;    // 41
// Filled from SetUp's grid vector, so element [2][3] is flat element 2 * 5 + 3 = 13 and holds 113,
// as VariableReads expects.
constexpr uint16_t INT_GRID = 1001;      // 4 x 5, element e holds 100 + e
constexpr uint16_t DEC_SCALAR = 1002;    // 2.75
constexpr uint16_t STR_SCALAR = 1003;    // "abc"
constexpr uint16_t INT_ROW = 1004;       // 10 elements, element e holds e
constexpr uint16_t DEC_NEGATIVE = 1005;  // -2.75
// Longer than a text can hold, so reading it as a text gives only its first 4095 bytes.
constexpr uint16_t STR_LONG = 1006;      // 5000 bytes
// The number lies inside the table but no Make*Variable call creates it, so a read gives 0 without
// a report.
constexpr uint16_t UNDECLARED = 1050;    // a record, never allocated
// Made with no values in SetUp, so plain reads of them give 0.
constexpr uint16_t SYS_INT = 10;         // system variables by type
constexpr uint16_t SYS_STR = 11;
constexpr uint16_t SYS_PACKED = 50;
// CreateVariableTable gets this count; cases use TABLE_COUNT + 1 to get ERROR_NO_SUCH_VARIABLE.
constexpr int32_t TABLE_COUNT = 1100;  // 1101 and above do not exist

class EvaluatorTest : public testing::Test {
 protected:
  // The table has to exist before any Make*Variable call. Each ASSERT stops the test if a variable
  // cannot be made, so no case runs against a partly filled table.
  void SetUp() override {
    ResetEngine();
    ASSERT_TRUE(CreateVariableTable(TABLE_COUNT));
    std::vector<int64_t> grid;
    // 20 values for the 4 x 5 shape, element e holding 100 + e.
    for (int e = 0; e < 20; ++e) grid.push_back(100 + e);
    ASSERT_TRUE(tools::MakeIntegerVariable(INT_SCALAR, {}, {41}));
    ASSERT_TRUE(tools::MakeIntegerVariable(INT_GRID, {4, 5}, grid));
    ASSERT_TRUE(tools::MakeDecimalVariable(DEC_SCALAR, {}, {2.75}));
    ASSERT_TRUE(tools::MakeStringVariable(STR_SCALAR, {}, {"abc"}));
    ASSERT_TRUE(tools::MakeIntegerVariable(INT_ROW, {10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(tools::MakeDecimalVariable(DEC_NEGATIVE, {}, {-2.75}));
    ASSERT_TRUE(tools::MakeStringVariable(STR_LONG, {}, {std::string(5000, 'q')}));
    ASSERT_TRUE(tools::MakeIntegerVariable(SYS_INT, {}, {}));
    ASSERT_TRUE(tools::MakeStringVariable(SYS_STR, {}, {}));
    ASSERT_TRUE(tools::MakeIntegerVariable(SYS_PACKED, {}, {}));
  }
  // Ends each test with the same reset that SetUp starts with.
  void TearDown() override { ResetEngine(); }

  // Only the newest report counts, so a case that reports twice is judged by its last report
  // alone.
  static int32_t LastError() { return ErrorReports().empty() ? NONE : ErrorReports().back().code; }

  // Fills a local buffer with "untouched" before running the text entry of the kind (default 3). A
  // program that writes no text therefore shows as "untouched". The entry's return value is stored
  // through length when a pointer is given. The returned string ends at the first NUL in the
  // buffer.
  static std::string Text(const ExpressionBuilder& b, uint8_t kind = 3, int32_t* length = nullptr) {
    char buffer[TEXT_BUFFER_SIZE];
    std::strcpy(buffer, "untouched");
    const int32_t n = g_evaluatorTable[kind].text(buffer, b.data(), b.size());
    if (length != nullptr) *length = n;
    return buffer;
  }
};

// ---- Integer computation ----------------------------------------------------

struct IntCase {
  const char* what;
  ExpressionBuilder program;
  int64_t expected;
  // Expected code of the newest report, NONE when the program must report nothing.
  int32_t error;
};

TEST_F(EvaluatorTest, IntegerComputation) {
  // Worked values: -7 / 2 is -3 and -7 % 2 is -1, truncating toward zero. Division or remainder by
  // 0 gives 0 with no report. 12 A 10 = 8, 8 O 1 = 9, 9 ^ 3 = 10. In "compare", 3 > 2 and 2 < 3
  // give 1 each and 3 Z 3 gives 1, for a sum of 3. In "logical", 2 & 0 = 0 and 2 | 0 = 1. The 'i'
  // cases turn text into a number: "5-3" stops at the minus sign and gives 5, while "1x" reports
  // ERROR_NOT_A_NUMBER.
  const IntCase cases[] = {
      {"1 + 2 * 3", I(1).Then(I(2)).Then(I(3)).Op('*').Op('+'), 7, NONE},
      {"literal widths", I(-100).Then(I(30000)).Op('+').Then(I(-2000000000)).Op('+').Then(I(INT64_C(1) << 40)).Op('+'),
       -100 + 30000 - 2000000000 + (INT64_C(1) << 40), NONE},
      {"7 / 0", I(7).Then(I(0)).Op('/'), 0, NONE},
      {"7 % 0", I(7).Then(I(0)).Op('%'), 0, NONE},
      {"-7 % 2", I(-7).Then(I(2)).Op('%'), -1, NONE},
      {"-7 / 2", I(-7).Then(I(2)).Op('/'), -3, NONE},
      {"max + 1 wraps", I(INT64_MAX).Then(I(1)).Op('+'), INT64_MIN, NONE},
      {"min - 1 wraps", I(INT64_MIN).Then(I(1)).Op('-'), INT64_MAX, NONE},
      {"max * 2 wraps", I(INT64_MAX).Then(I(2)).Op('*'), -2, NONE},
      {"min / -1", I(INT64_MIN).Then(I(-1)).Op('/'), INT64_MIN, NONE},
      {"min % -1", I(INT64_MIN).Then(I(-1)).Op('%'), 0, NONE},
      {"negate min", I(INT64_MIN).Op('R'), INT64_MIN, NONE},
      {"negate", I(5).Op('R'), -5, NONE},
      {"and or xor", I(12).Then(I(10)).Op('A').Then(I(1)).Op('O').Then(I(3)).Op('^'), 10, NONE},
      {"compare", I(3).Then(I(2)).Op('>').Then(I(2)).Then(I(3)).Op('<').Op('+').Then(I(3)).Then(I(3)).Op('Z').Op('+'),
       3, NONE},
      {"less equal false", I(4).Then(I(3)).Op('S'), 0, NONE},
      {"equal, not equal", I(4).Then(I(4)).Op('=').Then(I(4)).Then(I(5)).Op('!').Op('+'), 2, NONE},
      {"logical", I(2).Then(I(0)).Op('&').Then(I(2)).Then(I(0)).Op('|').Op('+'), 1, NONE},
      {"double literal truncates", D(-3.9), -3, NONE},
      {"NaN to integer", D(std::nan("")), INT64_MIN, NONE},
      {"1e300 to integer", D(1e300), INT64_MIN, NONE},
      {"comma does nothing", I(9).Op(','), 9, NONE},
      {"empty program", X(), 0, NONE},
      {"0x1F", T("0x1F").Op('i'), 31, NONE},
      {"0xffffffffffffffff", T("0xffffffffffffffff").Op('i'), -1, NONE},
      {"12.7 in integers", T("12.7").Op('i'), 12, NONE},
      {"-12.7 in integers", T("-12.7").Op('i'), -12, NONE},
      {"empty text", T("").Op('i'), 0, NONE},
      {"minus alone", T("-").Op('i'), 0, NONE},
      {"digits after minus sign", T("5-3").Op('i'), 5, NONE},
      {"overflow saturates", T("99999999999999999999").Op('i'), INT64_MAX, NONE},
      {"1x", T("1x").Op('i'), 0, ERROR_NOT_A_NUMBER},
      {"two-byte character", T("1\x82\xa0").Op('i'), 0, ERROR_NOT_A_NUMBER},
      {"number to number", I(1).Op('i'), 1, ERROR_TEXT_NUMBER_MISMATCH},
      {"text + number", T("a").Then(I(1)).Op('+'), 0, ERROR_TEXT_NUMBER_MISMATCH},
      {"number = text", I(1).Then(T("a")).Op('='), 1, ERROR_TEXT_NUMBER_MISMATCH},
      {"texts equal", T("ab").Then(T("ab")).Op('='), 1, NONE},
      {"texts differ", T("ab").Then(T("abc")).Op('!'), 1, NONE},
      {"texts compared by number fields", T("b").Then(T("a")).Op('>'), 0, NONE},
      {"text minus number is a number", T("a").Then(I(1)).Op('-'), -1, NONE},
      {"unknown opcode", I(1).Op('x'), 1, ERROR_BAD_BYTECODE},
  };
  // The reporter is cleared per case; only cases that expect an error also expect g_quitRequested
  // to be 1 afterwards.
  for (const IntCase& c : cases) {
    ResetErrorReporter();
    EXPECT_EQ(EvalIntExpression(c.program.data(), c.program.size()), c.expected) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
    if (c.error != NONE) {
      EXPECT_EQ(g_quitRequested.load(), 1) << c.what;
    }
  }
}

// "0x" has no digit, the long text has 17 hex digits where 16 already fill 64 bits, and "0xg" has
// no hex digit. RunExpression gives -1 for each without adding any report.
TEST_F(EvaluatorTest, HexTextsOfNoOrTooManyDigitsFailWithoutReport) {
  for (const char* text : {"0x", "0x12345678123456781", "0xg"}) {
    const auto p = T(text).Op('i');
    EXPECT_EQ(RunExpression(p.data(), p.size()), -1) << text;
    EXPECT_TRUE(ErrorReports().empty()) << text;
  }
}

// ---- Decimal computation ----------------------------------------------------

struct DecimalCase {
  const char* what;
  ExpressionBuilder program;
  double expected;
  int32_t error;
};

// Decimal mode keeps fractions: 7 / 2 is 3.5 here but 3 in IntegerComputation. %, A, O and ^ leave
// the left operand, so 7.5 stays 7.5. Text "1.2.3" reads up to the second point and gives 1.2.
TEST_F(EvaluatorTest, DecimalComputation) {
  const DecimalCase cases[] = {
      {"1.5 * 3 - 0.25", D(1.5).Then(I(3)).Op('*').Then(D(0.25)).Op('-'), 4.25, NONE},
      {"7 / 2", I(7).Then(I(2)).Op('/'), 3.5, NONE},
      {"7 / 0", I(7).Then(D(0.0)).Op('/'), 0.0, NONE},
      {"7.5 % 2 keeps the left", D(7.5).Then(I(2)).Op('%'), 7.5, NONE},
      {"7.5 A 3 keeps the left", D(7.5).Then(I(3)).Op('A'), 7.5, NONE},
      {"O and ^ keep the left", D(7.5).Then(I(3)).Op('O').Then(I(1)).Op('^'), 7.5, NONE},
      {"comparison", D(2.5).Then(D(2.4)).Op('>'), 1.0, NONE},
      {"logical", D(0.5).Then(D(0.0)).Op('|'), 1.0, NONE},
      {"negate", D(2.5).Op('R'), -2.5, NONE},
      {"12.7", T("12.7").Op('i'), 12.7, NONE},
      {"-.5", T("-.5").Op('i'), -0.5, NONE},
      {"1.2.3", T("1.2.3").Op('i'), 1.2, NONE},
      {"integer text", T("42").Op('i'), 42.0, NONE},
      {"texts equal", T("x").Then(T("x")).Op('='), 1.0, NONE},
  };
  // These cases do not check g_quitRequested.
  for (const DecimalCase& c : cases) {
    ResetErrorReporter();
    EXPECT_DOUBLE_EQ(EvalDecimalExpression(c.program.data(), c.program.size()), c.expected) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
}

// 400 nines exceed the range of a double and give HUGE_VAL. 10 to the power -401 lies below the
// smallest subnormal and gives 0.0; negative zero compares equal to it.
TEST_F(EvaluatorTest, HugeDecimalTextsBecomeInfinity) {
  const auto p = T(std::string(400, '9') + ".5").Op('i');
  EXPECT_EQ(EvalDecimalExpression(p.data(), p.size()), HUGE_VAL);
  const auto q = T("-0." + std::string(400, '0') + "1").Op('i');
  EXPECT_EQ(EvalDecimalExpression(q.data(), q.size()), 0.0);
}

// AsInt truncates the decimal result, so -7.9 becomes -7 and NaN becomes INT64_MIN as in integer
// mode. AsDouble computes in integers first: 9 / 2 = 4, then 4.0.
TEST_F(EvaluatorTest, EntryPointsConvertTheirResults) {
  const auto p = D(-7.9);
  EXPECT_EQ(EvalDecimalExpressionAsInt(p.data(), p.size()), -7);
  const auto q = I(9).Then(I(2)).Op('/');
  EXPECT_EQ(EvalIntExpressionAsDouble(q.data(), q.size()), 4.0);
  const auto nan = D(std::nan(""));
  EXPECT_EQ(EvalDecimalExpressionAsInt(nan.data(), nan.size()), INT64_MIN);
  // An empty program does not return the previous result.
  const auto empty = X();
  EXPECT_EQ(EvalDecimalExpression(empty.data(), empty.size()), 0.0);
  EXPECT_EQ(EvalIntExpression(empty.data(), empty.size()), 0);
}

// ---- Texts ------------------------------------------------------------------

struct TextCase {
  const char* what;
  // Index into g_evaluatorTable choosing the entry whose text function runs. In these cases kind 3
  // formats a decimal as an integer ("3") and kind 4 formats it with six decimals ("3.500000").
  uint8_t kind;
  ExpressionBuilder program;
  std::string expected;
  int32_t error;
};

// Raw('M', ...) gives the literal operand bytes directly; their first byte is the quote that opens
// and closes the text. Joining 3000 + 3000 bytes would pass 4095, so the left text is kept. 0x95
// is a lead byte, so the 0x5C after it is its trail byte and not a backslash escape.
TEST_F(EvaluatorTest, TextResults) {
  const std::string k3000(3000, 'k');
  const TextCase cases[] = {
      {"literal", 3, T("hello"), "hello", NONE},
      {"escapes", 3, T("a\\b\nc\td"), "a\\b\nc\td", NONE},
      {"join", 3, T("ab").Then(T("cd")).Op('+'), "abcd", NONE},
      {"3000 + 3000 keeps the left", 3, T(k3000).Then(T(k3000)).Op('+'), k3000, NONE},
      {"number to text", 3, I(-42).Op('s'), "-42", NONE},
      {"decimal to text", 4, D(3.5).Op('s'), "3.500000", NONE},
      {"decimal in integer mode", 3, D(3.5).Op('s'), "3", NONE},
      {"nan", 4, D(std::nan("")).Op('s'), "nan", NONE},
      {"-inf", 4, D(-HUGE_VAL).Op('s'), "-inf", NONE},
      {"two-byte trail byte 0x5C is no escape", 3, X().Raw('M', {'"', 0x95, 0x5C, 'n', '"'}), "\x95\x5Cn", NONE},
      {"backslash before the quote ends it", 3, X().Raw('M', {'"', 'a', 'b', '\\', '"', 'c', 'd', '"'}), "ab", NONE},
      {"backslash before another byte drops", 3, X().Raw('M', {'"', '\\', 'q', '"'}), "q", NONE},
      {"other quote byte", 3, X().Raw('M', {'\'', 'a', '"', '\''}), "a\"", NONE},
      {"NUL inside ends the text", 3, X().Raw('M', {'"', 'a', 0, 'b', '"'}), "a", NONE},
      {"variable text joined", 3, X().Var(STR_SCALAR).Then(T("!")).Op('+'), "abc!", NONE},
      {"number result leaves buffer", 3, I(5), "untouched", NONE},
      {"text minus number leaves buffer", 3, T("a").Then(I(1)).Op('-'), "untouched", NONE},
  };
  for (const TextCase& c : cases) {
    ResetErrorReporter();
    int32_t length = -1;
    EXPECT_EQ(Text(c.program, c.kind, &length), c.expected) << c.what;
    // Expected length is the size of the expected text, or 0 when the entry writes nothing and the
    // buffer keeps "untouched".
    EXPECT_EQ(length, c.expected == "untouched" ? 0 : static_cast<int32_t>(c.expected.size())) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
}

// Conversions do not follow the process locale (the platform may set one).
TEST_F(EvaluatorTest, ConversionsIgnoreTheLocale) {
  // The setlocale result may be overwritten by the next setlocale call, so its name is copied
  // before any switch. A null result falls back to "C".
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool set = false;
  // Tries locale names in turn; the test is skipped when none of them exists on the machine.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (!set && std::setlocale(LC_NUMERIC, name) != nullptr) set = true;
  if (!set) GTEST_SKIP() << "no locale with a decimal comma";
  const auto p = T("12.75").Op('i');
  const double d = EvalDecimalExpression(p.data(), p.size());
  const std::string s = Text(X().Double(3.5).Op('s'), 4);
  // Both results are captured under the decimal-comma locale, and the saved locale is restored
  // before they are checked.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(d, 12.75);
  EXPECT_EQ(s, "3.500000");
}

// 1e300 in fixed notation has 301 integer digits plus ".000000", 308 characters in all. Only the
// first 17 digits are compared, because the digits after them come from the double's binary value
// rather than from 1e300 itself.
TEST_F(EvaluatorTest, HugeDecimalFormatsInFull) {
  const std::string s = Text(D(1e300).Op('s'), 4);
  ASSERT_EQ(s.size(), 308u);
  EXPECT_EQ(s.substr(0, 17), "10000000000000000");
  EXPECT_EQ(s.substr(301), ".000000");
}

// The 5000-byte element is cut to 4095 bytes with no report, unlike a 4096-byte literal, which
// MalformedProgramsAreRefused expects to be refused.
TEST_F(EvaluatorTest, StringElementLongerThanATextIsCut) {
  int32_t length = 0;
  const std::string s = Text(X().Var(STR_LONG), 3, &length);
  EXPECT_EQ(length, 4095);
  EXPECT_EQ(s, std::string(4095, 'q'));
  EXPECT_TRUE(ErrorReports().empty());
}

// ---- Variables and index lists ----------------------------------------------

TEST_F(EvaluatorTest, VariableReads) {
  // Worked values: row[grid[0][1] - 100] is row[101 - 100] = 1. An index of 2.9 is computed in
  // integers and becomes 2. A reference packs the variable number into the upper 32 bits and the
  // flat element into the lower bits, so '#' on grid [2][3] gives (1001 << 32) + 13. A ninth index
  // reports ERROR_INDEX_COUNT, while a second index on a one-dimensional row is ignored.
  const IntCase cases[] = {
      {"scalar + 1", X().Var(INT_SCALAR).Then(I(1)).Op('+'), 42, NONE},
      {"grid [2][3]", X().Element(INT_GRID, {I(2), I(3)}), 113, NONE},
      {"row [a[0][1] - 100]", X().Element(INT_ROW, {X().Element(INT_GRID, {I(0), I(1)}).Then(I(100)).Op('-')}), 1,
       NONE},
      {"decimal truncates", X().Var(DEC_SCALAR), 2, NONE},
      {"negative decimal truncates", X().Var(DEC_NEGATIVE), -2, NONE},
      {"index list computes in integers", X().Element(INT_ROW, {D(2.9)}), 2, NONE},
      {"decimal element as index", X().Element(INT_ROW, {X().Var(DEC_SCALAR)}), 2, NONE},
      {"extra indices ignored", X().Element(INT_ROW, {I(3), I(99)}), 3, NONE},
      {"undeclared reads 0", X().Var(UNDECLARED), 0, NONE},
      {"system variable", X().Var(SYS_INT), 0, NONE},
      {"reference", X().Var(INT_SCALAR, '`'), INT64_C(1000) << 32, NONE},
      {"element reference", X().Element(INT_GRID, {I(2), I(3)}, '#'), (INT64_C(1001) << 32) + 13, NONE},
      {"system reference", X().Var(SYS_INT, '`'), 0, NONE},
      {"whole array", X().WholeArray(INT_GRID), 0, NONE},
      {"one index on two dimensions", X().Element(INT_GRID, {I(1)}), 0, ERROR_INDEX_COUNT},
      {"index equal to the size", X().Element(INT_GRID, {I(4), I(0)}), 0, ERROR_INDEX_OUT_OF_RANGE},
      {"index -1", X().Element(INT_GRID, {I(0), I(-1)}), 0, ERROR_INDEX_OUT_OF_RANGE},
      {"index 2^32", X().Element(INT_ROW, {I(INT64_C(1) << 32)}), 0, ERROR_INDEX_OUT_OF_RANGE},
      {"text index", X().Element(INT_ROW, {T("1")}), 0, ERROR_TEXT_NUMBER_MISMATCH},
      {"nine indices", X().Element(INT_ROW, {I(0), I(0), I(0), I(0), I(0), I(0), I(0), I(0), I(0)}), 0,
       ERROR_INDEX_COUNT},
      {"missing variable", X().Var(TABLE_COUNT + 1), 0, ERROR_NO_SUCH_VARIABLE},
      {"missing array", X().Element(TABLE_COUNT + 1, {I(0)}), 0, ERROR_NO_SUCH_VARIABLE},
      {"missing whole array", X().WholeArray(60000), 0, ERROR_NO_SUCH_VARIABLE},
  };
  for (const IntCase& c : cases) {
    ResetErrorReporter();
    EXPECT_EQ(EvalIntExpression(c.program.data(), c.program.size()), c.expected) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
  // In decimal mode DEC_SCALAR is not truncated: 2.75 + 41 = 43.75.
  const auto dec = X().Var(DEC_SCALAR).Then(X().Var(INT_SCALAR)).Op('+');
  EXPECT_DOUBLE_EQ(EvalDecimalExpression(dec.data(), dec.size()), 43.75);
}

TEST_F(EvaluatorTest, LastVariableReference) {
  // The inner Var(INT_ROW) reads element 0 of the row, which holds 0, so the second index is 0 + 2
  // = 2 and the flat element is 1 * 5 + 2 = 7. The outer grid reference finishes last, so
  // lastReference names INT_GRID rather than the row read inside its index list.
  const auto p = X().Element(INT_GRID, {I(1), X().Var(INT_ROW).Then(I(2)).Op('+')}, '#');
  EXPECT_EQ(EvalIntExpression(p.data(), p.size()), (INT64_C(1001) << 32) + 7);
  EXPECT_EQ(g_evaluator.lastReference.variable, INT_GRID);
  EXPECT_EQ(g_evaluator.lastReference.element, 7);
  EXPECT_EQ(g_evaluator.lastReference.sigil, SIGIL_HASH);

  // A following evaluation without variables keeps variable and element and
  // clears the sigil and the whole-array flag.
  const auto w = X().WholeArray(INT_ROW);
  // The whole-array read makes INT_ROW the last variable and sets wholeArray, which the
  // literal-only run below then partly keeps.
  EvalIntExpression(w.data(), w.size());
  EXPECT_EQ(g_evaluator.lastReference.wholeArray, 1);
  const auto literal = I(3);
  EvalIntExpression(literal.data(), literal.size());
  EXPECT_EQ(g_evaluator.lastReference.variable, INT_ROW);
  EXPECT_EQ(g_evaluator.lastReference.element, 0);
  EXPECT_EQ(g_evaluator.lastReference.sigil, SIGIL_NONE);
  EXPECT_EQ(g_evaluator.lastReference.wholeArray, 0);
}

// In an index list of SYS_PACKED, the first index is a reference value (variable number << 32,
// plus the element). With one index it is passed on unchanged. A further index replaces the
// element: row reference 6 with index 8 gives element 8, and 10 is out of range for the ten
// elements. For 1007, shaped 2 x 3 x 4, the further indices 1, 2, 3 give 1 * 12 + 2 * 4 + 3 = 23.
TEST_F(EvaluatorTest, ReferenceIndicesOfPackedSystemVariables) {
  ASSERT_TRUE(tools::MakeIntegerVariable(1007, {2, 3, 4}));
  const auto ref = [](uint16_t n, int64_t e) { return X().Element(n, {I(e)}, '`'); };
  struct Case {
    const char* what;
    ExpressionBuilder program;
    int64_t element;
    int32_t error;
  };
  const Case cases[] = {
      {"one index: the reference's element", X().Element(SYS_PACKED, {ref(INT_ROW, 6)}), (INT64_C(1004) << 32) + 6,
       NONE},
      {"two indices on a 2-D target: the second index", X().Element(SYS_PACKED, {X().Var(INT_GRID, '`'), I(17)}),
       (INT64_C(1001) << 32) + 17, NONE},
      {"two indices on a 1-D target", X().Element(SYS_PACKED, {ref(INT_ROW, 6), I(8)}), (INT64_C(1004) << 32) + 8,
       NONE},
      {"two indices, second out of range", X().Element(SYS_PACKED, {ref(INT_ROW, 6), I(10)}), 0,
       ERROR_INDEX_OUT_OF_RANGE},
      {"row-major further indices", X().Element(SYS_PACKED, {X().Var(1007, '`'), I(1), I(2), I(3)}),
       (INT64_C(1007) << 32) + 23, NONE},
      {"wrong count of further indices", X().Element(SYS_PACKED, {X().Var(1007, '`'), I(1), I(2)}), 0,
       ERROR_INDEX_COUNT},
      // One index passes any reference on; the reader gives 0 for it.
      {"reference to a system variable", X().Element(SYS_PACKED, {I(SYS_INT)}), SYS_INT, NONE},
      {"reference to a missing variable", X().Element(SYS_PACKED, {I(INT64_C(5000) << 32)}), INT64_C(5000) << 32, NONE},
      {"further indices on a missing variable", X().Element(SYS_PACKED, {I(INT64_C(5000) << 32), I(0)}), 0,
       ERROR_NO_SUCH_VARIABLE},
  };
  for (const Case& c : cases) {
    ResetErrorReporter();
    EvalIntExpression(c.program.data(), c.program.size());
    EXPECT_EQ(LastError(), c.error) << c.what;
    // lastReference is checked only for cases that must not report.
    if (c.error == NONE) {
      EXPECT_EQ(g_evaluator.lastReference.variable, SYS_PACKED) << c.what;
      EXPECT_EQ(g_evaluator.lastReference.element, c.element) << c.what;
    }
  }
}

// In declaration mode the undeclared 2000 with indices reports nothing; it records the variable
// and the index values 4 and 41 + 1 = 42 as sizes. The scalar 3000 then records no index and
// leaves nothing on the value stack.
TEST_F(EvaluatorTest, DeclarationModeRecordsVariableAndSizes) {
  g_declarationMode = 1;
  const auto p = X().Element(2000, {I(4), X().Var(INT_SCALAR).Then(I(1)).Op('+')});
  EvalIntExpression(p.data(), p.size());
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(g_evaluator.lastReference.variable, 2000);
  ASSERT_EQ(g_evaluator.indexCount, 2);
  EXPECT_EQ(g_evaluator.indexValues[0], 4);
  EXPECT_EQ(g_evaluator.indexValues[1], 42);

  const auto scalar = X().Var(3000);
  EvalIntExpression(scalar.data(), scalar.size());
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(g_evaluator.lastReference.variable, 3000);
  EXPECT_EQ(g_evaluator.indexCount, 0);
  EXPECT_EQ(g_evaluator.valueTop, 0);
}

TEST_F(EvaluatorTest, RefusedVariablesFailWithoutReport) {
  // Opcode table 0 refuses programs that read variables: RunExpression gives -1 and sets
  // g_expressionRefused with no report. The flag is cleared by hand before each further program,
  // so each check sees only that run.
  InstallOpcodeTable(0);
  const auto p = X().Var(INT_SCALAR);
  EXPECT_EQ(RunExpression(p.data(), p.size()), -1);
  EXPECT_EQ(g_expressionRefused, 1);
  EXPECT_TRUE(ErrorReports().empty());
  for (const auto& q : {X().Element(INT_ROW, {I(1)}), X().WholeArray(INT_ROW)}) {
    g_expressionRefused = 0;
    EXPECT_EQ(RunExpression(q.data(), q.size()), -1);
    EXPECT_EQ(g_expressionRefused, 1);
  }
  // Constant expressions still run.
  const std::string s = Text(T("SYSTEM_START"));
  EXPECT_EQ(s, "SYSTEM_START");

  // With table 1 installed again, the same read gives 41 and leaves the flag at 0.
  InstallOpcodeTable(1);
  g_expressionRefused = 0;
  EXPECT_EQ(EvalIntExpression(p.data(), p.size()), 41);
  EXPECT_EQ(g_expressionRefused, 0);
}

// Kind 1 computes 2.5 * 2 in integers, so 2.5 truncates to 2 and the result is 4. Kind 2 computes
// 5.0 in decimals and converts it to 5. Kinds 6 to 9 have only a decimal entry. Kinds 0, 5, 10 and
// 255 return 0, report ERROR_BAD_BYTECODE and leave a text buffer untouched.
TEST_F(EvaluatorTest, EvaluatorTableByKind) {
  const auto p = D(3.5).Op('s');
  EXPECT_EQ(Text(p, 3), "3");
  EXPECT_EQ(Text(p, 4), "3.500000");
  const auto q = D(2.5).Then(I(2)).Op('*');
  EXPECT_EQ(g_evaluatorTable[1].integer(q.data(), q.size()), 4);  // 2 * 2 in integers
  EXPECT_EQ(g_evaluatorTable[2].integer(q.data(), q.size()), 5);
  for (int kind = 6; kind <= 9; ++kind) {
    EXPECT_TRUE(HasEvaluatorEntry(static_cast<uint8_t>(kind), EvaluatorResult::DECIMAL));
    EXPECT_FALSE(HasEvaluatorEntry(static_cast<uint8_t>(kind), EvaluatorResult::INTEGER));
    EXPECT_EQ(g_evaluatorTable[kind].decimal(q.data(), q.size()), 5.0);
  }
  for (int kind : {0, 5, 10, 255}) {
    ResetErrorReporter();
    EXPECT_EQ(g_evaluatorTable[kind].integer(q.data(), q.size()), 0);
    EXPECT_EQ(LastError(), ERROR_BAD_BYTECODE);
    EXPECT_EQ(Text(q, static_cast<uint8_t>(kind)), "untouched");
  }
}

// ---- Malformed bytecode -----------------------------------------------------

TEST_F(EvaluatorTest, MalformedProgramsAreRefused) {
  // Each builder goes exactly one past a limit: one push more than VALUE_STACK_SIZE,
  // TEXT_BUFFER_COUNT literal texts, and one open index list more than MAX_INDEX_DEPTH.
  // LimitsThatStillFit runs the same shapes one step smaller.
  std::string longText(4096, 'w');
  ExpressionBuilder pushes;
  for (int k = 0; k < VALUE_STACK_SIZE + 1; ++k) pushes.Int(1);
  ExpressionBuilder texts;
  for (int k = 0; k < TEXT_BUFFER_COUNT; ++k) texts.Text("t");
  ExpressionBuilder deep;
  for (int k = 0; k < MAX_INDEX_DEPTH + 1; ++k) deep.BeginIndex(INT_ROW);
  struct Case {
    const char* what;
    ExpressionBuilder program;
    int32_t error;
  };
  // "operator took the placeholder" applies '+' between BeginIndex and EndIndex, where it consumes
  // the entry that BeginIndex pushed. The Raw and Bytes cases give operands that are cut short or
  // too long for their opcode, or a length byte that runs past the end of the program.
  const Case cases[] = {
      {"1025 pushes", pushes, ERROR_BAD_BYTECODE},
      {"1024 texts", texts, ERROR_BAD_BYTECODE},
      {"index lists 33 deep", deep, ERROR_BAD_BYTECODE},
      {"stray )", I(1).EndIndex(), ERROR_BAD_BYTECODE},
      {"operator took the placeholder", I(1).BeginIndex(INT_ROW).Op('+').EndIndex(), ERROR_BAD_BYTECODE},
      {"binary operator on one value", I(1).Op('+'), ERROR_BAD_BYTECODE},
      {"negate on nothing", X().Op('R'), ERROR_BAD_BYTECODE},
      {"to text on nothing", X().Op('s'), ERROR_BAD_BYTECODE},
      {"to number on nothing", X().Op('i'), ERROR_BAD_BYTECODE},
      {"literal without closing quote", X().Raw('M', {'"', 'a', 'b'}), ERROR_BAD_BYTECODE},
      {"literal of a quote byte only", X().Raw('M', {'"'}), ERROR_BAD_BYTECODE},
      {"literal with a lead byte before its end", X().Raw('M', {'"', 'a', 0x82, '"'}), ERROR_BAD_BYTECODE},
      {"literal longer than a text", T(longText), ERROR_BAD_BYTECODE},
      {"empty literal operand", X().Raw('M', {}), ERROR_BAD_BYTECODE},
      {"variable operand of 2 bytes", X().Raw('H', {0, 0xE8}), ERROR_BAD_BYTECODE},
      {"int64 operand of 7 bytes", X().Raw('L', {1, 2, 3, 4, 5, 6, 7}), ERROR_BAD_BYTECODE},
      {"double operand of 4 bytes", X().Raw('F', {0, 0, 0, 0}), ERROR_BAD_BYTECODE},
      {"operand length past the end", X().Bytes({'B', 5, 0, 1}), ERROR_BAD_BYTECODE},
      {"header cut short", I(1).Bytes({'B', 1}), ERROR_BAD_BYTECODE},
  };
  // Every case must fail alike through the integer and text entries of kinds 1 to 4, with exactly
  // one report from each integer run.
  for (const Case& c : cases) {
    for (uint8_t kind = 1; kind <= 4; ++kind) {
      ResetErrorReporter();
      g_evaluatorTable[kind].integer(c.program.data(), c.program.size());
      EXPECT_EQ(LastError(), c.error) << c.what << " kind " << int{kind};
      EXPECT_EQ(ErrorReports().size(), 1u) << c.what;
      ResetErrorReporter();
      Text(c.program, kind);
      EXPECT_EQ(LastError(), c.error) << c.what << " text kind " << int{kind};
    }
  }
}

// VALUE_STACK_SIZE pushes of 1 folded by VALUE_STACK_SIZE - 1 additions sum to VALUE_STACK_SIZE.
// TEXT_BUFFER_COUNT - 1 one-byte texts joined give that many 't' bytes. A 4095-byte literal is the
// longest one accepted.
TEST_F(EvaluatorTest, LimitsThatStillFit) {
  ExpressionBuilder pushes;
  for (int k = 0; k < VALUE_STACK_SIZE; ++k) pushes.Int(1);
  for (int k = 1; k < VALUE_STACK_SIZE; ++k) pushes.Op('+');
  EXPECT_EQ(EvalIntExpression(pushes.data(), pushes.size()), VALUE_STACK_SIZE);
  ExpressionBuilder texts;
  for (int k = 0; k < TEXT_BUFFER_COUNT - 1; ++k) texts.Text("t");
  for (int k = 1; k < TEXT_BUFFER_COUNT - 1; ++k) texts.Op('+');
  EXPECT_EQ(Text(texts), std::string(TEXT_BUFFER_COUNT - 1, 't'));
  EXPECT_EQ(Text(T(std::string(4095, 'w'))).size(), 4095u);
  EXPECT_TRUE(ErrorReports().empty());
}

// A second run keeps the buffer pointer already held in slot 1 of g_evaluator.texts instead of
// replacing it. This two-literal join leaves slot 3 unallocated.
TEST_F(EvaluatorTest, TextBuffersAreReused) {
  const auto p = T("a").Then(T("b")).Op('+');
  Text(p);
  char* first = g_evaluator.texts[1];
  Text(p);
  EXPECT_EQ(g_evaluator.texts[1], first);
  EXPECT_EQ(g_evaluator.texts[3], nullptr);
}

}  // namespace
}  // namespace vt
