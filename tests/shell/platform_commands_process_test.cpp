// Whole runs of the vantir program (headless, as a child process) on a game
// packed by our tools: it shows a message box with a text computed from its
// variables, sets the frame rate, waits frames and ends with the end
// command; with the relaunch flag the program starts once more. The same
// with the frames on the script thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/text/cp932.h"
#include "tests/shell/shell_fixture.h"
#include "tools/flow_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const char* utf8) { return ExpressionBuilder().Text(plat::Utf8ToCp932(utf8)); }

constexpr uint16_t SYS_COMMAND_LINE = 12;  // slot 1: the game's first argument
constexpr uint16_t FRAMES = 1000;
constexpr uint16_t TEXT = 1001;

// The game: the box says which run this is ("again" as the first argument
// asks for the relaunch) and what 6 x 7 is, then the frame rate, 5 frames
// counted, a box with the count and the end command.
tools::ProjectDescription Game(bool framesOnOwnThread) {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Var(FRAMES));
  w.DeclareString(X().Var(TEXT));
  const ExpressionBuilder argument = X().Element(SYS_COMMAND_LINE, {I(1)});
  w.Let(X().Var(TEXT), T("実行 [").Then(argument).Op('+').Then(T("] ")).Op('+').Int(6).Int(7).Op('*').Op('s').Op('+'),
        tools::LET_SET, KIND_TEXT);
  tools::MessageBoxCall hello;
  hello.caption = T("挨拶");
  hello.text = X().Var(TEXT);
  tools::WriteMessageBox(w, hello);
  tools::WriteSetFrameRate(w, I(20));
  w.Loop(I(5));
  w.WaitFrames(I(1));
  w.Let(X().Var(FRAMES), I(1), tools::LET_ADD);
  w.EndLoop();
  tools::MessageBoxCall count;
  count.caption = T("数");
  count.text = X().Var(FRAMES).Op('s');
  tools::WriteMessageBox(w, count);
  w.If(ExpressionBuilder(argument).Text("again").Op('='));
  tools::WriteEndProgram(w, 1);
  w.EndIf();
  tools::WriteEndProgram(w);

  tools::ProjectDescription project = test::LoadableProject();
  project.variableCount = 1100;
  project.settings.framesOnOwnThread = framesOnOwnThread ? 1 : 0;
  tools::VariableDefinitionEntry commandLine;
  commandLine.number = SYS_COMMAND_LINE;
  commandLine.type = 3;
  commandLine.sizes = {9};
  project.variables.push_back(commandLine);
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

class PlatformCommandsProcessTest : public test::ShellTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    test::WritePackedProject(folder_.path(), Game(GetParam()));
  }
  void TearDown() override {
    unsetenv("VANTIR_HEADLESS_LAUNCH");
    test::ShellTest::TearDown();
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  test::ProjectFolder folder_;
};

TEST_P(PlatformCommandsProcessTest, GreetsCountsFramesAndEnds) {
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path(), "first"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "[message box] 挨拶\n実行 [first] 42\n[message box] 数\n5\n");
}

TEST_P(PlatformCommandsProcessTest, EndWithTheRelaunchFlagStartsTheProgramOnceMore) {
  // The headless child starts the relaunched program for real; that one has
  // no game arguments, so it ends without asking for another start.
  setenv("VANTIR_HEADLESS_LAUNCH", "1", 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path(), "again"});
  EXPECT_EQ(run.exitCode, 0);
  // The relaunched program writes to the same standard error, which is read
  // to its end.
  EXPECT_EQ(Count(run.err, "[message box] 挨拶\n"), 2u) << run.err;
  EXPECT_NE(run.err.find("実行 [again] 42\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("実行 [] 42\n"), std::string::npos) << run.err;
  EXPECT_EQ(Count(run.err, "[message box] 数\n5\n"), 2u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(FrameThreads, PlatformCommandsProcessTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "FramesOnScriptThread" : "FramesOnMainThread";
                         });

}  // namespace
}  // namespace vt
