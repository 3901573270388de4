// The mathematics commands through scripts: one table of operations with
// their operand kinds and destination types, the generator's draws pinned
// bit for bit, and the geometry formula.
#include "script/commands/math_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "script/random.h"
#include "script/variables.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/task_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::MathOperand;
using tools::MathOperation;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

// Row k of the table writes element k of INTS or DECIMALS, as its intoInteger flag chooses. Both
// arrays are declared with 64 elements, so element 63 stays free for the instruction that names no
// operation.
constexpr uint16_t INTS = 1000;      // integer results by row
constexpr uint16_t DECIMALS = 1001;  // decimal results by row
constexpr uint16_t COUNT = 1002;
constexpr uint16_t DRAWS = 1003;  // 16 integers
constexpr uint16_t HISTOGRAM = 1004;
constexpr uint16_t R = 1005;
// Both result arrays are declared with -99 as their start value, so a row whose instruction writes
// nothing still reads -99 afterwards.
constexpr int64_t SENTINEL = -99;

// An operand pairs an expression with a kind, and the kind tells the command how to compute it.
// The rows show that the kind decides, not the literal: Half with an integer kind gives 0 for tan.
MathOperand Int(int64_t v) { return {ExpressionBuilder().Int64(v), KIND_INTEGER}; }
MathOperand Dec(double v) { return {ExpressionBuilder().Double(v), KIND_DECIMAL}; }
// 1 / 2 written as an integer expression: 0 in integers, 0.5 in decimals.
MathOperand Half(uint8_t kind) { return {ExpressionBuilder().Int(1).Int(2).Op('/'), kind}; }

// Wraps the written script as script file 0 of a minimal project. Its 1100 variables cover the
// numbers 1000 to 1011 used here.
tools::ProjectDescription ProjectOf(const FlowWriter& w) {
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

constexpr double PI = 3.14159265358979323846;
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Absent operands or text leave that argument out of the instruction. The text is used only by the
// CRC rows.
struct MathRow {
  const char* what;
  MathOperation op;
  std::optional<MathOperand> a;
  std::optional<MathOperand> b;
  std::optional<std::string> text;
  bool intoInteger;
  double expected;                       // integer rows compare as int64 (NaN: the decimal is NaN)
  std::vector<MathOperation> also = {};  // further operations in the same instruction
};

TEST(MathTest, OperationsByKindAndDestination) {
  // Rows whose result cannot be held in an integer, such as sqrt -1 (NaN) or exp 1000 (infinity),
  // expect INT64_MIN when stored into an integer. -2^63 is exact as a double, so the cast back in
  // the check gives INT64_MIN again.
  const int64_t MIN = INT64_MIN;
  const std::vector<MathRow> rows = {
      {"sin 0 into an integer", MathOperation::SIN, Int(0), {}, {}, true, 0},
      {"sin computes an integer operand in decimals",
       MathOperation::SIN,
       Half(KIND_INTEGER),
       {},
       {},
       false,
       std::sin(0.5)},
      {"cos 0", MathOperation::COS, Int(0), {}, {}, false, 1},
      {"cos computes an integer operand in decimals",
       MathOperation::COS,
       Half(KIND_INTEGER),
       {},
       {},
       false,
       std::cos(0.5)},
      {"tan of an integer kind computes in integers", MathOperation::TAN, Half(KIND_INTEGER), {}, {}, false, 0},
      {"tan of a decimal kind", MathOperation::TAN, Half(KIND_DECIMAL), {}, {}, false, std::tan(0.5)},
      {"asin 1", MathOperation::ASIN, Dec(1), {}, {}, false, PI / 2},
      {"acos 1", MathOperation::ACOS, Dec(1), {}, {}, false, 0},
      {"sinh 1", MathOperation::SINH, Dec(1), {}, {}, false, std::sinh(1.0)},
      {"cosh 0", MathOperation::COSH, Int(0), {}, {}, false, 1},
      {"tanh 1", MathOperation::TANH, Dec(1), {}, {}, false, std::tanh(1.0)},
      {"atan 1", MathOperation::ATAN, Dec(1), {}, {}, false, PI / 4},
      {"atan2 takes the first operand as y", MathOperation::ATAN2, Dec(1), Dec(-1), {}, false, 3 * PI / 4},
      {"sqrt 2 into an integer", MathOperation::SQRT, Int(2), {}, {}, true, 1},
      {"sqrt 2", MathOperation::SQRT, Int(2), {}, {}, false, std::sqrt(2.0)},
      {"sqrt -1", MathOperation::SQRT, Int(-1), {}, {}, false, NOT_A_NUMBER},
      {"sqrt -1 into an integer", MathOperation::SQRT, Int(-1), {}, {}, true, static_cast<double>(MIN)},
      {"exp 1000 into an integer", MathOperation::EXP, Int(1000), {}, {}, true, static_cast<double>(MIN)},
      {"exp 1000", MathOperation::EXP, Int(1000), {}, {}, false, INF},
      {"log 0", MathOperation::LOG, Int(0), {}, {}, false, -INF},
      {"log10 1000", MathOperation::LOG10, Int(1000), {}, {}, false, 3},
      {"pow 2 10 into an integer", MathOperation::POW, Int(2), Int(10), {}, true, 1024},
      {"abs of an integer kind", MathOperation::ABS, Int(-5), {}, {}, true, 5},
      {"abs of a text kind computes in integers", MathOperation::ABS, MathOperand{I(-7), KIND_TEXT}, {}, {}, true, 7},
      {"abs of a decimal kind", MathOperation::ABS, Dec(-2.5), {}, {}, false, 2.5},
      {"abs of a decimal kind into an integer", MathOperation::ABS, Dec(-2.5), {}, {}, true, 2},
      {"abs of a decimal text kind", MathOperation::ABS, MathOperand{X().Double(-1.25), 4}, {}, {}, false, 1.25},
      {"abs of another kind writes nothing", MathOperation::ABS, MathOperand{I(-3), 6}, {}, {}, true, SENTINEL},
      {"crc of the empty text", MathOperation::CRC32, {}, {}, std::string(), true, 0},
      {"crc of the check text, unsigned",
       MathOperation::CRC32,
       {},
       {},
       std::string("123456789"),
       true,
       static_cast<double>(0xCBF43926u)},
      {"random between 5 and 5", MathOperation::RANDOM, Int(5), Int(5), {}, true, 5},
      {"sin comes before every other operation",
       MathOperation::SQRT,
       Dec(1),
       {},
       {},
       false,
       std::sin(1.0),
       {MathOperation::COS, MathOperation::SIN, MathOperation::CRC32}},
      {"tanh comes before atan", MathOperation::ATAN, Dec(1), {}, {}, false, std::tanh(1.0), {MathOperation::TANH}},
      {"tan comes before asin", MathOperation::ASIN, Dec(1), {}, {}, false, std::tan(1.0), {MathOperation::TAN}},
  };
  // The script declares both arrays, then writes one MATH instruction per row, then one
  // instruction with a destination and operand but no operation.
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Element(INTS, {I(64)}), I(SENTINEL));
  w.DeclareDecimal(X().Element(DECIMALS, {I(64)}), I(SENTINEL));
  for (size_t k = 0; k < rows.size(); ++k) {
    const MathRow& r = rows[k];
    // The destination is element k of the array the row chooses, so each row's result sits at its
    // own index.
    const ExpressionBuilder destination = X().Element(r.intoInteger ? INTS : DECIMALS, {I(static_cast<int64_t>(k))});
    std::optional<ExpressionBuilder> text;
    if (r.text) text = X().Text(*r.text);
    tools::WriteMath(w, r.op, destination, r.a, r.b, text);
    // Each further operation is appended to the row's instruction as an argument numbered by its
    // operation code with value 1. The expected value then shows which operation the command runs
    // first: SQRT plus COS, SIN and CRC32 on operand 1 gives sin 1.
    for (MathOperation also : r.also)
      w.script().At(w.script().size() - 1).arguments.push_back(tools::Argument(static_cast<uint8_t>(also), I(1)));
  }
  // Without an operation nothing is written.
  w.Add(SLOT_MATH, {tools::Argument(MATH_DESTINATION, X().Element(INTS, {I(63)})), tools::Argument(MATH_FIRST, I(4))});
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // The whole script must end within this run, and no error code may be reported, not even for
  // sqrt -1, exp 1000 or log 0.
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  for (size_t k = 0; k < rows.size(); ++k) {
    const MathRow& r = rows[k];
    SCOPED_TRACE(r.what);
    // Integer rows compare after casting the double expectation to int64. NaN rows test with isnan
    // because NaN never compares equal. All other rows use EXPECT_DOUBLE_EQ, which allows 4 units
    // in the last place.
    if (r.intoInteger) {
      EXPECT_EQ(h.Int(INTS, static_cast<int64_t>(k)), static_cast<int64_t>(r.expected));
    } else if (std::isnan(r.expected)) {
      EXPECT_TRUE(std::isnan(h.Decimal(DECIMALS, static_cast<int64_t>(k))));
    } else {
      EXPECT_DOUBLE_EQ(h.Decimal(DECIMALS, static_cast<int64_t>(k)), r.expected);
    }
  }
  EXPECT_EQ(h.Int(INTS, 63), SENTINEL);
}

// After the generator is seeded with 5489: ten draws between 1 and 6, a
// thousand between 10 and 1, and one over the whole int64 range.
TEST(MathTest, RandomNumbersAreBitExact) {
  // The script fills DRAWS 0..9 through the COUNT index, counts 1000 draws into HISTOGRAM by
  // value, then makes two full-range draws into elements 10 and 11.
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Var(COUNT));
  w.DeclareInteger(X().Var(R));
  w.DeclareInteger(X().Element(DRAWS, {I(16)}));
  w.DeclareInteger(X().Element(HISTOGRAM, {I(12)}));
  w.Loop(I(10));
  tools::WriteMath(w, MathOperation::RANDOM, X().Element(DRAWS, {X().Var(COUNT)}), Int(1), Int(6));
  w.Let(X().Var(COUNT), I(1), tools::LET_ADD);
  w.EndLoop();
  w.Loop(I(1000));
  // The bounds are given high first. The histogram check below expects every value from 1 to 10 to
  // appear, so reversed bounds still cover the whole range.
  tools::WriteMath(w, MathOperation::RANDOM, X().Var(R), Int(10), Int(1));
  w.Let(X().Element(HISTOGRAM, {X().Var(R)}), I(1), tools::LET_ADD);
  w.EndLoop();
  tools::WriteMath(w, MathOperation::RANDOM, X().Element(DRAWS, {I(10)}), Int(INT64_MIN), Int(INT64_MAX));
  tools::WriteMath(w, MathOperation::RANDOM, X().Element(DRAWS, {I(11)}), Int(INT64_MAX), Int(INT64_MIN));
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // Seeded after Start and before Run, so the script's first draw is the first value after the
  // seed.
  SeedRandom(5489u);
  h.Run(5);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  std::vector<int64_t> draws;
  for (int k = 0; k < 10; ++k) draws.push_back(h.Int(DRAWS, k));
  // These are the ten draws between 1 and 6 that this seed yields.
  EXPECT_EQ(draws, (std::vector<int64_t>{3, 1, 3, 6, 5, 2, 6, 6, 1, 2}));
  int64_t total = 0;
  for (int v = 1; v <= 10; ++v) {
    EXPECT_GT(h.Int(HISTOGRAM, v), 0) << v;
    total += h.Int(HISTOGRAM, v);
  }
  EXPECT_EQ(total, 1000);
  // The draws that followed, known from the generator itself.
  SeedRandom(5489u);
  // The 1010 draws the script made come first. The test expects each draw to consume one generator
  // value, so the next two values are those of the full-range draws.
  for (int k = 0; k < 1010; ++k) NextRandom();
  const uint64_t r1 = NextRandom();
  const uint64_t r2 = NextRandom();
  // A full-range draw is expected to be INT64_MIN plus the raw value, wrapping in unsigned
  // arithmetic, whichever order the bounds come in. For example, raw 0 gives INT64_MIN and raw
  // 2^64-1 gives INT64_MAX.
  EXPECT_EQ(h.Int(DRAWS, 10), static_cast<int64_t>(static_cast<uint64_t>(INT64_MIN) + r1));
  EXPECT_EQ(h.Int(DRAWS, 11), static_cast<int64_t>(static_cast<uint64_t>(INT64_MIN) + r2));
}

// ---- Geometry ------------------------------------------------------------------

// The formula, written out once more: I the integer elements 0..7, D the
// decimal elements 0..30.
GeometryResult Expected(const int64_t* I, const double* D) {
  // D[20] and D[21] are percentages, applied as fractions a and b.
  const double a = D[20] / 100;
  const double b = D[21] / 100;
  // A non-zero I[7] selects fixed placement, with no scale applied. Example: D13=100, D16=50,
  // D18=40 give x = 100 - 40*50/100 = 80 and w = 50.
  if (I[7] != 0) return {D[13] - D[18] * D[16] / 100, D[14] - D[19] * D[17] / 100, D[16], D[17]};
  const double P = D[5] + D[30];
  // The scales are powers of two with the exponent in hundredths, so each 100 added to P+D27
  // doubles S1 and S2.
  const double S1 = std::pow(2.0, (P + D[27] - D[8]) / 100);
  const double S2 = std::pow(2.0, (P + D[27] - D[15]) / 100);
  double S = S2;
  // With every D at zero, a = b = 0 and S1 = 1, so X = 640*0.5 = 320 and Y = -480*0.5 = -240 for
  // the second row.
  double X = I[5] * 0.5 + D[11] * a + S1 * (D[6] - D[9] - a * (D[3] + D[28]));
  double Y = I[6] * 0.5 + D[12] * b + S1 * (D[7] - D[10] - b * (D[4] + D[29]));
  // When I[1] differs from I[2], D9 and D10 are added back, which cancels their subtraction in the
  // S1 term, and a second-level term follows. I[4] chooses S2, or a third scale built from D[24]
  // that also becomes S for the final terms and the width and height.
  if (I[1] != I[2]) {
    X += S1 * D[9];
    Y += S1 * D[10];
    if (I[4] == 0) {
      X += S2 * (D[13] * a - D[18]);
      Y += S2 * (D[14] * b - D[19]);
    } else {
      S = std::pow(2.0, (P + D[27] - D[24]) / 100);
      X += S * ((D[13] + D[22]) * a - D[18] - D[25]);
      Y += S * ((D[14] + D[23]) * b - D[19] - D[26]);
    }
  }
  X += S * D[18] * (100 - D[16]) / 100;
  Y += S * D[19] * (100 - D[17]) / 100;
  return {X, Y, S * D[16], S * D[17]};
}

// The first variable holds integer inputs 0..7. The second holds decimal inputs 0..30 and receives
// x, y, w and h in elements 31..34, so a size of 35 exactly fits all four.
constexpr uint16_t GEOMETRY_INTS = 1010;
constexpr uint16_t GEOMETRY_DECIMALS = 1011;

struct GeometryRow {
  const char* what;
  std::vector<int64_t> ints;  // elements 0..7
  std::vector<double> decimals;
  int8_t resultType = VARIABLE_DECIMAL;  // of the second variable
  int64_t resultSize = 35;
};

// The second variable as the script declares it, the inputs written in
// after the declarations, one frame for the command.
void RunGeometry(const GeometryRow& row, test::ScriptHarness& h) {
  // RunFrame stops at the one-frame wait after the declarations. The inputs are written in there,
  // so the declarations cannot reset them, and Run then executes the command.
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Element(GEOMETRY_INTS, {I(8)}));
  const ExpressionBuilder second = X().Element(GEOMETRY_DECIMALS, {I(row.resultSize)});
  if (row.resultType == VARIABLE_DECIMAL) w.DeclareDecimal(second);
  if (row.resultType == VARIABLE_INTEGER) w.DeclareInteger(second);
  if (row.resultType == VARIABLE_STRING) w.DeclareString(second);
  w.WaitFrames(I(1));
  tools::WriteComputeGeometry(w, GEOMETRY_INTS, GEOMETRY_DECIMALS);
  w.End();
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.RunFrame();
  for (size_t k = 0; k < row.ints.size(); ++k) WriteElementInt(GEOMETRY_INTS, static_cast<int64_t>(k), row.ints[k]);
  // A string second variable cannot take decimal inputs, so it gets none.
  for (size_t k = 0; k < row.decimals.size(); ++k)
    if (row.resultType != VARIABLE_STRING)
      WriteElementDouble(GEOMETRY_DECIMALS, static_cast<int64_t>(k), row.decimals[k]);
  h.Run(5);
}

// Gives 31 zeros with only the listed elements set. Elements 0..2 are never read by the formula.
std::vector<double> Decimals(std::initializer_list<std::pair<int, double>> set) {
  std::vector<double> d(31, 0.0);
  for (const auto& [k, v] : set) d[static_cast<size_t>(k)] = v;
  return d;
}

// Every input of the formula non-zero.
std::vector<double> AllTerms() {
  std::vector<double> d(31, 0.0);
  // Gives values such as -15.75 for k=3 and -14.125 for k=4. 12k+(k%3) never reaches 162, so no
  // element is zero.
  for (int k = 3; k <= 30; ++k) d[static_cast<size_t>(k)] = 1.5 * k - 20.25 + (k % 3) * 0.125;
  return d;
}

TEST(MathTest, GeometryFollowsTheFormula) {
  const std::vector<GeometryRow> rows = {
      {"fixed placement", {0, 0, 0, 0, 0, 0, 0, 1}, Decimals({{13, 100}, {16, 50}, {18, 40}})},
      {"all decimal inputs 0", {0, 0, 0, 0, 0, 640, -480, 0}, Decimals({})},
      {"every term, without the second scale", {0, 1, 2, 9, 0, 641, 479, 0}, AllTerms()},
      {"every term, with the second scale", {0, 1, 2, 9, 1, 641, 479, 0}, AllTerms()},
      {"into an integer variable", {0, 1, 2, 9, 1, 641, 479, 0}, AllTerms(), VARIABLE_INTEGER},
      {"a second variable too short for two results",
       {0, 0, 0, 0, 0, 0, 0, 1},
       Decimals({{16, 50}, {17, 30}}),
       VARIABLE_DECIMAL,
       33},
  };
  for (const GeometryRow& row : rows) {
    SCOPED_TRACE(row.what);
    test::ScriptHarness h;
    RunGeometry(row, h);
    ASSERT_TRUE(h.Finished());
    EXPECT_TRUE(h.ErrorCodes().empty());
    // What the command read: integer elements converted, missing ones 0.
    int64_t ints[8] = {};
    double d[31] = {};
    for (int k = 0; k < 8; ++k) ints[k] = row.ints[static_cast<size_t>(k)];
    for (int k = 3; k <= 30; ++k) {
      const double v = row.decimals[static_cast<size_t>(k)];
      d[k] = row.resultType == VARIABLE_INTEGER ? std::trunc(v) : k < row.resultSize ? v : 0.0;
    }
    const GeometryResult e = Expected(ints, d);
    const double results[] = {e.x, e.y, e.w, e.h};
    for (int k = 0; k < 4; ++k) {
      const int element = 31 + k;
      // Results that would land at or past the declared size, such as 33 and 34 for the size-33
      // row, are expected to leave those elements reading 0.
      if (element >= row.resultSize) {
        EXPECT_EQ(h.Decimal(GEOMETRY_DECIMALS, element), 0.0);
      } else if (row.resultType == VARIABLE_INTEGER) {
        // Integer results are compared after a cast, which truncates toward zero.
        EXPECT_EQ(h.Int(GEOMETRY_DECIMALS, element), static_cast<int64_t>(results[k])) << element;
      } else {
        EXPECT_DOUBLE_EQ(h.Decimal(GEOMETRY_DECIMALS, element), results[k]) << element;
      }
    }
  }
}

TEST(MathTest, GeometryOfThePlainCasesInNumbers) {
  test::ScriptHarness fixed;
  RunGeometry({"", {0, 0, 0, 0, 0, 0, 0, 1}, Decimals({{13, 100}, {16, 50}, {18, 40}})}, fixed);
  EXPECT_EQ(fixed.Decimal(GEOMETRY_DECIMALS, 31), 80.0);
  EXPECT_EQ(fixed.Decimal(GEOMETRY_DECIMALS, 33), 50.0);
  test::ScriptHarness zero;
  RunGeometry({"", {0, 0, 0, 0, 0, 640, -480, 0}, Decimals({})}, zero);
  // All decimal inputs are zero, so only the halves of I[5] and I[6] remain, and the width and
  // height stay 0.
  EXPECT_EQ(zero.Decimal(GEOMETRY_DECIMALS, 31), 320.0);
  EXPECT_EQ(zero.Decimal(GEOMETRY_DECIMALS, 32), -240.0);
  EXPECT_EQ(zero.Decimal(GEOMETRY_DECIMALS, 33), 0.0);
  EXPECT_EQ(zero.Decimal(GEOMETRY_DECIMALS, 34), 0.0);
}

TEST(MathTest, GeometryIntoATextVariableReportsATypeError) {
  test::ScriptHarness h;
  // A text second variable is expected to make the command report exactly one element type error.
  RunGeometry({"", {0, 0, 0, 0, 0, 0, 0, 1}, {}, VARIABLE_STRING}, h);
  EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{ERROR_ELEMENT_TYPE});
}

}  // namespace
}  // namespace vt
