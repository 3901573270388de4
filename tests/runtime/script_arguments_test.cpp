// Arguments through the whole road: a compiled script file written by our
// tools, loaded, and run by the scheduler; the handlers evaluate their
// operands with the expression machine and check them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::Argument;
using tools::ExpressionBuilder;

ExpressionBuilder X() { return ExpressionBuilder(); }

// The fixture resets the engine both before and after each test, so option flags, error reports
// and the quit request start empty and leave nothing behind for the next test.
class ScriptArgumentsTest : public testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  test::ProjectFolder folder_;
};

// Traces three instructions. The first sets flag 2 to 7 - 7 = 0 and flag 99 to 263. The probe then
// reads element [1][2] of v1001, which is 5 and out of range, so it reports an error and requests
// quit. The third instruction never runs.
TEST_F(ScriptArgumentsTest, HandlersEvaluateAndCheckTheirOperands) {
  tools::ProjectDescription project = tools::MinimalProject();
  // A count of 1100 leaves room for variables 1000 and 1001, which the script reads.
  project.variableCount = 1100;
  std::vector<tools::ArgumentDefinition> flags;
  // Declares every argument id of command 15 as a numeric operand, so both id 2 and id 99 are
  // accepted.
  for (int id = 0; id < ARGUMENT_ID_COUNT; ++id) flags.push_back({"flag" + std::to_string(id), EVAL_NUMBER, 0});
  project.commands[15].arguments = flags;
  project.commands[0].name = "probe";
  project.commands[0].arguments = {{"mode", EVAL_NUMBER, 4}};

  tools::ScriptWriter script;
  script.Label("SYSTEM_START");
  // option: flag 2 = v1000 - 7, flag 99 = 263
  script.Add(15, {Argument(2, X().Var(1000).Int(7).Op('-')), Argument(99, X().Int(263))});
  // probe: mode = v1001[1][2] (5, above its range 0..2)
  script.Add(0, {Argument(0, X().Element(1001, {X().Int(1), X().Int(2)}))});
  // never reached: flag 3 = 0
  script.Add(15, {Argument(3, X().Int(0))});
  ASSERT_EQ(test::WriteAndLoadMainScript(project, script, folder_), 0);
  // The variables are created after loading. The script only reads them when the pass runs, so
  // they must exist before then.
  ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {7}));
  // Makes v1001 a 2-by-3 array filled with 5, so every element, including [1][2], evaluates to 5.
  ASSERT_TRUE(tools::MakeIntegerVariable(1001, {2, 3}, {5, 5, 5, 5, 5, 5}));

  ASSERT_NO_FATAL_FAILURE(test::RunMainScriptPass());

  // Flag id 2 lands in index 1 and id 99 in index 98. The 263 is expected back as 7, which is 263
  // modulo 256.
  EXPECT_EQ(g_commandOptionFlags[1], 0);
  EXPECT_EQ(g_commandOptionFlags[98], 7);
  EXPECT_EQ(g_commandOptionFlags[2], 1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 101000);
  EXPECT_EQ(ErrorReports()[0].line, 2);
  EXPECT_EQ(ErrorReports()[0].file, "script\\main.txt");
  EXPECT_EQ(g_quitRequested.load(), 1);
  // GivenArgument keeps what the probe evaluated: the variable it read and the value 5 it got.
  EXPECT_EQ(GivenArgument(0)->variable, 1001);
  EXPECT_EQ(GivenArgument(0)->element, 5);
}

}  // namespace
}  // namespace vt
