// Writing the layer commands into a script, with the argument ids of our
// command definitions: deleting a layer and reading its properties.
//
//   FlowWriter w;
//   WriteObjectDelete(w, X().Text("bg"), X().Int(3));            // deletes bg.3
//   WriteObjectInfo(w, {.path = X().Text("bg"),
//                       .selectors = {{INFO_ARG_WIDTH, X().Int(1)}},
//                       .target = X().Var(1000, '`')});
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "layers/commands/layer_commands.h"  // SLOT_OBJECT_*, INFO_ARG_*
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The path is a text expression; the number, when given, is appended to
// the name as "." and its digits.
void WriteObjectDelete(FlowWriter& w, const ExpressionBuilder& path,
                       std::optional<ExpressionBuilder> number = std::nullopt);

// The property command. Selectors are written in the order given (the
// command takes the first of its own order that is present); the target
// names an element by reference.
struct ObjectInfoCall {
  ExpressionBuilder path;
  std::optional<ExpressionBuilder> number;
  std::vector<std::pair<int, ExpressionBuilder>> selectors;  // INFO_ARG_* and its value
  std::optional<ExpressionBuilder> target;
  std::optional<ExpressionBuilder> x;
  std::optional<ExpressionBuilder> y;
};
void WriteObjectInfo(FlowWriter& w, const ObjectInfoCall& call);

}  // namespace vt::tools
