// Task commands and the task-context text: the text's round trip and its
// refusals, and scripts with several tasks that start, reorder, restart,
// end and ask about each other.
#include "script/commands/task_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/emote_bridge.h"
#include "script/compiled_project.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/script_runtime.h"
#include "script/task_text.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/task_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::TaskQuery;
using tools::TaskStartCall;

// Short builders: an empty expression, an integer literal and a text literal.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const char* text) { return ExpressionBuilder().Text(text); }

// Script variables that every program declares through Begin. The task queries and commands below
// write their answers into these.
constexpr uint16_t A = 1000;  // integers
constexpr uint16_t B = 1001;
constexpr uint16_t C = 1002;
constexpr uint16_t S = 1003;  // texts
constexpr uint16_t S2 = 1004;
constexpr uint16_t D = 1005;     // a decimal
constexpr uint16_t INTS = 1006;  // 16 integers

// File 0 and file 1 of every project ProjectOf builds. Their lengths, 15 and 14 bytes, enter the
// expected text sizes.
constexpr const char* MAIN_FILE = "script\\main.txt";
constexpr const char* SUB_FILE = "script\\Sub.txt";

// Declares the shared variables at SYSTEM_START. Callers then append the main program and its End
// before ProjectOf adds the parking labels after it.
void Begin(FlowWriter& w) {
  w.Label("SYSTEM_START");
  for (uint16_t v : {A, B, C}) w.DeclareInteger(X().Var(v));
  w.DeclareString(X().Var(S));
  w.DeclareString(X().Var(S2));
  w.DeclareDecimal(X().Var(D));
  w.DeclareInteger(X().Element(INTS, {I(16)}));
}

// The labels every project has besides its main program: IDLE waits for
// ever at the top level; DEEP opens a loop, two blocks and a call and waits
// inside the call.
void AddParkingLabels(FlowWriter& w) {
  // IDLE waits 1000 frames and jumps back, so a task started here stays at the top level with no
  // blocks, calls or loops.
  w.Label("IDLE");
  w.WaitFrames(I(1000));
  w.Goto("IDLE");
  w.Label("DEEP");
  // A loop of count -1, two Ifs and a Gosub leave a task waiting in PARK with the depths the
  // queries expect: 2 blocks, 1 call and 1 loop.
  w.Loop(I(-1));
  w.If(I(1));
  w.If(I(1));
  w.Gosub("PARK");
  w.EndIf();
  w.EndIf();
  w.EndLoop();
  w.Subroutine("PARK");
  w.WaitFrames(I(1000));
  w.Goto("PARK");
}

// File 1: a label at its first instruction.
FlowWriter SubFile() {
  // SUB_START sets C to 7 the first time it runs, so a C still at 0 shows that a task placed here
  // never ran.
  FlowWriter w;
  w.Label("SUB_START");
  w.Let(X().Var(C), I(7));
  w.WaitFrames(I(1000));
  w.Goto("SUB_START");
  return w;
}

// Appends the parking labels to w itself, so a later w.script() includes IDLE, DEEP and PARK. File
// 1's value 77 is what the file-value query reads for file number 2.
tools::ProjectDescription ProjectOf(FlowWriter& w) {
  AddParkingLabels(w);
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, MAIN_FILE, w.script());
  tools::AddScript(project, 1, SUB_FILE, SubFile().script());
  project.scripts[1].value = 77;
  return project;
}

// Both helpers return null when there is no task root or no node at the path. The ending tests
// rely on this to see that a task is gone.
ObjectNode* TaskNode(const char* path) { return g_taskRoot != nullptr ? FindNodeByPath(g_taskRoot, path, 0) : nullptr; }
TaskContext* Task(const char* path) {
  ObjectNode* node = TaskNode(path);
  return node != nullptr ? static_cast<TaskContext*>(node->payload) : nullptr;
}

// Sets only the name and the label; every other start argument keeps its TaskStartCall default.
TaskStartCall StartAt(const char* name, const char* label) {
  TaskStartCall call;
  call.name = T(name);
  call.label = T(label);
  return call;
}

// ---- The text ------------------------------------------------------------------

template <class Frame>
Frame* FrameAt(Frame** frames, int k) {
  // Allocates a zeroed frame the first time slot k is used and keeps it in the array, so later
  // fills reuse it.
  if (frames[k] == nullptr) frames[k] = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
  return frames[k];
}

// Gives a task b blocks, k calls and l loops with varied values (negative
// counters among them) in script file 1.
void FillFrames(TaskContext* ctx, int b, int k, int l) {
  // Switches the task to file 1 first, so the serialized text ends with SUB_FILE's name.
  ASSERT_EQ(ChangeScriptFile(ctx, 1), 0);
  // Fills frames 0 through b inclusive. Saved depths are taken mod 64, since the text refuses a
  // saved depth of 64.
  for (int i = 0; i <= b; ++i)
    *FrameAt(ctx->blockFrames, i) = BlockFrame{static_cast<int8_t>(i % 64), 3 * i + 1, -7 * i - 1};
  for (int i = 0; i <= k; ++i) {
    CallFrame* c = FrameAt(ctx->callFrames, i);
    c->savedBlockDepth = static_cast<int8_t>((5 * i) % 64);
    c->savedLoopDepth = static_cast<int8_t>((7 * i) % 64);
    c->returnPosition = 12345 * i;
    c->returnFile = static_cast<uint16_t>(i % 2);
  }
  // Loop frame 0 gets a counter of -1, which the round trip expects back sign-extended. The last
  // field starts at 0x7FFFFFFF, the top of the signed 32-bit range.
  for (int i = 0; i <= l; ++i)
    *FrameAt(ctx->loopFrames, i) =
        LoopFrame{static_cast<int8_t>((11 * i) % 64), i, 1000000 + i, -i - 1, 0x7FFFFFFF - i};
  ctx->blockDepth = static_cast<int8_t>(b);
  ctx->callDepth = static_cast<int8_t>(k);
  ctx->loopDepth = static_cast<int8_t>(l);
  // A nonzero message word and instruction 2, the last instruction of file 1, so both reach the
  // text's tail.
  ctx->messageWord1 = 0xDEADBEEFu;
  ctx->nextInstruction = 2;
}

// Serializes the context, fails the test on a negative result, and returns the text.
std::string TextOf(const TaskContext* ctx) {
  std::string text;
  EXPECT_GE(SerializeTaskContext(&text, ctx), 0);
  return text;
}

class TaskTextTest : public ::testing::Test {
 protected:
  // Starts a project whose main program only declares its variables and ends, so the tasks below
  // are driven only by direct calls.
  void SetUp() override {
    FlowWriter w;
    Begin(w);
    w.End();
    ASSERT_EQ(h_.Start(ProjectOf(w)), 0);
  }
  // Places a task under the task root in file 0 without letting it run. The restore tests write
  // into tasks made this way.
  TaskContext* NewTask(const char* name) {
    ObjectNode* node = CreateNode(g_taskRoot, name, 1, 0);
    TaskContext* ctx = AttachTaskContext(node);
    // Placed, but never run.
    ctx->runFlag1 = 0;
    EXPECT_EQ(ChangeScriptFile(ctx, 0), 0);
    return ctx;
  }
  test::ScriptHarness h_;
};

TEST_F(TaskTextTest, DepthsRoundTripToEqualBytes) {
  // Covers depths of 0, of 2, 1 and 1, and the maximum of 63. With 2, 1 and 1 the text is 38 + 36
  // + 20 + 34 + 14 = 142 bytes.
  const struct { int b, k, l; } cases[] = {{0, 0, 0}, {2, 1, 1}, {63, 63, 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b << " " << c.k << " " << c.l);
    TaskContext* from = NewTask(("from" + std::to_string(c.b)).c_str());
    TaskContext* to = NewTask(("to" + std::to_string(c.b)).c_str());
    FillFrames(from, c.b, c.k, c.l);
    const std::string text = TextOf(from);
    // 38 is the fixed part: 8 header bytes, three 2-letter depths, and a 24-letter tail of message
    // word, position and name length. Each block, call and loop adds 18, 20 and 34 letters.
    EXPECT_EQ(text.size(), 38 + 18u * c.b + 20u * c.k + 34u * c.l + std::strlen(SUB_FILE));
    EXPECT_EQ(text.size(), TaskContextTextLength(c.b, c.k, c.l, std::strlen(SUB_FILE)));
    // A full restore returns the number of bytes it consumed, and serializing the target again
    // must give the same bytes.
    EXPECT_EQ(RestoreTaskContext(text.data(), text.size(), to), static_cast<int64_t>(text.size()));
    EXPECT_EQ(TextOf(to), text);
    EXPECT_EQ(to->scriptFile, 1);
    // The restored task's step table is the one file 1 has in g_loadedScripts.
    EXPECT_EQ(to->stepTable, g_loadedScripts[1]->stepTable);
    if (c.l > 0) {
      EXPECT_EQ(to->loopFrames[0]->counter, -1);  // sign-extended
    }
  }
  EXPECT_TRUE(h_.ErrorCodes().empty());
}

TEST_F(TaskTextTest, TheFileNameIsFoundWithoutRegardToCase) {
  TaskContext* from = NewTask("from");
  TaskContext* to = NewTask("to");
  FillFrames(from, 1, 0, 0);
  std::string text = TextOf(from);
  // The replacement has the same 14 bytes as SUB_FILE, so the name-length letters still match and
  // only the case of the letters differs.
  text.replace(text.size() - std::strlen(SUB_FILE), std::string::npos, "SCRIPT\\sub.TXT");
  EXPECT_EQ(RestoreTaskContext(text.data(), text.size(), to), static_cast<int64_t>(text.size()));
  EXPECT_EQ(to->scriptFile, 1);
}

// Nibble letters of a value, most significant first.
std::string Letters(uint64_t value, int nibbles) {
  std::string s;
  for (int k = nibbles - 1; k >= 0; --k) s.push_back(static_cast<char>('a' + ((value >> (4 * k)) & 0xF)));
  return s;
}
// The eight-byte prefix the tests put before every text they build; the bad-header case changes
// its last byte.
const std::string HEADER = std::string("\x01\x02\x03\x04\x05\x06\x07\x08");
// The tail after the three sections: message word, position, name.
std::string Tail(uint32_t position, const std::string& name) {
  // Message word 0, then the position and the name length as 8 letters each, then the name: 24
  // letters plus the name in all.
  return Letters(0, 8) + Letters(position, 8) + Letters(static_cast<uint32_t>(name.size()), 8) + name;
}

TEST_F(TaskTextTest, DamagedTextsAreRefusedAndChangeNothing) {
  // Each refusal must leave victim's text exactly as FillFrames made it.
  TaskContext* task = NewTask("victim");
  FillFrames(task, 2, 1, 1);
  const std::string before = TextOf(task);
  const std::string good = before;
  // Block depth 64 with 64 empty block frames, zero call and loop depths and a valid tail, so only
  // the depth can cause the refusal.
  const std::string deepBlocks = HEADER + Letters(64, 2) +
                                 [] {
                                   std::string frames;
                                   for (int k = 0; k < 64; ++k) frames += Letters(0, 2) + Letters(0, 8) + Letters(0, 8);
                                   return frames;
                                 }() +
                                 Letters(0, 2) + Letters(0, 2) + Tail(0, MAIN_FILE);
  // Each case bends one field: a letter q, return file 2 when only files 0 and 1 exist, position 3
  // past file 1's last instruction 2, or position 0xFFFFFFFF. Only the unknown name reports
  // ERROR_UNKNOWN_SCRIPT_FILE.
  const struct {
    const char* what;
    std::string text;
    int32_t code;
  } cases[] = {
      {"empty", "", ERROR_BAD_TASK_TEXT},
      {"bad header", "\x01\x02\x03\x04\x05\x06\x07\x09" + good.substr(8), ERROR_BAD_TASK_TEXT},
      {"cut in the frames", good.substr(0, 40), ERROR_BAD_TASK_TEXT},
      {"cut in the name", good.substr(0, good.size() - 1), ERROR_BAD_TASK_TEXT},
      {"a depth of 64", deepBlocks, ERROR_BAD_TASK_TEXT},
      {"a saved depth of 64",
       HEADER + Letters(1, 2) + Letters(64, 2) + Letters(0, 16) + Letters(0, 2) + Letters(0, 2) + Tail(0, MAIN_FILE),
       ERROR_BAD_TASK_TEXT},
      {"a letter outside a..p", HEADER + "aq" + Letters(0, 4) + Tail(0, MAIN_FILE), ERROR_BAD_TASK_TEXT},
      {"a return file the list does not have",
       HEADER + Letters(0, 2) + Letters(1, 2) + Letters(0, 4) + Letters(0, 8) + Letters(2, 8) + Letters(0, 2) +
           Tail(0, MAIN_FILE),
       ERROR_BAD_TASK_TEXT},
      {"a position past the file", HEADER + Letters(0, 6) + Tail(3, SUB_FILE), ERROR_BAD_TASK_TEXT},
      {"a negative position", HEADER + Letters(0, 6) + Tail(0xFFFFFFFFu, SUB_FILE), ERROR_BAD_TASK_TEXT},
      {"an unknown file", HEADER + Letters(0, 6) + Tail(0, "script\\gone.txt"), ERROR_UNKNOWN_SCRIPT_FILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The reporter is reset for each case so that each case expects exactly its own code.
    ResetErrorReporter();
    EXPECT_EQ(RestoreTaskContext(c.text.data(), c.text.size(), task), 0);
    EXPECT_EQ(h_.ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_EQ(TextOf(task), before);
  }
  // The shortest text: no frames, the last instruction of file 1.
  ResetErrorReporter();
  // Three zero depths and position 2 of SUB_FILE make 8 + 6 + 24 + 14 = 52 bytes, all of which are
  // consumed.
  const std::string top = HEADER + Letters(0, 6) + Tail(2, SUB_FILE);
  EXPECT_EQ(RestoreTaskContext(top.data(), top.size(), task), static_cast<int64_t>(top.size()));
  EXPECT_EQ(task->nextInstruction, 2);
  EXPECT_EQ(task->blockDepth + task->callDepth + task->loopDepth, 0);
  // A null text returns -1 without a report, as the empty error list afterwards shows.
  EXPECT_EQ(RestoreTaskContext(nullptr, 0, task), -1);
  EXPECT_TRUE(h_.ErrorCodes().empty());
}

// ---- Through the commands --------------------------------------------------------

// A task parks at the label, the main task reads its text (id 19) into S,
// starts a task "copy" at IDLE that never runs with that text (id 35) and
// reads copy's text into S2.
TEST(TaskCommandsTest, TheTextRoundTripsThroughTheCommands) {
  // IDLE gives a text without frames of 38 + 15 bytes. DEEP adds 2 blocks, 1 call and 1 loop, for
  // 38 + 36 + 20 + 34 + 15 = 143.
  for (const char* label : {"IDLE", "DEEP"}) {
    SCOPED_TRACE(label);
    FlowWriter w;
    Begin(w);
    tools::WriteTaskStart(w, StartAt("worker", label));
    w.WaitFrames(I(2));
    tools::WriteTaskInfo(w, T("worker"), X().Var(S), TaskQuery::CONTEXT);
    TaskStartCall copy = StartAt("copy", "IDLE");
    // With runFlag1 at 0, copy never runs, so its instruction and text stay as restored and can be
    // compared with worker's.
    copy.runFlag1 = I(0);
    copy.context = X().Var(S);
    tools::WriteTaskStart(w, copy);
    tools::WriteTaskInfo(w, T("copy"), X().Var(S2), TaskQuery::CONTEXT);
    w.End();
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    h.Run(20);
    ASSERT_TRUE(h.Finished());
    EXPECT_TRUE(h.ErrorCodes().empty());
    const bool deep = std::strcmp(label, "DEEP") == 0;
    EXPECT_EQ(h.Text(S).size(), deep ? 38 + 36 + 20 + 34 + std::strlen(MAIN_FILE) : 38 + std::strlen(MAIN_FILE));
    EXPECT_EQ(h.Text(S2), h.Text(S));
    const TaskContext* worker = Task("worker");
    const TaskContext* restored = Task("copy");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->nextInstruction, worker->nextInstruction);
    EXPECT_EQ(restored->callDepth, deep ? 1 : 0);
  }
}

// A context deeper than the 4096-byte argument text is cut on its way into
// the task-start command and refused there.
TEST(TaskCommandsTest, AContextLongerThanTheArgumentTextIsRefused) {
  FlowWriter w;
  Begin(w);
  // One frame of waiting lets the tasks that are created after Start and filled by FillFrames be
  // in place before the query runs.
  w.WaitFrames(I(1));
  tools::WriteTaskInfo(w, T("deep"), X().Var(S), TaskQuery::CONTEXT);
  TaskStartCall restore;
  restore.name = T("copy");
  restore.context = X().Var(S);
  tools::WriteTaskStart(w, restore);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  for (const char* name : {"deep", "copy"}) {
    // Both tasks are placed directly with runFlag1 at 0; deep then gets all three depths at 63.
    TaskContext* ctx = AttachTaskContext(CreateNode(g_taskRoot, name, 1, 0));
    ctx->runFlag1 = 0;
    ASSERT_EQ(ChangeScriptFile(ctx, 0), 0);
  }
  FillFrames(Task("deep"), 63, 63, 63);
  const std::string before = TextOf(Task("copy"));
  h.Run(5);
  // The query text is 38 + 63 * 72 + 14 = 4588 bytes, more than the 4096 the start command's
  // argument keeps. The cut text is refused, and copy keeps its text.
  EXPECT_EQ(h.Text(S).size(), 38 + 63u * (18 + 20 + 34) + std::strlen(SUB_FILE));
  EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{ERROR_BAD_TASK_TEXT});
  EXPECT_EQ(TextOf(Task("copy")), before);
}

// Task "t" is made with order 3, then started again with the order
// argument; its priority is read back.
TEST(TaskCommandsTest, OrderOperatorsCombineWithThePriority) {
  // Each case starts t with order 3 and then changes it. Subtracting 5 and multiplying by 0 both
  // expect 1, dividing by 0 and the remainder case leave 3, and 3 / 2 gives 1. With rerun the
  // results match the operator applied twice: 3 + 5 + 5 = 13 and 3 - 1 - 1 = 1.
  const struct {
    uint8_t op;
    int64_t operand;
    bool rerun;
    int64_t expected;
  } cases[] = {
      {tools::LET_SET, 5, false, 5},  {tools::LET_ADD, 5, false, 8}, {tools::LET_SUB, 5, false, 1},
      {tools::LET_MUL, 0, false, 1},  {tools::LET_DIV, 0, false, 3}, {tools::LET_DIV, 2, false, 1},
      {tools::LET_MUL, 4, false, 12}, {tools::LET_ADD, 5, true, 13}, {tools::LET_SUB, 1, true, 1},
      {tools::LET_REM, 2, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.op} << " " << c.operand << " rerun " << c.rerun);
    FlowWriter w;
    Begin(w);
    TaskStartCall make = StartAt("t", "IDLE");
    make.order = I(3);
    tools::WriteTaskStart(w, make);
    TaskStartCall again;
    again.name = T("t");
    again.order = I(c.operand);
    again.orderOperator = c.op;
    again.rerun = c.rerun;
    tools::WriteTaskStart(w, again);
    tools::WriteTaskInfo(w, T("t"), X().Var(A), TaskQuery::ORDER);
    w.End();
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    h.Run(5);
    EXPECT_TRUE(h.ErrorCodes().empty());
    EXPECT_EQ(h.Int(A), c.expected);
    // The query's answer and the node's priority must agree.
    EXPECT_EQ(TaskNode("t")->priority, c.expected);
  }
}

// The main task (priority 100) starts a task of priority 200 at a position
// the pass has passed: with the re-run request it runs in the same frame.
TEST(TaskCommandsTest, ARerunRequestRunsTheNewTaskInTheSameFrame) {
  for (const bool rerun : {false, true}) {
    SCOPED_TRACE(rerun);
    FlowWriter w;
    Begin(w);
    TaskStartCall start = StartAt("high", "HIGH");
    start.order = I(200);
    start.rerun = rerun;
    tools::WriteTaskStart(w, start);
    w.End();
    w.Label("HIGH");
    w.Let(X().Var(A), I(1), tools::LET_ADD);
    w.WaitFrames(I(1000));
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    // RunFrame is expected to return 2 with the re-run and 1 without, and A counts HIGH's first
    // run. Either way, A is 1 after the second frame.
    EXPECT_EQ(h.RunFrame(), rerun ? 2 : 1);
    EXPECT_EQ(h.Int(A), rerun ? 1 : 0);
    h.RunFrame();
    EXPECT_EQ(h.Int(A), 1);
    EXPECT_TRUE(h.ErrorCodes().empty());
  }
}

TEST(TaskCommandsTest, TasksEndThemselvesAndEachOther) {
  FlowWriter w;
  Begin(w);
  tools::WriteTaskStart(w, StartAt("ticker", "TICK"));
  tools::WriteTaskStart(w, StartAt("byname", "BYNAME"));
  tools::WriteTaskStart(w, StartAt("quiet", "QUIET"));
  // The main task waits three frames while ticker adds 1 to A in each of them.
  w.WaitFrames(I(3));
  tools::WriteTaskEnd(w, T("ticker"));
  // Ending another task lets the ender go on in the same pass.
  w.Let(X().Var(C), X().Var(A));
  w.End();
  w.Label("TICK");
  w.Let(X().Var(A), I(1), tools::LET_ADD);
  w.WaitFrames(I(1));
  w.Goto("TICK");
  // byname adds 1 and ends itself by name, and quiet adds 10 and ends itself without a name. B is
  // expected as 11, so neither + 100 runs and byname does not go on into QUIET's code.
  w.Label("BYNAME");
  w.Let(X().Var(B), I(1), tools::LET_ADD);
  tools::WriteTaskEnd(w, T("byname"));
  w.Let(X().Var(B), I(100), tools::LET_ADD);
  w.Label("QUIET");
  w.Let(X().Var(B), I(10), tools::LET_ADD);
  tools::WriteTaskEnd(w);
  w.Let(X().Var(B), I(100), tools::LET_ADD);
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.Run(20);
  ASSERT_TRUE(h.Finished());
  EXPECT_TRUE(h.ErrorCodes().empty());
  // The ticker counted until the frame it was ended in, and no further.
  EXPECT_EQ(h.Int(C), h.Int(A));
  EXPECT_GT(h.Int(A), 0);
  EXPECT_EQ(h.Int(B), 11);
  // The node of every ended task is gone from the tree.
  for (const char* name : {"ticker", "byname", "quiet"}) EXPECT_EQ(TaskNode(name), nullptr) << name;
}

TEST(TaskCommandsTest, RefusedRequestsReportAndStopTheTask) {
  // Each body is followed by setting A to 1. A still at 0 after the run shows that the refused
  // command stopped the main task before its next instruction, while the main task still exists
  // and quit is requested.
  const struct {
    const char* what;
    std::function<void(FlowWriter&)> body;
    int32_t code;
  } cases[] = {
      {"ending the main task by name", [](FlowWriter& w) { tools::WriteTaskEnd(w, T("SYSTEM")); }, ERROR_MAIN_TASK_END},
      {"ending the main task from a folder", [](FlowWriter& w) { tools::WriteTaskEnd(w, T(":SYSTEM")); },
       ERROR_MAIN_TASK_END},
      {"ending the running main task", [](FlowWriter& w) { tools::WriteTaskEnd(w); }, ERROR_MAIN_TASK_END},
      {"ending a missing task", [](FlowWriter& w) { tools::WriteTaskEnd(w, T("nobody")); }, ERROR_NO_SUCH_TASK},
      {"starting a missing task without a label",
       [](FlowWriter& w) {
         // A name with runFlag1 at 1 and no label, for a task that does not exist, is refused with
         // ERROR_NO_SUCH_TASK.
         TaskStartCall call;
         call.name = T("nobody");
         call.runFlag1 = I(1);
         tools::WriteTaskStart(w, call);
       },
       ERROR_NO_SUCH_TASK},
      {"a group path", [](FlowWriter& w) { tools::WriteTaskStart(w, StartAt("folder/", "IDLE")); },
       ERROR_TASK_GROUP_PATH},
      {"a group path to end", [](FlowWriter& w) { tools::WriteTaskEnd(w, T("folder/")); }, ERROR_TASK_GROUP_PATH},
      {"a missing label", [](FlowWriter& w) { tools::WriteTaskStart(w, StartAt("t", "NOWHERE")); },
       ERROR_NO_SUCH_LABEL},
      {"a missing folder", [](FlowWriter& w) { tools::WriteTaskStart(w, StartAt("no/t", "IDLE")); }, ERROR_NO_FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlowWriter w;
    Begin(w);
    c.body(w);
    w.Let(X().Var(A), I(1));
    w.End();
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    h.Run(5);
    EXPECT_EQ(h.ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_TRUE(h.QuitRequested());
    EXPECT_EQ(h.Int(A), 0);
    EXPECT_NE(h.MainTask(), nullptr);
    // No case may leave a task t behind, including the missing-label case that names it.
    EXPECT_EQ(TaskNode("t"), nullptr);
  }
}

TEST(TaskCommandsTest, AStartedTaskTakesItsLabelParametersAndFlags) {
  FlowWriter w;
  Begin(w);
  TaskStartCall call = StartAt("sub", "SUB_START");
  // With runFlag2 at 0, sub is placed without running: its instruction stays 0, C stays 0 and
  // runFlag1 keeps 1.
  call.runFlag2 = I(0);
  // Parameters are stored from index 1. 11 and -12 land in intParams[1] and [2], and the tenth
  // decimal, 1000, lands in decimalParams[10]; the next slots stay 0.
  call.integers = {I(11), I(-12)};
  for (int k = 1; k <= 10; ++k) call.decimals.push_back(I(k * 100));
  tools::WriteTaskStart(w, call);
  w.End();
  test::ScriptHarness h;
  ASSERT_EQ(h.Start(ProjectOf(w)), 0);
  h.Run(3);
  EXPECT_TRUE(h.ErrorCodes().empty());
  const TaskContext* sub = Task("sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->scriptFile, 1);
  EXPECT_EQ(sub->nextInstruction, 0);  // never run: its second flag is 0
  EXPECT_EQ(sub->runFlag1, 1);
  EXPECT_EQ(sub->runFlag2, 0);
  // Without an order argument the priority is 1.
  EXPECT_EQ(TaskNode("sub")->priority, 1);
  EXPECT_EQ(sub->intParams[1], 11);
  EXPECT_EQ(sub->intParams[2], -12);
  EXPECT_EQ(sub->intParams[3], 0);
  EXPECT_EQ(sub->decimalParams[10], 1000.0);
  EXPECT_EQ(sub->decimalParams[11], 0.0);
  EXPECT_EQ(h.Int(C), 0);
}

// One query per case about a task "w" that waits inside the call of the
// DEEP label, a task "fresh" placed in file 1 that never ran, or the
// running main task. Lines are instruction indexes + 1 (the writer's).
struct QueryContext {
  // Binds one case's harness, destination and script, so that checks can read the answer and turn
  // a label into a line.
  const test::ScriptHarness& h;
  uint16_t destination;
  const tools::ScriptWriter& script;
  int32_t queryIndex;  // the instruction of the query
  int64_t Int() const { return h.Int(destination); }
  std::string Text() const { return h.Text(destination); }
  // The line of a label plus offset, counted from 1, that is, the instruction index + 1.
  int32_t LineOf(const char* label, int32_t offset = 0) const { return script.LabelPosition(label) + offset + 1; }
};

TEST(TaskCommandsTest, TaskInformationAnswersEachQuery) {
  // Each case writes a fresh program. A is set to -5, w waits in DEEP's call, fresh is placed in
  // file 1 without running, and the query runs after two frames. The outer line is DEEP's position
  // plus 3, past the Loop and two Ifs to the Gosub.
  const struct {
    const char* what;
    const char* task;  // null: the running task
    TaskQuery query;
    uint16_t destination;
    std::function<void(const QueryContext&)> check;
  } cases[] = {
      {"exists", "w", TaskQuery::EXISTS, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"exists into a decimal", "w", TaskQuery::EXISTS, D,
       [](const QueryContext& q) { EXPECT_EQ(q.h.Decimal(q.destination), 1.0); }},
      {"a missing task writes 0", "gone", TaskQuery::EXISTS, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 0); }},
      {"a missing task writes the empty text", "gone", TaskQuery::FILE_NAME, S,
       [](const QueryContext& q) { EXPECT_EQ(q.Text(), ""); }},
      {"run flag", "fresh", TaskQuery::RUN_FLAG_1, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 0); }},
      {"order", "w", TaskQuery::ORDER, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"file name", "w", TaskQuery::FILE_NAME, S, [](const QueryContext& q) { EXPECT_EQ(q.Text(), MAIN_FILE); }},
      {"file name into a number writes nothing", "w", TaskQuery::FILE_NAME, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), -5); }},
      {"file number", "fresh", TaskQuery::FILE_NUMBER, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"blocks", "w", TaskQuery::BLOCK_DEPTH, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 2); }},
      {"calls", "w", TaskQuery::CALL_DEPTH, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"loops", "w", TaskQuery::LOOP_DEPTH, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"the line of the wait inside the call", "w", TaskQuery::LINE, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), q.LineOf("PARK")); }},
      {"the outer line is the call's", "w", TaskQuery::OUTER_LINE, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), q.LineOf("DEEP", 3)); }},
      {"the outer file inside a call is the caller's", "w", TaskQuery::OUTER_FILE_NAME, S,
       [](const QueryContext& q) { EXPECT_EQ(q.Text(), MAIN_FILE); }},
      {"a task that has not run is at instruction 0", "fresh", TaskQuery::LINE, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"the outer file of a task without a call", "fresh", TaskQuery::OUTER_FILE_NAME, S,
       [](const QueryContext& q) { EXPECT_EQ(q.Text(), SUB_FILE); }},
      {"outer file number", "fresh", TaskQuery::OUTER_FILE_NUMBER, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), 1); }},
      {"the running task's line", nullptr, TaskQuery::LINE, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), q.queryIndex + 1); }},
      {"the running task's order", nullptr, TaskQuery::ORDER, A,
       [](const QueryContext& q) { EXPECT_EQ(q.Int(), 100); }},
      {"a message word", "w", TaskQuery::MESSAGE_WORD_2, A, [](const QueryContext& q) { EXPECT_EQ(q.Int(), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlowWriter w;
    Begin(w);
    // The -5 shows that a file-name query into a number leaves its destination untouched.
    w.Let(X().Var(A), I(-5));
    tools::WriteTaskStart(w, StartAt("w", "DEEP"));
    TaskStartCall fresh = StartAt("fresh", "SUB_START");
    fresh.runFlag1 = I(0);
    tools::WriteTaskStart(w, fresh);
    w.WaitFrames(I(2));
    std::optional<ExpressionBuilder> name;
    if (c.task != nullptr) name = T(c.task);
    // The script's size before the query is the index of the query's first instruction, which the
    // check of the running task's line uses.
    const int32_t queryIndex = w.script().size();
    tools::WriteTaskInfo(w, name, X().Var(c.destination), c.query);
    w.End();
    // ProjectOf appends the parking labels to w, so LineOf can find PARK and DEEP in w.script()
    // afterwards.
    const tools::ProjectDescription project = ProjectOf(w);
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project), 0);
    h.Run(10);
    ASSERT_TRUE(h.Finished());
    EXPECT_TRUE(h.ErrorCodes().empty());
    c.check(QueryContext{h, c.destination, w.script(), queryIndex});
  }
}

TEST(TaskCommandsTest, ScriptFileInformation) {
  // File numbers here count from 1: file 1 is MAIN_FILE and file 2 is SUB_FILE with value 77,
  // while 0 and 3 read 0 or the empty text. The count reads 2.
  const struct {
    tools::ScriptFileQuery query;
    int64_t file;
    uint16_t destination;
    int64_t number;
    const char* text;
  } cases[] = {
      {tools::ScriptFileQuery::COUNT, 0, A, 2, nullptr},  {tools::ScriptFileQuery::VALUE, 2, A, 77, nullptr},
      {tools::ScriptFileQuery::VALUE, 0, A, 0, nullptr},  {tools::ScriptFileQuery::VALUE, 3, A, 0, nullptr},
      {tools::ScriptFileQuery::NAME, 1, S, 0, MAIN_FILE}, {tools::ScriptFileQuery::NAME, 2, S, 0, SUB_FILE},
      {tools::ScriptFileQuery::NAME, 0, S, 0, ""},        {tools::ScriptFileQuery::NAME, 3, S, 0, ""},
      {tools::ScriptFileQuery::EMOTE, 0, A, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{static_cast<uint8_t>(c.query)} << " file " << c.file);
    FlowWriter w;
    Begin(w);
    // Destinations are preset to -5 and x, so an answer of 0 or the empty text shows that a write
    // happened.
    w.Let(X().Var(A), I(-5));
    w.Let(X().Var(S), T("x"), tools::LET_SET, KIND_TEXT);
    tools::WriteScriptFileInfo(w, c.query, X().Var(c.destination), I(c.file));
    w.End();
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(ProjectOf(w)), 0);
    h.Run(3);
    EXPECT_TRUE(h.ErrorCodes().empty());
    if (c.text != nullptr) {
      EXPECT_EQ(h.Text(c.destination), c.text);
    } else {
      EXPECT_EQ(h.Int(c.destination), c.number);
    }
  }
}

}  // namespace
}  // namespace vt
