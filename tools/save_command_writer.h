// Writing the save data commands into a script, with the argument ids of
// our command definitions.
//
//   FlowWriter w;
//   WriteSaveData(w, {.name = X().Text("game"), .dno = X().Int(5), .variable = X().Var(1000, '`')});
//   WriteLoadData(w, {.name = X().Text("game"), .dno = X().Int(5), .variable = X().WholeArray(1001)});
//   WriteClearDataBuffers(w);
#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "save/commands/save_commands.h"  // SLOT_* and the argument ids
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The arguments of a save or load command; each is given only when set.
// The variable is a reference: an element with the '`' sigil, or a whole
// array. Selectors (save only) name groups by type 1..3 and scope 1..4.
struct SaveDataCall {
  std::optional<ExpressionBuilder> name = {};  // a text expression
  std::optional<ExpressionBuilder> slot = {};
  std::optional<ExpressionBuilder> dno = {};
  std::optional<ExpressionBuilder> variable = {};
  std::optional<ExpressionBuilder> layer = {};  // a text expression
  std::optional<ExpressionBuilder> layerNumber = {};
  std::vector<std::pair<int, int>> selectors = {};  // type, scope
};

void WriteSaveData(FlowWriter& w, const SaveDataCall& call);
void WriteLoadData(FlowWriter& w, const SaveDataCall& call);
void WriteClearDataBuffers(FlowWriter& w);

}  // namespace vt::tools
