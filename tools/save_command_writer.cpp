/*
 * Builds the argument lists of the save, load and clear-buffers commands from a SaveDataCall and
 * adds each command through a FlowWriter.
 */
#include "tools/save_command_writer.h"

namespace vt::tools {

namespace {

std::vector<ScriptArgument> CommonArguments(const SaveDataCall& call) {
  std::vector<ScriptArgument> args;
  // Each argument is added only when its field is set, always in this order. The name and the
  // layer are flagged as text arguments.
  if (call.name) args.push_back(Argument(SAVE_ARG_NAME, *call.name, KIND_TEXT));
  if (call.slot) args.push_back(Argument(SAVE_ARG_SLOT, *call.slot));
  if (call.dno) args.push_back(Argument(SAVE_ARG_DNO, *call.dno));
  if (call.variable) args.push_back(Argument(SAVE_ARG_VARIABLE, *call.variable));
  if (call.layer) args.push_back(Argument(SAVE_ARG_LAYER, *call.layer, KIND_TEXT));
  if (call.layerNumber) args.push_back(Argument(SAVE_ARG_LAYER_NUMBER, *call.layerNumber));
  return args;
}

}  // namespace

void WriteSaveData(FlowWriter& w, const SaveDataCall& call) {
  std::vector<ScriptArgument> args = CommonArguments(call);
  for (const auto& [type, scope] : call.selectors)
    args.push_back(Argument(static_cast<uint8_t>(SAVE_ARG_FIRST_SELECTOR + 4 * (type - 1) + (scope - 1)),
                            ExpressionBuilder().Int(1)));
  w.Add(SLOT_SAVE_DATA, std::move(args));
}

// Loading takes only the common arguments; any selectors are ignored.
void WriteLoadData(FlowWriter& w, const SaveDataCall& call) { w.Add(SLOT_LOAD_DATA, CommonArguments(call)); }

void WriteClearDataBuffers(FlowWriter& w) { w.Add(SLOT_CLEAR_DATA_BUFFERS); }

}  // namespace vt::tools
