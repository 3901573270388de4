// Whole programs: a script computes results with loops, nested and
// recursive calls, texts built piece by piece, arrays of several
// dimensions, resizing and every assignment operator; the harness runs it
// from SYSTEM_START to its end and the test reads the variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/variables.h"
#include "shell/wiring/system_variables.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"

namespace vt {
namespace {

using tools::CallValue;
using tools::ExpressionBuilder;
using tools::FlowWriter;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder V(uint16_t n) { return ExpressionBuilder().Var(n); }

// Variables of the program.
constexpr uint16_t GRID = 1000;  // int [4][5]: i x j
constexpr uint16_t GRID_SUM = 1001;
constexpr uint16_t I_ = 1002;
constexpr uint16_t J_ = 1003;
constexpr uint16_t K_ = 1004;
constexpr uint16_t CUBE = 1005;      // int [2][3][4]: 100 i + 10 j + k
constexpr uint16_t OPS = 1006;       // int [9]: one element per integer operator
constexpr uint16_t DOPS = 1007;      // decimal [5]
constexpr uint16_t TEXT = 1008;      // string
constexpr uint16_t LIST = 1009;      // int [3], resized
constexpr uint16_t FIB = 1010;       // int
constexpr uint16_t GREETING = 1011;  // string
constexpr uint16_t TMP = 1012;
constexpr uint16_t NAMES = 1013;  // string [2][2]
constexpr uint16_t RESIZED_SUM = 1014;
constexpr uint16_t DECORATED = 1015;  // string, declared by a subroutine

ExpressionBuilder P(uint16_t sys, int64_t i) { return X().Element(sys, {I(i)}); }

FlowWriter Program() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Element(GRID, {I(4), I(5)}));
  w.DeclareInteger(V(GRID_SUM));
  w.DeclareInteger(V(I_));
  w.DeclareInteger(V(J_));
  w.DeclareInteger(V(K_));
  w.DeclareInteger(X().Element(CUBE, {I(2), I(3), I(4)}));
  w.DeclareInteger(X().Element(OPS, {I(9)}), I(100));
  w.DeclareDecimal(X().Element(DOPS, {I(5)}), X().Double(10.0));
  w.DeclareString(V(TEXT), X().Text("n="));
  w.DeclareInteger(X().Element(LIST, {I(3)}));
  w.DeclareInteger(V(FIB));
  w.DeclareString(V(GREETING));
  w.DeclareInteger(V(TMP));
  w.DeclareString(X().Element(NAMES, {I(2), I(2)}));
  w.DeclareInteger(V(RESIZED_SUM));

  // Two nested loops fill the grid; a third sums it.
  w.Loop(I(4));
  w.Let(V(I_), X().Var(SYS_LOOP_COUNTER).Int(1).Op('-'));
  w.Loop(I(5));
  w.Let(X().Element(GRID, {V(I_), X().Var(SYS_LOOP_COUNTER).Int(1).Op('-')}),
        V(I_).Var(SYS_LOOP_COUNTER).Int(1).Op('-').Op('*'));
  w.EndLoop();
  w.EndLoop();
  w.Loop(I(20));
  w.Let(V(GRID_SUM),
        X().Element(GRID, {X().Var(SYS_LOOP_COUNTER).Int(1).Op('-').Int(5).Op('/'),
                           X().Var(SYS_LOOP_COUNTER).Int(1).Op('-').Int(5).Op('%')}),
        tools::LET_ADD);
  w.EndLoop();

  // Three dimensions, counters kept in variables.
  w.Let(V(I_), I(0));
  w.Loop(I(2));
  w.Let(V(J_), I(0));
  w.Loop(I(3));
  w.Let(V(K_), I(0));
  w.Loop(I(4));
  w.Let(X().Element(CUBE, {V(I_), V(J_), V(K_)}),
        V(I_).Int(100).Op('*').Var(J_).Int(10).Op('*').Op('+').Var(K_).Op('+'));
  w.Let(V(K_), I(1), tools::LET_ADD);
  w.EndLoop();
  w.Let(V(J_), I(1), tools::LET_ADD);
  w.EndLoop();
  w.Let(V(I_), I(1), tools::LET_ADD);
  w.EndLoop();

  // Every operator of the assignment: OPS[k] = 100 op 7.
  for (uint8_t op = 0; op <= 8; ++op) w.Let(X().Element(OPS, {I(op)}), I(7), op);
  // Decimals: DOPS[k] = 10.0 op 2.5 for set, add, subtract, multiply, divide.
  for (uint8_t op = 0; op <= 4; ++op) w.Let(X().Element(DOPS, {I(op)}), X().Double(2.5), op, KIND_DECIMAL);

  // A text built in a loop: "n=" then the counters, separated by commas.
  w.Loop(I(5));
  w.If(X().Var(SYS_LOOP_COUNTER).Int(1).Op('>'));
  w.Let(V(TEXT), X().Text(","), tools::LET_ADD, KIND_TEXT);
  w.EndIf();
  w.Let(V(TEXT), X().Var(SYS_LOOP_COUNTER).Op('s'), tools::LET_ADD, KIND_TEXT);
  w.EndLoop();

  // Resizing keeps the elements: 3 -> 6 (set) -> 8 (add 2) -> 4 (divide by 2).
  w.Let(X().Element(LIST, {I(2)}), I(42));
  w.Resize(LIST, I(6));
  w.Let(X().Element(LIST, {I(5)}), I(7));
  w.Resize(LIST, I(2), tools::LET_ADD);
  w.Let(X().Element(LIST, {I(7)}), I(9));
  w.Let(V(RESIZED_SUM), X().Element(LIST, {I(7)}).Element(LIST, {I(5)}).Op('+'));
  w.Resize(LIST, I(2), tools::LET_DIV);

  // Recursion: fib(12) by the naive recursion.
  w.Gosub("FIB", {CallValue::Int(I(12))});
  w.Let(V(FIB), P(SYS_INT_RETURNS, 1));

  // Nested calls with texts: GREET calls DECORATE, which calls nothing.
  w.Gosub("GREET", {CallValue::Text(X().Text("world")), CallValue::Int(I(3))});
  w.Let(V(GREETING), P(SYS_TEXT_RETURNS, 1), tools::LET_SET, KIND_TEXT);

  // A string array of two dimensions.
  w.Loop(I(2));
  w.Let(V(I_), X().Var(SYS_LOOP_COUNTER).Int(1).Op('-'));
  w.Loop(I(2));
  w.Let(X().Element(NAMES, {V(I_), X().Var(SYS_LOOP_COUNTER).Int(1).Op('-')}),
        X().Text("r").Var(I_).Op('s').Op('+').Text("c").Op('+').Var(SYS_LOOP_COUNTER).Op('s').Op('+'), tools::LET_SET,
        KIND_TEXT);
  w.EndLoop();
  w.EndLoop();
  w.End();

  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2); the first result waits in
  // the caller's frame while the second call runs.
  w.Subroutine("FIB");
  w.If(P(SYS_INT_PARAMS, 1).Int(2).Op('<'));
  w.Let(V(TMP), P(SYS_INT_PARAMS, 1));
  w.Else();
  w.Gosub("FIB", {CallValue::Int(P(SYS_INT_PARAMS, 1).Int(1).Op('-'))});
  // Keep fib(n - 1) as parameter 2 of this level's frame: the next call
  // reads it back from its return.
  w.Gosub("FIB2", {CallValue::Int(P(SYS_INT_PARAMS, 1).Int(2).Op('-')), CallValue::Int(P(SYS_INT_RETURNS, 1))});
  w.Let(V(TMP), P(SYS_INT_RETURNS, 1));
  w.EndIf();
  w.Return({CallValue::Int(V(TMP))});

  // fib(p1) + p2.
  w.Subroutine("FIB2");
  w.Gosub("FIB", {CallValue::Int(P(SYS_INT_PARAMS, 1))});
  w.Return({CallValue::Int(P(SYS_INT_RETURNS, 1).Then(P(SYS_INT_PARAMS, 2)).Op('+'))});

  w.Subroutine("GREET");
  w.Gosub("DECORATE", {CallValue::Text(X().Text("hello ").Then(P(SYS_TEXT_PARAMS, 1)).Op('+')),
                       CallValue::Int(P(SYS_INT_PARAMS, 2))});
  w.Return({CallValue::Text(P(SYS_TEXT_RETURNS, 1))});

  w.Subroutine("DECORATE");
  w.DeclareString(V(DECORATED), P(SYS_TEXT_PARAMS, 1));
  w.Loop(P(SYS_INT_PARAMS, 2));
  w.Let(V(DECORATED), X().Text("!"), tools::LET_ADD, KIND_TEXT);
  w.EndLoop();
  w.Return({CallValue::Text(V(DECORATED))});
  return w;
}

TEST(ScriptPrograms, AComputedProgramLeavesTheExpectedVariables) {
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  test::AddTaskSystemVariables(project);
  const FlowWriter w = Program();
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "loose");
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project, packed), 0);
    h.Run(10);
    ASSERT_TRUE(h.Finished());
    ASSERT_TRUE(h.ErrorCodes().empty()) << h.Errors()[0].message;

    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 5; ++j) EXPECT_EQ(h.Int(GRID, i * 5 + j), i * j) << i << "," << j;
    EXPECT_EQ(h.Int(GRID_SUM), 60);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(h.Int(CUBE, (i * 3 + j) * 4 + k), 100 * i + 10 * j + k);

    const std::vector<int64_t> ops = {7, 107, 93, 700, 14, 2, 100 & 7, 100 | 7, 100 ^ 7};
    for (size_t k = 0; k < ops.size(); ++k) EXPECT_EQ(h.Int(OPS, static_cast<int64_t>(k)), ops[k]) << k;
    const std::vector<double> dops = {2.5, 12.5, 7.5, 25.0, 4.0};
    for (size_t k = 0; k < dops.size(); ++k) EXPECT_EQ(h.Decimal(DOPS, static_cast<int64_t>(k)), dops[k]) << k;

    EXPECT_EQ(h.Text(TEXT), "n=1,2,3,4,5");

    EXPECT_EQ(h.Int(RESIZED_SUM), 16);
    ASSERT_NE(VariableAt(LIST), nullptr);
    EXPECT_EQ(VariableAt(LIST)->elementCount, 4);
    EXPECT_EQ(h.Int(LIST, 2), 42);
    EXPECT_EQ(h.Int(LIST, 3), 0);
    EXPECT_EQ(h.Int(LIST, 5), 0);  // cut away by the last resize
    EXPECT_EQ(h.Int(LIST, 7), 0);

    EXPECT_EQ(h.Int(FIB), 144);
    EXPECT_EQ(h.Text(GREETING), "hello world!!!");
    EXPECT_EQ(h.Text(NAMES, 0), "r0c1");
    EXPECT_EQ(h.Text(NAMES, 3), "r1c2");
    EXPECT_EQ(h.MainTask()->callDepth, 0);
  }
}

}  // namespace
}  // namespace vt
