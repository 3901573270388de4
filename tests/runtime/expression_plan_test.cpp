#include "script/expression_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "script/evaluator.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/variables.h"
#include "shell/engine_reset.h"
#include "shell/wiring/system_variables.h"
#include "tests/support/expression_outcome.h"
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

ExpressionBuilder X() { return ExpressionBuilder(); }

// Variables the generated programs name: every type, shapes of 0 to 3
// dimensions, a record never allocated, system variables of each type and
// a number beyond the table.
const uint16_t NAMED[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1050, 1200, 10, 11, 12, 48, 50, 52, 70};

class ExpressionPlanTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    ASSERT_TRUE(CreateVariableTable(1100));
    ASSERT_TRUE(tools::MakeIntegerVariable(1000, {}, {41}));
    ASSERT_TRUE(tools::MakeIntegerVariable(1001, {4, 5}, {100, 101, 102, 103, 104, 105}));
    ASSERT_TRUE(tools::MakeDecimalVariable(1002, {3}, {2.5, -1e300, 7.75}));
    ASSERT_TRUE(tools::MakeStringVariable(1003, {2}, {"12", std::string(4000, 'x')}));
    ASSERT_TRUE(tools::MakeIntegerVariable(1004, {2, 3, 4}));
    ASSERT_TRUE(tools::MakeDecimalVariable(1005, {}, {-3.5}));
    ASSERT_TRUE(tools::MakeIntegerVariable(1006, {5}, {10, 11, 12, 13, 14}));
    ASSERT_TRUE(tools::MakeIntegerVariable(10, {}));
    ASSERT_TRUE(tools::MakeStringVariable(11, {}));
    ASSERT_TRUE(tools::MakeStringVariable(12, {4}));
    ASSERT_TRUE(tools::MakeIntegerVariable(48, {}));
    ASSERT_TRUE(tools::MakeIntegerVariable(50, {8}));
    ASSERT_TRUE(tools::MakeStringVariable(52, {8}));
    ASSERT_TRUE(tools::MakeIntegerVariable(70, {8}));
  }
  void TearDown() override { ResetEngine(); }
};

// A random program: mostly well formed, of literals, variables, elements,
// whole arrays and operators, nested up to `depth`.
class ProgramMaker {
 public:
  explicit ProgramMaker(uint32_t seed) : random_(seed) {}

  ExpressionBuilder Operand(int depth) {
    switch (Pick(depth > 0 ? 12 : 6)) {
      case 0:
        return X().Int(Literal());
      case 1:
        return X().Double(Pick(2) == 0 ? 0.5 * static_cast<double>(Literal()) : -1e300);
      case 2: {
        static const char* const TEXTS[] = {"", "12", "-3.25", "0x1F", "ab", "1x", "\x82\xa0", "9.5e"};
        return X().Text(TEXTS[Pick(8)]);
      }
      case 3:
      case 4:
        return X().Var(Named(), Sigil());
      case 5:
        return X().WholeArray(Named(), Sigil());
      case 6:
      case 7: {
        const int count = Pick(4);
        ExpressionBuilder e = X().BeginIndex(Named(), Sigil());
        for (int k = 0; k < count; ++k) e.Then(Operand(depth - 1));
        return e.EndIndex();
      }
      case 8: {
        static const char UNARY[] = {'R', 's', 'i', ','};
        return Operand(depth - 1).Op(UNARY[Pick(4)]);
      }
      default: {
        static const char BINARY[] = "+-*/%=!><ZSAO^&|";
        return Operand(depth - 1).Then(Operand(depth - 1)).Op(BINARY[Pick(16)]);
      }
    }
  }

  // A program, now and then damaged: cut short, a byte changed, an
  // instruction too many or too few.
  std::vector<uint8_t> Program() {
    std::vector<uint8_t> bytes = Operand(3).bytes();
    switch (Pick(10)) {
      case 0:
        if (!bytes.empty()) bytes.resize(Pick(static_cast<int>(bytes.size())));
        break;
      case 1:
        if (!bytes.empty()) bytes[Pick(static_cast<int>(bytes.size()))] = static_cast<uint8_t>(Pick(256));
        break;
      case 2: {
        static const char STRAY[] = ")+R";
        const std::vector<uint8_t> extra = X().Op(STRAY[Pick(3)]).bytes();
        bytes.insert(bytes.begin() + Pick(static_cast<int>(bytes.size()) + 1), extra.begin(), extra.end());
        break;
      }
      default:
        break;
    }
    return bytes;
  }

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

 private:
  int64_t Literal() {
    static const int64_t VALUES[] = {0,         1,         2,        3, -1, 7, 1000, -40000, INT64_C(1) << 40,
                                     INT64_MIN, INT64_MAX, 1LL << 32};
    return VALUES[Pick(12)];
  }
  uint16_t Named() { return NAMED[Pick(static_cast<int>(sizeof NAMED / sizeof NAMED[0]))]; }
  uint8_t Sigil() {
    const int s = Pick(8);
    return s == 0 ? '`' : s == 1 ? '#' : tools::SIGIL_BYTE_NONE;
  }

  std::mt19937 random_;
};

// Runs a program both ways in every mode (and in the number modes through
// the number entries' runs of plans too), in and out of declaration mode,
// with variables allowed and refused, and compares all that a run leaves.
void ExpectSameRuns(const std::vector<uint8_t>& program, const std::string& what) {
  for (uint8_t mode = 1; mode <= 4; ++mode) {
    for (uint8_t state = 0; state < 3; ++state) {
      const test::MachineSetting setting{mode, static_cast<uint8_t>(state == 1), static_cast<uint8_t>(state != 2)};
      const test::ExpressionOutcome decoded = test::RunOneWay(setting, program, RunExpressionDecoded);
      const test::ExpressionOutcome planned = test::RunOneWay(setting, program, RunExpression);
      ASSERT_EQ(decoded, planned) << what << " mode " << int{mode} << " state " << int{state} << "\n decoded "
                                  << decoded.Describe() << "\n planned " << planned.Describe();
      if (mode > EVAL_MODE_DECIMAL) continue;
      const test::ExpressionOutcome seen = decoded.SeenAfterNumberRun();
      const test::ExpressionOutcome number =
          test::RunOneWay(setting, program, test::RunNumberPlan).SeenAfterNumberRun();
      ASSERT_EQ(seen, number) << what << " mode " << int{mode} << " state " << int{state} << "\n decoded "
                              << seen.Describe() << "\n number plan " << number.Describe();
    }
  }
}

TEST_F(ExpressionPlanTest, GeneratedProgramsRunAsTheDecoderRunsThem) {
  ProgramMaker maker(20240611);
  for (int k = 0; k < 4000; ++k) {
    const std::vector<uint8_t> program = maker.Program();
    ExpectSameRuns(program, tools::DecodeExpression(program));
    if (HasFailure()) return;
  }
}

// The edges a random program seldom reaches: the stack and the list depth
// at their limits, errors in a later operand after an earlier read.
TEST_F(ExpressionPlanTest, EdgesRunAsTheDecoderRunsThem) {
  ExpressionBuilder full;
  for (int k = 0; k < VALUE_STACK_SIZE; ++k) full.Int(k);
  ExpressionBuilder deep;
  for (int k = 0; k < MAX_INDEX_DEPTH + 1; ++k) deep.BeginIndex(1000);
  ExpressionBuilder texts;
  for (int k = 0; k < TEXT_BUFFER_COUNT; ++k) texts.Text("7").Op('i');
  const std::vector<std::pair<const char*, ExpressionBuilder>> cases = {
      {"stack full", full},
      {"stack over full with a literal", ExpressionBuilder(full).Int(1)},
      {"stack over full with a variable", ExpressionBuilder(full).Var(1000)},
      {"stack over full with an unknown variable", ExpressionBuilder(full).Var(1200)},
      {"stack over full with a text", ExpressionBuilder(full).Text("a")},
      {"stack over full with a list", ExpressionBuilder(full).BeginIndex(1001)},
      {"lists too deep", deep},
      {"text numbers used up", texts},
      {"text numbers used up by an element", ExpressionBuilder(texts).Var(1003)},
      {"division after a read", X().Var(1000).Int(0).Op('/').Var(1200).Op('+')},
      {"nine indices", X().Element(1001, {X().Int(1), X().Int(1), X().Int(1), X().Int(1), X().Int(1), X().Int(1),
                                          X().Int(1), X().Int(1), X().Int(1)})},
      {"operator takes the placeholder", X().BeginIndex(1001).Op('R').EndIndex()},
      {"operator takes the placeholder with an index", X().BeginIndex(1001).Int(1).Op('+').EndIndex()},
      {"close without a list", X().Int(1).EndIndex()},
      {"packed reference", X().Element(50, {X().Element(1001, {X().Int(1), X().Int(2)}, '`'), X().Int(3)})},
      {"packed reference, two more", X().Element(70, {X().Var(1004, '`'), X().Int(1), X().Int(2), X().Int(3)})},
      {"operand short", X().Raw('I', {1, 2})},
      {"length past the end", X().Bytes({'B', 9, 0, 1})},
      {"two bytes left", X().Int(1).Bytes({'+', 0})},
  };
  for (const auto& [what, program] : cases) ExpectSameRuns(program.bytes(), what);
}

// The programs a plan computes without stepping, each operand of every
// kind (literals at the wrapping edges, variables of every type and shape,
// with and without a sigil, absent ones) under every arithmetic operator,
// and as the one index of an element of every variable, in range and out.
TEST_F(ExpressionPlanTest, SimpleFormsRunAsTheDecoderRunsThem) {
  std::vector<std::pair<std::string, ExpressionBuilder>> operands = {
      {"0", X().Int(0)},           {"-1", X().Int(-1)},      {"3", X().Int(3)},
      {"min", X().Int(INT64_MIN)}, {"2.5", X().Double(2.5)}, {"-0.5", X().Double(-0.5)},
  };
  for (const uint16_t n : NAMED) {
    operands.emplace_back("v" + std::to_string(n), X().Var(n));
    operands.emplace_back("`v" + std::to_string(n), X().Var(n, '`'));
  }
  std::vector<std::pair<std::string, ExpressionBuilder>> programs = operands;
  for (const auto& [left, a] : operands)
    for (const auto& [right, b] : operands)
      for (const char op : std::string("+-*/%"))
        programs.emplace_back(left + op + right, ExpressionBuilder(a).Then(b).Op(op));
  for (const uint16_t n : NAMED)
    for (const auto& [index, e] :
         std::vector<std::pair<std::string, ExpressionBuilder>>{{"0", X().Int(0)},
                                                                {"2", X().Int(2)},
                                                                {"-1", X().Int(-1)},
                                                                {"5", X().Int(5)},
                                                                {"1.9", X().Double(1.9)},
                                                                {"v1000-39", X().Var(1000).Int(39).Op('-')},
                                                                {"v1005*-1", X().Var(1005).Int(-1).Op('*')},
                                                                {"v1003", X().Var(1003)},
                                                                {"v1200", X().Var(1200)},
                                                                {"1+`v1000", X().Int(1).Var(1000, '`').Op('+')}}) {
      programs.emplace_back("v" + std::to_string(n) + "[" + index + "]", X().Element(n, {e}));
      programs.emplace_back("#v" + std::to_string(n) + "[" + index + "]", X().Element(n, {e}, '#'));
    }
  for (const auto& [what, program] : programs) {
    ExpectSameRuns(program.bytes(), what);
    if (HasFailure()) return;
  }
}

// The plan entries of an expression kind take the mode, conversion and
// result of the kind's entry in g_evaluatorTable, kinds without an entry
// included.
TEST_F(ExpressionPlanTest, PlanEntriesFollowTheEvaluatorTable) {
  const ExpressionBuilder programs[] = {X().Double(7.75).Int(2).Op('/'), X().Var(1003).Text("z").Op('+'),
                                        X().Var(1002).Op('s'), X().Int(3).Op('s').Text("4").Op('+')};
  for (int kind = 0; kind < 12; ++kind) {
    for (const ExpressionBuilder& p : programs) {
      const std::string what = "kind " + std::to_string(kind) + " " + tools::DecodeExpression(p.bytes());
      std::vector<PlanOp> plan;
      TranslateExpression(p.data(), p.size(), false, true, plan);
      const auto k = static_cast<uint8_t>(kind);
      ResetErrorReporter();
      const int64_t integer = g_evaluatorTable[k].integer(p.data(), p.size());
      const size_t integerReports = ErrorReports().size();
      ResetErrorReporter();
      EXPECT_EQ(PlanInteger(k, plan.data()), integer) << what;
      EXPECT_EQ(ErrorReports().size(), integerReports) << what;
      const double decimal = g_evaluatorTable[k].decimal(p.data(), p.size());
      EXPECT_EQ(PlanDecimal(k, plan.data()), decimal) << what;
      char expected[TEXT_BUFFER_SIZE] = "untouched";
      char got[TEXT_BUFFER_SIZE] = "untouched";
      const int32_t n = g_evaluatorTable[k].text(expected, p.data(), p.size());
      EXPECT_EQ(PlanText(k, got, plan.data()), n) << what;
      EXPECT_STREQ(got, expected) << what;
    }
  }
}

// A program that only names a variable, as the target of an assignment:
// where NameNumberScalar takes it (a user variable of a number type), it
// leaves all that the decoder's run leaves in the kind's mode; elsewhere it
// does nothing and the plan runs.
uint8_t g_namingKind = 0;
bool g_named = false;

int32_t NameThroughPlan(const uint8_t* bytecode, uint32_t length) {
  std::vector<PlanOp> plan;
  TranslateExpression(bytecode, length, false, true, plan);
  g_named = NameNumberScalar(g_namingKind, plan.data()) != nullptr;
  return g_evaluator.lastRunResult;
}

TEST_F(ExpressionPlanTest, NamedScalarsLeaveWhatTheDecoderLeaves) {
  ASSERT_TRUE(tools::MakeDecimalVariable(1007, {}, {-1e300}));
  ASSERT_TRUE(tools::MakeIntegerVariable(1008, {0}));  // no elements
  std::set<std::pair<int, int>> taken;                 // variable and kind
  for (const uint16_t n : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1050, 1200, 10, 48}) {
    for (const uint8_t sigil : {tools::SIGIL_BYTE_NONE, uint8_t{'`'}, uint8_t{'#'}}) {
      for (int kind = 0; kind < 12; ++kind) {
        const std::vector<uint8_t> program = X().Var(n, sigil).bytes();
        const std::string what = tools::DecodeExpression(program) + " kind " + std::to_string(kind);
        g_namingKind = static_cast<uint8_t>(kind);
        g_evaluator.lastRunResult = -5;
        const test::ExpressionOutcome untouched =
            test::RunOneWay({1, 0, 1}, {}, [](const uint8_t*, uint32_t) { return g_evaluator.lastRunResult; });
        const test::ExpressionOutcome named = test::RunOneWay({1, 0, 1}, program, NameThroughPlan);
        if (!g_named) {
          EXPECT_EQ(named, untouched) << what;
          continue;
        }
        taken.emplace(n, kind);
        const uint8_t mode =
            g_evaluatorTable[kind].integer == EvalIntExpression ? EVAL_MODE_INTEGER : EVAL_MODE_DECIMAL;
        EXPECT_EQ(g_evaluator.evalMode, mode) << what;
        const test::ExpressionOutcome decoded = test::RunOneWay({mode, 0, 1}, program, RunExpressionDecoded);
        EXPECT_EQ(named, decoded) << what << "\n decoded " << decoded.Describe() << "\n named " << named.Describe();
      }
    }
  }
  // The user variables of a number type with elements (element 0 of an
  // array), by every kind with an integer entry.
  std::set<std::pair<int, int>> numbers;
  for (const int n : {1000, 1001, 1002, 1004, 1005, 1006, 1007})
    for (int kind = 1; kind <= 4; ++kind) numbers.emplace(n, kind);
  EXPECT_EQ(taken, numbers);
}

// The argument records of a loaded script file have their plans, made when
// it loads and dropped with it; a context of another file finds none.
TEST(ScriptFilePlans, RecordsOfALoadedFileHavePlansThatGoWithIt) {
  ResetEngine();
  tools::ScriptWriter script;
  script.Label("SYSTEM_START");
  script.Add(SLOT_LET, {tools::Argument(0, X().Var(1000), 1), tools::Argument(1, X().Int(5).Int(6).Op('*'), 1)});
  // Damaged: reported when it runs, not when the file loads.
  script.Add(SLOT_LET, {tools::Argument(0, X().Var(1000), 1), tools::Argument(1, X().Bytes({'B', 9}), 1)});
  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  test::ProjectFolder folder;
  ASSERT_EQ(test::WriteAndLoadMainScript(project, script, folder), 0);
  ASSERT_NE(g_loadedScripts[0], nullptr);
  const ScriptPlans* first = g_loadedScripts[0]->plans;
  ASSERT_NE(first, nullptr);
  TaskContext task{};
  CopyScriptPointers(&task, 0);
  int records = 0;
  for (int32_t i = 0; i < task.instructionCount; ++i)
    for (int k = 0; k < task.argCounts[i]; ++k, ++records)
      EXPECT_NE(RecordPlanOf(&task, task.argRecords[i] + ARGUMENT_RECORD_SIZE * k), nullptr) << i << " " << k;
  EXPECT_EQ(records, 4);
  EXPECT_TRUE(ErrorReports().empty());
  // Declarations and refused variables run the bytes.
  g_declarationMode = 1;
  EXPECT_EQ(RecordPlanOf(&task, task.argRecords[task.instructionCount - 1]), nullptr);
  g_declarationMode = 0;
  InstallOpcodeTable(0);
  EXPECT_EQ(RecordPlanOf(&task, task.argRecords[task.instructionCount - 1]), nullptr);
  InstallOpcodeTable(1);

  // A context points at its file's plans as it points at its records: it
  // is pointed at the file again after the file is loaded anew.
  FreeLoadedScripts();
  EXPECT_EQ(g_loadedScripts[0], nullptr);
  ASSERT_EQ(LoadScriptFile(0), 1);
  ASSERT_NE(g_loadedScripts[0]->plans, nullptr);
  CopyScriptPointers(&task, 0);
  EXPECT_NE(RecordPlanOf(&task, task.argRecords[task.instructionCount - 1]), nullptr);
  ResetEngine();
}

}  // namespace
}  // namespace vt
