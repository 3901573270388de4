// Writing the layer set command into a script, with the argument ids of our
// command definitions (layers/commands/layer_set_command.h). Every argument may be
// given with any assign operator; texts go as text expressions.
//
//   FlowWriter w;
//   WriteLayerSet(w, LayerSetCall(X().Text("bg")).Number(X().Int(5)).Text(LAYER_ARG_IMAGE, X().Text("bg")));
//   WriteLayerSet(w, LayerSetCall(X().Text("bg.5")).Set(LAYER_ARG_X, X().Int(4), ASSIGN_ADD));
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "layers/commands/layer_set_command.h"  // SLOT_LAYER_SET, LAYER_ARG_*
#include "script/command_arguments.h"           // ASSIGN_*
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

class LayerSetCall {
 public:
  explicit LayerSetCall(ExpressionBuilder path) : path_(std::move(path)) {}
  LayerSetCall& Number(ExpressionBuilder n);
  // A number argument with its operator.
  LayerSetCall& Set(int id, ExpressionBuilder value, int32_t op = ASSIGN_SET);
  LayerSetCall& Set(int id, int64_t value, int32_t op = ASSIGN_SET);
  // A text argument (image, share, alpha source, mask, second layer).
  LayerSetCall& Text(int id, ExpressionBuilder value);

  struct Value {
    int id;
    ExpressionBuilder value;
    int32_t op;
    bool text;
  };
  const ExpressionBuilder& path() const { return path_; }
  const std::optional<ExpressionBuilder>& number() const { return number_; }
  const std::vector<Value>& values() const { return values_; }

 private:
  ExpressionBuilder path_;
  std::optional<ExpressionBuilder> number_;
  std::vector<Value> values_;
};

void WriteLayerSet(FlowWriter& w, const LayerSetCall& call);

}  // namespace vt::tools
