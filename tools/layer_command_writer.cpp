/*
 * Writes the layer delete and property commands into a FlowWriter. Both begin with the name
 * arguments from NameArguments: the path as text, then the optional number. The property command
 * then appends its selectors, target and coordinates, in that order.
 */
#include "tools/layer_command_writer.h"

namespace vt::tools {

namespace {

constexpr uint8_t ARG_NAME = 0;
constexpr uint8_t ARG_NUMBER = 1;

// Argument ids 0 and 1 are shared by both commands. The number uses Argument's default kind.
std::vector<ScriptArgument> NameArguments(const ExpressionBuilder& path, const std::optional<ExpressionBuilder>& n) {
  std::vector<ScriptArgument> args{Argument(ARG_NAME, path, KIND_TEXT)};
  if (n) args.push_back(Argument(ARG_NUMBER, *n));
  return args;
}

}  // namespace

void WriteObjectDelete(FlowWriter& w, const ExpressionBuilder& path, std::optional<ExpressionBuilder> number) {
  w.Add(SLOT_OBJECT_DELETE, NameArguments(path, number));
}

void WriteObjectInfo(FlowWriter& w, const ObjectInfoCall& call) {
  std::vector<ScriptArgument> args = NameArguments(call.path, call.number);
  for (const auto& [id, value] : call.selectors) args.push_back(Argument(static_cast<uint8_t>(id), value));
  if (call.target) args.push_back(Argument(INFO_ARG_TARGET, *call.target));
  if (call.x) args.push_back(Argument(INFO_ARG_X, *call.x));
  if (call.y) args.push_back(Argument(INFO_ARG_Y, *call.y));
  w.Add(SLOT_OBJECT_INFO, std::move(args));
}

}  // namespace vt::tools
