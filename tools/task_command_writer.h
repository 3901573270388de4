// Writing the task and mathematics commands into a script, with the
// argument ids of our command definitions.
//
//   FlowWriter w;
//   TaskStartCall counter;
//   counter.name = X().Text("counter");
//   counter.label = X().Text("COUNTER");
//   WriteTaskStart(w, counter);
//   WriteTaskInfo(w, X().Text("counter"), X().Var(1000), TaskQuery::EXISTS);
//   WriteMath(w, MathOperation::RANDOM, X().Var(1001), MathOperand{X().Int(1)}, MathOperand{X().Int(6)});
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "script/commands/math_commands.h"  // SLOT_MATH and the operation ids
#include "script/commands/task_commands.h"  // SLOT_TASK_* and the argument ids
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

struct TaskStartCall {
  std::optional<ExpressionBuilder> name;  // text; none: the running task
  std::optional<ExpressionBuilder> runFlag1;
  std::optional<ExpressionBuilder> runFlag2;
  std::optional<ExpressionBuilder> order;
  uint8_t orderOperator = LET_SET;           // LET_SET .. LET_DIV
  std::vector<ExpressionBuilder> integers;   // parameters 1.. (at most 10)
  std::vector<ExpressionBuilder> decimals;   // parameters 1.. (at most 10)
  std::optional<ExpressionBuilder> label;    // text
  std::optional<ExpressionBuilder> context;  // text: a task-context text
  bool rerun = false;
};
void WriteTaskStart(FlowWriter& w, const TaskStartCall& call);
// Ends the named task, or the running one without a name.
void WriteTaskEnd(FlowWriter& w, std::optional<ExpressionBuilder> name = std::nullopt);

enum class TaskQuery : uint8_t {
  EXISTS = TASK_INFO_EXISTS,
  RUN_FLAG_1 = TASK_INFO_RUN_FLAG_1,
  RUN_FLAG_2 = TASK_INFO_RUN_FLAG_2,
  ORDER = TASK_INFO_ORDER,
  FILE_NAME = TASK_INFO_FILE_NAME,
  FILE_NUMBER = TASK_INFO_FILE_NUMBER,
  LINE = TASK_INFO_LINE,
  OUTER_FILE_NAME = TASK_INFO_OUTER_FILE_NAME,
  OUTER_FILE_NUMBER = TASK_INFO_OUTER_FILE_NUMBER,
  OUTER_LINE = TASK_INFO_OUTER_LINE,
  MESSAGE_WORD_1 = TASK_INFO_MESSAGE_WORD_1,
  MESSAGE_WORD_2 = TASK_INFO_MESSAGE_WORD_2,
  BLOCK_DEPTH = TASK_INFO_BLOCK_DEPTH,
  CALL_DEPTH = TASK_INFO_CALL_DEPTH,
  LOOP_DEPTH = TASK_INFO_LOOP_DEPTH,
  CONTEXT = TASK_INFO_CONTEXT,
};
// One query of the named task (or the running one) into the destination
// (a variable read, which names the element).
void WriteTaskInfo(FlowWriter& w, std::optional<ExpressionBuilder> name, const ExpressionBuilder& destination,
                   TaskQuery query);

enum class ScriptFileQuery : uint8_t {
  NAME = SCRIPT_INFO_NAME,
  COUNT = SCRIPT_INFO_COUNT,
  VALUE = SCRIPT_INFO_VALUE,
  EMOTE = SCRIPT_INFO_EMOTE,
};
// With the 1-based file index when given.
void WriteScriptFileInfo(FlowWriter& w, ScriptFileQuery query, const ExpressionBuilder& destination,
                         std::optional<ExpressionBuilder> file = std::nullopt);

enum class MathOperation : uint8_t {
  SIN = MATH_SIN,
  ASIN = MATH_ASIN,
  SINH = MATH_SINH,
  COS = MATH_COS,
  ACOS = MATH_ACOS,
  COSH = MATH_COSH,
  TAN = MATH_TAN,
  ATAN = MATH_ATAN,
  ATAN2 = MATH_ATAN2,
  TANH = MATH_TANH,
  SQRT = MATH_SQRT,
  ABS = MATH_ABS,
  EXP = MATH_EXP,
  LOG = MATH_LOG,
  LOG10 = MATH_LOG10,
  POW = MATH_POW,
  RANDOM = MATH_RANDOM,
  CRC32 = MATH_CRC32,
};
// An operand with the expression kind the command evaluates it by.
struct MathOperand {
  ExpressionBuilder expression;
  uint8_t kind = KIND_INTEGER;
};
void WriteMath(FlowWriter& w, MathOperation operation, const ExpressionBuilder& destination,
               std::optional<MathOperand> first = std::nullopt, std::optional<MathOperand> second = std::nullopt,
               std::optional<ExpressionBuilder> text = std::nullopt);
// The geometry formula over an integer and a decimal array variable.
void WriteComputeGeometry(FlowWriter& w, uint16_t integers, uint16_t decimals);

}  // namespace vt::tools
