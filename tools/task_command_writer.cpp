/*
 * Turns task, script-file, mathematics and geometry calls into argument lists added to a shared
 * FlowWriter under their command slots. Optional inputs become arguments only when present, and
 * several commands select what they do by writing a query or operation id as an argument id with
 * the value 1.
 */
#include "tools/task_command_writer.h"

#include <stdexcept>

namespace vt::tools {

namespace {
ExpressionBuilder One() { return ExpressionBuilder().Int(1); }
}  // namespace

void WriteTaskStart(FlowWriter& w, const TaskStartCall& call) {
  // Checked before anything is built, so an oversized call throws and leaves the writer unchanged.
  if (call.integers.size() > TASK_START_PARAMETERS || call.decimals.size() > TASK_START_PARAMETERS)
    throw std::invalid_argument("a task takes at most 10 integer and 10 decimal parameters");
  std::vector<ScriptArgument> args;
  if (call.name) args.push_back(Argument(TASK_START_NAME, *call.name, KIND_TEXT));
  if (call.runFlag1) args.push_back(Argument(TASK_START_RUN_FLAG_1, *call.runFlag1));
  if (call.runFlag2) args.push_back(Argument(TASK_START_RUN_FLAG_2, *call.runFlag2));
  // The order is the one argument written with an operator, taken from orderOperator.
  if (call.order) args.push_back(Argument(TASK_START_ORDER, *call.order, KIND_INTEGER, call.orderOperator));
  // Parameters take consecutive argument ids, so the third integer goes under TASK_START_FIRST_INT
  // + 2.
  for (size_t k = 0; k < call.integers.size(); ++k)
    args.push_back(Argument(static_cast<uint8_t>(TASK_START_FIRST_INT + k), call.integers[k]));
  for (size_t k = 0; k < call.decimals.size(); ++k)
    args.push_back(Argument(static_cast<uint8_t>(TASK_START_FIRST_DECIMAL + k), call.decimals[k]));
  if (call.label) args.push_back(Argument(TASK_START_LABEL, *call.label, KIND_TEXT));
  if (call.context) args.push_back(Argument(TASK_START_CONTEXT, *call.context, KIND_TEXT));
  // Rerun is written as the constant 1 only when set; false writes nothing.
  if (call.rerun) args.push_back(Argument(TASK_START_RERUN, One()));
  w.Add(SLOT_TASK_START, std::move(args));
}

void WriteTaskEnd(FlowWriter& w, std::optional<ExpressionBuilder> name) {
  std::vector<ScriptArgument> args;
  // The task name is written under argument id 0.
  if (name) args.push_back(Argument(0, *name, KIND_TEXT));
  w.Add(SLOT_TASK_END, std::move(args));
}

void WriteTaskInfo(FlowWriter& w, std::optional<ExpressionBuilder> name, const ExpressionBuilder& destination,
                   TaskQuery query) {
  std::vector<ScriptArgument> args;
  if (name) args.push_back(Argument(TASK_INFO_NAME, *name, KIND_TEXT));
  args.push_back(Argument(TASK_INFO_DESTINATION, destination));
  // The query's enum value is the argument id, marked with 1.
  args.push_back(Argument(static_cast<uint8_t>(query), One()));
  w.Add(SLOT_TASK_INFO, std::move(args));
}

void WriteScriptFileInfo(FlowWriter& w, ScriptFileQuery query, const ExpressionBuilder& destination,
                         std::optional<ExpressionBuilder> file) {
  std::vector<ScriptArgument> args{Argument(SCRIPT_INFO_DESTINATION, destination),
                                   Argument(static_cast<uint8_t>(query), One())};
  // The file index comes after the destination and the query selector.
  if (file) args.push_back(Argument(SCRIPT_INFO_FILE, *file));
  w.Add(SLOT_SCRIPT_FILE_INFO, std::move(args));
}

void WriteMath(FlowWriter& w, MathOperation operation, const ExpressionBuilder& destination,
               std::optional<MathOperand> first, std::optional<MathOperand> second,
               std::optional<ExpressionBuilder> text) {
  std::vector<ScriptArgument> args{Argument(MATH_DESTINATION, destination)};
  if (first) args.push_back(Argument(MATH_FIRST, first->expression, first->kind));
  if (second) args.push_back(Argument(MATH_SECOND, second->expression, second->kind));
  if (text) args.push_back(Argument(MATH_TEXT, *text, KIND_TEXT));
  // The operation selector is always appended last, after the destination and any operands.
  args.push_back(Argument(static_cast<uint8_t>(operation), One()));
  w.Add(SLOT_MATH, std::move(args));
}

void WriteComputeGeometry(FlowWriter& w, uint16_t integers, uint16_t decimals) {
  // Both operands are whole arrays of the integer and decimal variables with these numbers.
  w.Add(SLOT_COMPUTE_GEOMETRY, {Argument(GEOMETRY_INTEGERS, ExpressionBuilder().WholeArray(integers)),
                                Argument(GEOMETRY_DECIMALS, ExpressionBuilder().WholeArray(decimals))});
}

}  // namespace vt::tools
