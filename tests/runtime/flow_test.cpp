// Flow control through whole scripts: each case is a short program written
// with the flow writer, started at SYSTEM_START by the harness and run frame
// by frame. A program records the path it takes in a trace array (the
// values it passes, in order), so each case checks the exact path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/compiled_project.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/script_runtime.h"
#include "shell/wiring/system_variables.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"

namespace vt {
namespace {

using tools::CallValue;
using tools::ExpressionBuilder;
using tools::FlowWriter;

// X() starts an empty expression and I(v) one holding a single integer literal. The builders chain
// in postfix order, operands first and then the operator:
// X().Var(A).Int(10).Op('*').Var(SYS_LOOP_COUNTER).Op('+') computes A * 10 + counter.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

// COUNT is both the number of traced values and the index that the next Trace writes to.
constexpr uint16_t COUNT = 1000;  // entries in the trace
// Begin declares it with 64 as its bound, and Traced never reads more than 64 entries.
constexpr uint16_t TRACE = 1001;  // the trace, 64 integers
// All of these numbers lie below the variableCount of 1100 that ProjectOf sets, so the project's
// table covers them.
constexpr uint16_t A = 1002;      // scratch integers
constexpr uint16_t B = 1003;
constexpr uint16_t S = 1004;  // a text
constexpr uint16_t D = 1005;  // a decimal

// Reads one element at a literal index. The tests use it for the system arrays that carry
// parameters, return values and their given-flags.
ExpressionBuilder At(uint16_t variable, int64_t index) { return X().Element(variable, {I(index)}); }
// Appends the literal b and the '=' operator, so the expression compares a's value with b.
ExpressionBuilder Equals(ExpressionBuilder a, int64_t b) { return a.Int(b).Op('='); }

// Writes the value at TRACE[COUNT] first and only then adds 1 to COUNT, so each entry lands at the
// next free index and nothing is overwritten. A kind other than integer (KIND_DECIMAL in SUB2)
// tells the assignment how to evaluate the value before it is stored in the integer array.
void Trace(FlowWriter& w, const ExpressionBuilder& value, uint8_t kind = KIND_INTEGER) {
  w.Let(X().Element(TRACE, {X().Var(COUNT)}), value, tools::LET_SET, kind);
  w.Let(X().Var(COUNT), I(1), tools::LET_ADD);
}
// Shorthand for tracing a constant. The cases use markers such as 99 after a loop or block to show
// that control got past it.
void Trace(FlowWriter& w, int64_t value) { Trace(w, I(value)); }

// The start of every program: its label and the trace variables.
void Begin(FlowWriter& w) {
  // The harness starts the main task at this label, so every case body follows these declarations
  // and runs with the trace variables and scratch variables already declared.
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Var(COUNT));
  w.DeclareInteger(X().Element(TRACE, {I(64)}));
  w.DeclareInteger(X().Var(A));
  w.DeclareInteger(X().Var(B));
  w.DeclareString(X().Var(S));
  w.DeclareDecimal(X().Var(D));
}

// Puts the writer's script in file 0 under script\main.txt. It adds the task system variables, so
// SYS_LOOP_COUNTER and the parameter and return arrays exist for the programs.
tools::ProjectDescription ProjectOf(const FlowWriter& w) {
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  test::AddTaskSystemVariables(project);
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

// Stops at whichever comes first, the COUNT the program reached or 64. A program that traced too
// often therefore cannot make the reader run past the declared array.
std::vector<int64_t> Traced(const test::ScriptHarness& h) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < h.Int(COUNT) && i < 64; ++i) out.push_back(h.Int(TRACE, i));
  return out;
}

// what names the case in SCOPED_TRACE, body writes the statements that go between Begin and End,
// and path is the complete trace the run must leave.
struct PathCase {
  const char* what;
  std::function<void(FlowWriter&)> body;
  std::vector<int64_t> path;
};

TEST(FlowTest, ProgramsTakeTheExpectedPaths) {
  const std::vector<PathCase> cases = {
      {"loop 3 counts 1, 2, 3",
       [](FlowWriter& w) {
         // The loop counter runs 1, 2, 3 across the three rounds and is read inside the body.
         w.Loop(I(3));
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
       },
       {1, 2, 3}},
      {"loop 0 skips its body",
       [](FlowWriter& w) {
         // With a count of 0 the body never runs; control goes straight past EndLoop to the 99
         // marker.
         w.Loop(I(0));
         Trace(w, 1);
         w.EndLoop();
         Trace(w, 99);
       },
       {99}},
      {"endless loop until a break",
       [](FlowWriter& w) {
         // -1 loops without end, so only the Break at counter 5 stops it; 5 is still traced
         // because the trace comes before the test.
         w.Loop(I(-1));
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 5));
         w.Break();
         w.EndIf();
         w.EndLoop();
         Trace(w, 99);
       },
       {1, 2, 3, 4, 5, 99}},
      {"a negative count other than -1 runs once",
       [](FlowWriter& w) {
         // Any negative count other than -1 gives exactly one round, as the expected path {1}
         // shows.
         w.Loop(I(-7));
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
       },
       {1}},
      {"break 2 leaves two loops",
       [](FlowWriter& w) {
         // A keeps the outer round, so the inner trace is A * 10 + inner: outer 1 gives 11, then
         // 12. Break(2) at inner 2 leaves both loops, so 13 and every 2x value never appear.
         w.Loop(I(3));
         w.Let(X().Var(A), X().Var(SYS_LOOP_COUNTER));
         w.Loop(I(3));
         Trace(w, X().Var(A).Int(10).Op('*').Var(SYS_LOOP_COUNTER).Op('+'));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 2));
         w.Break(2);
         w.EndIf();
         w.EndLoop();
         w.EndLoop();
         Trace(w, 99);
       },
       {11, 12, 99}},
      {"continue 2 goes on with the outer loop",
       [](FlowWriter& w) {
         // Continue(2) at inner 2 skips inner round 3 and the outer Trace(50), and goes on with
         // outer round 2. That gives 11, 12, 21, 22, then 99 once both loops are done; 50 never
         // shows.
         w.Loop(I(2));
         w.Let(X().Var(A), X().Var(SYS_LOOP_COUNTER));
         w.Loop(I(3));
         Trace(w, X().Var(A).Int(10).Op('*').Var(SYS_LOOP_COUNTER).Op('+'));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 2));
         w.Continue(2);
         w.EndIf();
         w.EndLoop();
         Trace(w, 50);
         w.EndLoop();
         Trace(w, 99);
       },
       {11, 12, 21, 22, 99}},
      {"continue goes on with the next round",
       [](FlowWriter& w) {
         // Round 2 skips its Trace through Continue, so only 1 and 3 are recorded.
         w.Loop(I(3));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 2));
         w.Continue();
         w.EndIf();
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
       },
       {1, 3}},
      {"break 0 does nothing",
       [](FlowWriter& w) {
         // A count of 0 leaves no loop, so both rounds still trace their counter.
         w.Loop(I(2));
         w.Break(0);
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
       },
       {1, 2}},
      {"if, else-if and else take one branch each",
       [](FlowWriter& w) {
         // Rounds 1, 2 and 3 each match a different branch, so each value appears once and in
         // round order.
         w.Loop(I(3));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 1));
         Trace(w, 100);
         w.ElseIf(Equals(X().Var(SYS_LOOP_COUNTER), 2));
         Trace(w, 200);
         w.Else();
         Trace(w, 300);
         w.EndIf();
         w.EndLoop();
       },
       {100, 200, 300}},
      {"false conditions without an else skip the block",
       [](FlowWriter& w) {
         // A literal 0 is false. The second block shows that a false else-if with no else also
         // runs nothing.
         w.If(I(0));
         Trace(w, 1);
         w.EndIf();
         w.If(I(0));
         Trace(w, 2);
         w.ElseIf(I(0));
         Trace(w, 3);
         w.EndIf();
         Trace(w, 99);
       },
       {99}},
      {"block repeat tests the condition anew",
       [](FlowWriter& w) {
         // A starts at 0 here, since the first trace is 1. BlockRepeat goes back to the If and
         // tests A < 3 again: 0→1, 1→2, 2→3. Then 3 < 3 fails, the block is skipped and 99
         // follows.
         w.If(X().Var(A).Int(3).Op('<'));
         w.Let(X().Var(A), I(1), tools::LET_ADD);
         Trace(w, X().Var(A));
         w.BlockRepeat();
         w.EndIf();
         Trace(w, 99);
       },
       {1, 2, 3, 99}},
      {"block break out of an if inside a loop keeps the loop",
       [](FlowWriter& w) {
         // In round 2 BlockBreak leaves only the if, so 555 never appears. Round 2 still traces
         // its counter and the loop runs on to 3.
         w.Loop(I(3));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 2));
         w.BlockBreak();
         Trace(w, 555);
         w.EndIf();
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
       },
       {1, 2, 3}},
      {"block break 2 leaves two blocks",
       [](FlowWriter& w) {
         // BlockBreak(2) leaves both nested ifs at once, skipping the traces of 1 and 2.
         w.If(I(1));
         w.If(I(1));
         w.BlockBreak(2);
         Trace(w, 1);
         w.EndIf();
         Trace(w, 2);
         w.EndIf();
         Trace(w, 99);
       },
       {99}},
      {"a loop break inside an if restores the block depth",
       [](FlowWriter& w) {
         // The loop opens inside an if, and the break fires from an inner if at counter 3. The
         // block depth must drop back to the outer if's level, or the EndIf after 77 would not
         // match; the depth checks after the run test this.
         w.If(I(1));
         w.Loop(I(-1));
         w.If(Equals(X().Var(SYS_LOOP_COUNTER), 3));
         w.Break();
         w.EndIf();
         Trace(w, X().Var(SYS_LOOP_COUNTER));
         w.EndLoop();
         Trace(w, 77);
         w.EndIf();
         Trace(w, 99);
       },
       {1, 2, 77, 99}},
      {"a negative wait asks no wait",
       [](FlowWriter& w) {
         // Both waits are negative, so the trace follows in the same pass.
         w.WaitFrames(I(-1));
         w.WaitMs(I(-5));
         Trace(w, 1);
       },
       {1}},
      {"label test with and without the request",
       [](FlowWriter& w) {
         // SUB is the subroutine every case gets appended after End, so the first test writes 1
         // and NOWHERE writes 0. With the last argument false, A still ends at 0 even though SUB
         // exists, replacing the 7 set just before.
         w.LabelExists(X().Text("SUB"), X().Var(A));
         Trace(w, X().Var(A));
         w.LabelExists(X().Text("NOWHERE"), X().Var(A));
         Trace(w, X().Var(A));
         w.Let(X().Var(A), I(7));
         w.LabelExists(X().Text("SUB"), X().Var(A), false);
         Trace(w, X().Var(A));
       },
       {1, 0, 0}},
      {"a jump to a label named at run time",
       [](FlowWriter& w) {
         // The name is built as "TAR" followed by the appended "GET" while the program runs. The
         // jump therefore lands at TARGET and skips Trace(1).
         w.DeclareString(X().Var(S), X().Text("TAR"));
         w.Let(X().Var(S), X().Text("GET"), tools::LET_ADD, KIND_TEXT);
         w.GotoExpression(X().Var(S));
         Trace(w, 1);
         w.Label("TARGET");
         Trace(w, 2);
       },
       {2}},
  };
  // Each case gets a new writer and harness. End closes the case body, so control never falls into
  // the SUB subroutine appended after it; SUB exists only for the label and call tests.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    FlowWriter w;
    Begin(w);
    c.body(w);
    w.End();
    w.Subroutine("SUB");
    w.Return();
    test::ScriptHarness h;
    // Start returns 0 when the project loaded and the main task was placed at its label.
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    // 100 frames is well above what any of these programs needs. A case that never finishes, such
    // as an endless loop that never breaks, fails the Finished check.
    h.Run(100);
    EXPECT_TRUE(h.Finished());
    EXPECT_TRUE(h.ErrorCodes().empty()) << h.Errors()[0].message;
    EXPECT_EQ(Traced(h), c.path);
    // All three depths must be back at 0, so every opened block, loop and call frame was closed
    // along each path, including the early exits.
    EXPECT_EQ(h.MainTask()->blockDepth, 0);
    EXPECT_EQ(h.MainTask()->loopDepth, 0);
    EXPECT_EQ(h.MainTask()->callDepth, 0);
  }
}

TEST(FlowTest, CallsPassAndReturnTypedValues) {
  FlowWriter w;
  Begin(w);
  // Three parameters, the second left out.
  w.Gosub("SUB", {CallValue::Int(I(5)), CallValue::None(), CallValue::Text(X().Text("abc"))});
  // The trace order follows execution: SUB traces its six values during the call, then these main
  // traces follow. SYS_RETURNS_GIVEN holds the count 3 at index 0 and a 1 for each given return
  // value.
  Trace(w, At(SYS_RETURNS_GIVEN, 0));
  Trace(w, At(SYS_RETURNS_GIVEN, 1));
  Trace(w, At(SYS_RETURNS_GIVEN, 2));
  // SUB returns its first integer parameter times 2, so 5 gives 10.
  Trace(w, At(SYS_INT_RETURNS, 1));
  // Decimal return 2 is the 2.25 SUB gives back; it is read into D and checked after the run.
  w.Let(X().Var(D), At(SYS_DECIMAL_RETURNS, 2), tools::LET_SET, KIND_DECIMAL);
  // Text return 3 is "abc" with "!" appended. SUB2 later appends its own parameter to S, which
  // gives "abc!z".
  w.Let(X().Var(S), At(SYS_TEXT_RETURNS, 3), tools::LET_SET, KIND_TEXT);
  // A second call with a shorter text reuses the parameter's text.
  w.Gosub("SUB2", {CallValue::Decimal(X().Double(1.5)), CallValue::Text(X().Text("z"))});
  w.End();

  w.Subroutine("SUB");
  // SYS_PARAMS_GIVEN holds the count at index 0 and a flag for each slot, so the call traces 3, 1,
  // 0, 1. The missing second parameter reads 0, and so does its integer slot.
  Trace(w, At(SYS_PARAMS_GIVEN, 0));
  Trace(w, At(SYS_PARAMS_GIVEN, 1));
  Trace(w, At(SYS_PARAMS_GIVEN, 2));
  Trace(w, At(SYS_PARAMS_GIVEN, 3));
  Trace(w, At(SYS_INT_PARAMS, 1));
  Trace(w, At(SYS_INT_PARAMS, 2));
  w.Return({CallValue::Int(At(SYS_INT_PARAMS, 1).Int(2).Op('*')), CallValue::Decimal(X().Double(2.25)),
            CallValue::Text(At(SYS_TEXT_PARAMS, 3).Text("!").Op('+'))});

  w.Subroutine("SUB2");
  // The decimal parameter 1.5 times 10 is 15, stored with the decimal kind into the integer trace.
  Trace(w, X().Then(At(SYS_DECIMAL_PARAMS, 1)).Int(10).Op('*'), KIND_DECIMAL);
  w.Let(X().Var(S), At(SYS_TEXT_PARAMS, 2), tools::LET_ADD, KIND_TEXT);
  w.Return();

  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.Run(10);
  ASSERT_TRUE(h.Finished());
  ASSERT_TRUE(h.ErrorCodes().empty()) << h.Errors()[0].message;
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{3, 1, 0, 1, 5, 0, 3, 1, 1, 10, 15}));
  EXPECT_EQ(h.Decimal(D), 2.25);
  EXPECT_EQ(h.Text(S), "abc!z");
  // This is the call frame at index 1 that both calls from the main level used. It still holds
  // their parameter texts after the returns.
  const CallFrame* callee = h.MainTask()->callFrames[1];
  ASSERT_NE(callee, nullptr);
  // The second call set two parameters: its text took the slot of the
  // first call's missing one; the third slot keeps the first call's text.
  EXPECT_STREQ(callee->stringParams[2], "z");
  EXPECT_STREQ(callee->stringParams[3], "abc");
}

TEST(FlowTest, RecursionAndJumpsInsideSubroutines) {
  FlowWriter w;
  Begin(w);
  w.Gosub("FACT", {CallValue::Int(I(6))});
  Trace(w, At(SYS_INT_RETURNS, 1));
  // A jump inside a subroutine out of two loops lands at the depths its
  // label records, counted from the subroutine's entry.
  w.If(I(1));
  // ESCAPE is called from inside an open if. After it returns, 99 must still be traced and the
  // EndIf must match, so the jump out of its two loops cannot leave extra depth behind.
  w.Gosub("ESCAPE");
  Trace(w, 99);
  w.EndIf();
  w.End();

  // A return leaves the depths as they are, so the subroutine returns
  // outside its block.
  w.Subroutine("FACT");
  // The base branch sets A to 1. Otherwise FACT calls itself with its parameter minus 1 and
  // multiplies the result by its own parameter, so 6 gives 6·5·4·3·2·1 = 720.
  w.If(X().Then(At(SYS_INT_PARAMS, 1)).Int(1).Op('S'));
  w.Let(X().Var(A), I(1));
  w.Else();
  w.Gosub("FACT", {CallValue::Int(X().Then(At(SYS_INT_PARAMS, 1)).Int(1).Op('-'))});
  // After the inner call returns, SYS_INT_PARAMS reads this level's own parameter again, so each
  // level multiplies by its own n; for n = 2 that is 1 · 2. A is set only after the call, so the
  // deeper levels' writes to A do not matter.
  w.Let(X().Var(A), X().Then(At(SYS_INT_RETURNS, 1)).Then(At(SYS_INT_PARAMS, 1)).Op('*'));
  w.EndIf();
  w.Return({CallValue::Int(X().Var(A))});

  w.Subroutine("ESCAPE");
  w.Loop(I(-1));
  w.Loop(I(-1));
  // Goto leaves two endless loops at once. OUT sits at subroutine depth 0, so the return happens
  // with no loop open.
  w.Goto("OUT");
  w.EndLoop();
  w.EndLoop();
  w.Label("OUT");
  w.Return();

  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.Run(10);
  ASSERT_TRUE(h.Finished());
  ASSERT_TRUE(h.ErrorCodes().empty()) << h.Errors()[0].message;
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{720, 99}));
  EXPECT_EQ(h.MainTask()->blockDepth, 0);
  EXPECT_EQ(h.MainTask()->loopDepth, 0);
}

TEST(FlowTest, WaitsHoldTheTaskForFramesAndMilliseconds) {
  FlowWriter w;
  Begin(w);
  Trace(w, 1);
  // The trace of 1 happens in the first frame. The wait then holds the task through one more full
  // frame before 2 is traced.
  w.WaitFrames(I(2));
  Trace(w, 2);
  // The frames step 16 ms each, so 16 and 32 ms are still short of 40. The task goes on only at 48
  // ms.
  w.WaitMs(I(40));
  Trace(w, 3);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.RunFrame();
  EXPECT_EQ(Traced(h), std::vector<int64_t>{1});
  h.RunFrame();  // the first frame of the wait
  EXPECT_EQ(Traced(h), std::vector<int64_t>{1});
  h.RunFrame();  // the task runs on the second pass after
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{1, 2}));
  h.RunFrame();  // 16 ms
  h.RunFrame();  // 32 ms
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{1, 2}));
  h.RunFrame();  // 48 ms
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{1, 2, 3}));
}

TEST(FlowTest, AGivenFrameCountDecidesTheWaitAlone) {
  // A negative frame count asks no wait, also when milliseconds are given.
  FlowWriter w;
  Begin(w);
  // The wait command is given raw with both arguments: -1 frames as argument 0 and 40 ms as
  // argument 1. A single frame is enough to trace 1, which shows the milliseconds were ignored.
  w.Add(SLOT_WAIT, {tools::Argument(0, I(-1)), tools::Argument(1, I(40))});
  Trace(w, 1);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.RunFrame();
  EXPECT_TRUE(h.ErrorCodes().empty());
  EXPECT_EQ(Traced(h), std::vector<int64_t>{1});
}

TEST(FlowTest, ALoopCountTheDefinitionsLeaveUnevaluatedIsEvaluatedByTheLoop) {
  for (const uint8_t type : {EVAL_UNEVALUATED, EVAL_STRING}) {
    SCOPED_TRACE(static_cast<int>(type));
    FlowWriter w;
    Begin(w);
    w.Loop(I(3));
    Trace(w, X().Var(SYS_LOOP_COUNTER));
    w.EndLoop();
    w.End();
    tools::ProjectDescription project = ProjectOf(w);
    // This changes the evaluation type of the loop's count argument in the project's command
    // definitions. The loop itself must still evaluate I(3) and run three rounds for each type.
    project.commands[SLOT_LOOP].arguments[0].evaluationType = type;
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project), 0);
    h.Run(10);
    EXPECT_TRUE(h.Finished());
    EXPECT_TRUE(h.ErrorCodes().empty());
    EXPECT_EQ(Traced(h), (std::vector<int64_t>{1, 2, 3}));
  }
}

TEST(FlowTest, AJumpIntoAnotherFileLoadsItOnce) {
  FlowWriter main;
  Begin(main);
  // THERE is in file 1. That file calls BACK in file 2, which traces 8 and returns, so the path
  // reads 7, 8, 9 across three files.
  main.Goto("THERE");
  main.End();
  FlowWriter other;
  other.Label("THERE");
  Trace(other, 7);
  other.Gosub("BACK");
  Trace(other, 9);
  other.Goto("END");
  FlowWriter third;
  third.Label("BACK");
  Trace(third, 8);
  third.Return();
  tools::ProjectDescription project = ProjectOf(main);
  tools::AddScript(project, 1, "script\\other.txt", other.script());
  tools::AddScript(project, 2, "script\\third.txt", third.script());
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(project), 0);
  // File 1 is not loaded at start; the jump loads it, and the check after the run shows it is then
  // present.
  EXPECT_EQ(g_loadedScripts[1], nullptr);
  h.Run(10);
  ASSERT_TRUE(h.Finished());
  ASSERT_TRUE(h.ErrorCodes().empty()) << h.Errors()[0].message;
  EXPECT_EQ(Traced(h), (std::vector<int64_t>{7, 8, 9}));
  EXPECT_NE(g_loadedScripts[1], nullptr);
  EXPECT_EQ(h.MainTask()->scriptFile, 0);
}

// --- Errors ------------------------------------------------------------------

struct ErrorCase {
  // code is the single report the run must leave, and message a substring of that report's text.
  const char* what;
  std::function<void(FlowWriter&)> body;
  int32_t code;
  std::string message;  // a part of the report's text
};

TEST(FlowTest, CommandsWithoutTheirFrameReportAndStop) {
  tools::ProjectDescription base = tools::MinimalProject();
  // The three format texts make the report show the words the runtime inserts, such as
  // "elseif/elseif/if". The other codes have no text here, so their cases look for the empty
  // string, which any message contains.
  base.errorTexts = {{101300, "%s/%s/%s"}, {101600, "%s/%s/%d"}, {108180, "label %s"}};
  const std::vector<ErrorCase> cases = {
      {"else-if without a block", [](FlowWriter& w) { w.Add(SLOT_ELSE_IF); }, 101300, "elseif/elseif/if"},
      {"jump to the block end without a block", [](FlowWriter& w) { w.Add(SLOT_JUMP_TO_BLOCK_END); }, 101300,
       "elseif/elseif/if"},
      {"block end without a block", [](FlowWriter& w) { w.Add(SLOT_BLOCK_END); }, 101300, "blockend/blockend/if"},
      {"block break past the open blocks", [](FlowWriter& w) { w.BlockBreak(); }, 101300, "break/break/if"},
      {"block break far past the open blocks",
       [](FlowWriter& w) {
         // Only one block is open, so breaking out of 5 is refused and is not clipped to 1.
         w.If(I(1));
         w.BlockBreak(5);
         w.EndIf();
       },
       101300, "break/break/if"},
      {"block repeat past the open blocks", [](FlowWriter& w) { w.BlockRepeat(3); }, 101300, "repeat/repeat/if"},
      {"loop break without a loop", [](FlowWriter& w) { w.Break(); }, 101300, "loopbreak/loopbreak/loop"},
      {"continue past the open loops",
       [](FlowWriter& w) {
         // One loop is open, so continuing the third one outward is refused.
         w.Loop(I(2));
         w.Continue(3);
         w.EndLoop();
       },
       101300, "continue/continue/loop"},
      {"loop end without a loop", [](FlowWriter& w) { w.Add(SLOT_LOOP_END); }, 108120, ""},
      {"return in the main task without a call", [](FlowWriter& w) { w.Return(); }, 101300, "return/return/gosub"},
      {"jump to a missing label", [](FlowWriter& w) { w.GotoExpression(X().Text("NO").Text("WHERE").Op('+')); }, 108180,
       "label NOWHERE"},
      {"call of a missing label", [](FlowWriter& w) { w.Gosub("NOWHERE"); }, 108180, "label NOWHERE"},
      {"17 parameters in the flag byte",
       [](FlowWriter& w) {
         // The flag byte is overwritten after Add, so the instruction claims 17 parameters while
         // it carries a single value. The run refuses it with 900050.
         const int32_t at = w.Add(44, {tools::Argument(0, X().Text("SUB"), KIND_TEXT), tools::Argument(1, I(1))});
         w.script().At(at).flag = 17;
       },
       900050, ""},
      {"17 return values in the flag byte",
       [](FlowWriter& w) {
         w.Gosub("SUB17");
         w.End();
         w.Subroutine("SUB17");
         const int32_t at = w.Add(SLOT_RETURN, {tools::Argument(0, I(1))});
         // The return is given one value, but the flag byte claims 255.
         w.script().At(at).flag = 255;
       },
       900050, ""},
      {"64 nested blocks",
       [](FlowWriter& w) {
         // Each if has a true condition and empty targets, so all of them stay open. The 64th is
         // refused with "if/if/64".
         for (int k = 0; k < 64; ++k)
           w.Add(SLOT_IF, {tools::Argument(0, I(1)), tools::TargetArgument(1, ""), tools::TargetArgument(2, "")});
       },
       101600, "if/if/64"},
      {"64 nested loops",
       [](FlowWriter& w) {
         for (int k = 0; k < 64; ++k) w.Add(SLOT_LOOP, {tools::Argument(0, I(1)), tools::TargetArgument(1, "")});
       },
       101600, "loop/loop/64"},
      {"64 nested calls",
       [](FlowWriter& w) {
         // DEEP calls itself with no way out, so the call depth grows until the 64th call is
         // refused.
         w.Subroutine("DEEP");
         w.Gosub("DEEP");
       },
       101600, "gosub/gosub/64"},
      {"a label whose depths pass 63",
       [](FlowWriter& w) {
         w.Goto("DEEPLABEL");
         // The label records block depth 200 and loop depth 0. Jumping to it would push blocks far
         // past 63, so the jump itself is refused.
         w.script().Label("DEEPLABEL", 200, 0);
         w.Add(9);
       },
       101600, "if/if/64"},
      {"a label inside a subroutine whose depths pass 63 from the caller's",
       [](FlowWriter& w) {
         // Ten loops are open when SUBDEEP is called. INSIDE records loop depth 60 counted from
         // the subroutine's entry, so the jump would need 10 + 60 = 70 loops, past 63.
         for (int k = 0; k < 10; ++k) w.Loop(I(1));
         w.Gosub("SUBDEEP");
         for (int k = 0; k < 10; ++k) w.EndLoop();
         w.End();
         w.Subroutine("SUBDEEP");
         w.Goto("INSIDE");
         w.script().Label("INSIDE", 0, 60);
         w.Add(9);
       },
       101600, "loop/loop/64"},
  };
  // Each case runs its own program with the base error texts. The SUB subroutine is appended after
  // End, so the call cases can reach it.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    FlowWriter w;
    Begin(w);
    c.body(w);
    w.End();
    w.Subroutine("SUB");
    w.Return();
    tools::ProjectDescription project = base;
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project), 0);
    h.Run(10);
    // Every case stops with a quit request rather than reaching the end, and leaves exactly one
    // report.
    EXPECT_FALSE(h.Finished());
    EXPECT_TRUE(h.QuitRequested());
    ASSERT_EQ(h.ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_NE(h.Errors()[0].message.find(c.message), std::string::npos) << h.Errors()[0].message;
    EXPECT_EQ(h.Errors()[0].file, c.code == 100010 ? "" : "script\\main.txt");
    const TaskContext* t = h.MainTask();
    // Even after a refused push or a bad count, each depth stays between 0 and 63, so the task's
    // frame arrays are never indexed out of range.
    EXPECT_GE(t->blockDepth, 0);
    EXPECT_LE(t->blockDepth, 63);
    EXPECT_GE(t->loopDepth, 0);
    EXPECT_LE(t->loopDepth, 63);
    EXPECT_GE(t->callDepth, 0);
    EXPECT_LE(t->callDepth, 63);
  }
}

// The start label is at instruction 0, so the k-th if is instruction k. After one frame the depth
// is 63 and frames 0 to 62 hold the instruction that opened them. The refused 64th leaves frame 63
// at start 0.
TEST(FlowTest, TheSixtyFourthBlockLeavesTheFramesBelowIntact) {
  FlowWriter w;
  w.Label("SYSTEM_START");
  for (int k = 0; k < 64; ++k)
    w.Add(SLOT_IF, {tools::Argument(0, I(1)), tools::TargetArgument(1, ""), tools::TargetArgument(2, "")});
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.RunFrame();
  const TaskContext* t = h.MainTask();
  EXPECT_EQ(t->blockDepth, 63);
  for (int k = 0; k < 63; ++k) EXPECT_EQ(t->blockFrames[k]->start, k) << k;
  EXPECT_EQ(t->blockFrames[63]->start, 0);
}

TEST(FlowTest, AJumpIntoAFileThatCannotLoadLeavesTheTaskWhereItWas) {
  FlowWriter w;
  Begin(w);
  // The size before the Goto is added is the Goto's own index.
  const int32_t jump = w.script().size();
  w.Goto("ELSEWHERE");
  w.End();
  tools::ProjectDescription project = ProjectOf(w);
  // File 1 is listed without contents, and ELSEWHERE points at its instruction 0, so the jump
  // fails while loading with 104060. The task stays in file 0, just past the Goto, with file 0's
  // step table.
  project.scripts.push_back({1, "script\\gone.txt", 0});
  project.labels.push_back({"ELSEWHERE", 0, 1, 0, 0, std::nullopt});
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(project), 0);
  h.Run(10);
  EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{104060});
  const TaskContext* t = h.MainTask();
  EXPECT_EQ(t->scriptFile, 0);
  EXPECT_EQ(t->nextInstruction, jump + 1);
  EXPECT_EQ(t->stepTable, g_loadedScripts[0]->stepTable);
}

TEST(FlowTest, AReturnWithoutACallEndsATaskOtherThanTheMain) {
  FlowWriter w;
  Begin(w);
  w.End();
  w.Label("WORKER");
  Trace(w, 5);
  w.Return();
  Trace(w, 6);
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  // This creates a second task under the task root and places it at WORKER with the depths the
  // label records, before any frame runs.
  ObjectNode* node = CreateNode(g_taskRoot, "worker", 50, 0);
  TaskContext* worker = AttachTaskContext(node);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(EnterLabel(worker, FindLabel("WORKER", 6), LabelDepths::FROM_LABEL, 0, 0), 0);
  h.Run(10);
  // The worker traces 5, then its return with no call ends the task: 6 never appears and nothing
  // is reported. In the main task the same return is an error case.
  EXPECT_TRUE(h.ErrorCodes().empty()) << h.ErrorCodes()[0];
  EXPECT_EQ(Traced(h), std::vector<int64_t>{5});
  // The scheduler freed the ended task after its frame.
  EXPECT_EQ(FindNodeByPath(g_taskRoot, "worker", 0), nullptr);
}

TEST(FlowTest, TheMainTaskStartsAtItsLabel) {
  FlowWriter w;
  // Two instructions come before the label, which sits at instruction 2 and records block depth 2
  // and loop depth 3. The start must honour all three for both the loose and the packed load.
  w.Add(9);
  w.Add(9);
  w.script().Label("SYSTEM_START", 2, 3);
  w.Add(9);
  tools::ProjectDescription project = tools::MinimalProject();
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  tools::ProjectDescription packed = project;
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "packed" : "loose");
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project, pack), 0);
    const TaskContext* t = h.MainTask();
    EXPECT_EQ(t->nextInstruction, 2);
    EXPECT_EQ(t->blockDepth, 2);
    EXPECT_EQ(t->loopDepth, 3);
    EXPECT_EQ(t->isMainTask, 1);
    // Frames 0 up to each recorded depth must exist, so the depths are usable from the very first
    // instruction.
    for (int k = 0; k <= 2; ++k) EXPECT_NE(t->blockFrames[k], nullptr);
    for (int k = 0; k <= 3; ++k) EXPECT_NE(t->loopFrames[k], nullptr);
    EXPECT_EQ(t->stepTable, g_loadedScripts[0]->stepTable);
  }
}

TEST(FlowTest, TheStartFailsWhenItsFileOrLabelIsUnusable) {
  struct Case {
    const char* what;
    std::function<void(tools::ProjectDescription&)> damage;
    int32_t code;
  };
  // Each damage breaks one thing that Start checks. Erasing file 0 gives 104060, a label at
  // instruction 5 past the file's end gives 900050, and loop depth 64 gives 101600.
  const std::vector<Case> cases = {
      {"start file missing", [](tools::ProjectDescription& p) { p.scriptFiles.erase(0); }, 104060},
      {"start label past its file", [](tools::ProjectDescription& p) { p.labels[0].instruction = 5; }, 900050},
      {"start label depths past 63", [](tools::ProjectDescription& p) { p.labels[0].loopDepth = 64; }, 101600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::ProjectDescription project = tools::MinimalProject();
    c.damage(project);
    test::ScriptHarness h;
    // Start itself fails with a nonzero result, and the report and the quit request are already
    // there before any frame runs.
    EXPECT_NE(h.Start(project), 0);
    EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_TRUE(h.QuitRequested());
  }
}

}  // namespace
}  // namespace vt
