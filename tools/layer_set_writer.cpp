/*
 * LayerSetCall gathers the layer set command's arguments through chained calls, and WriteLayerSet
 * writes them as one record: the path as text, the optional number, then each value in the order
 * added, with its own kind and assign operator.
 */
#include "tools/layer_set_writer.h"

#include <utility>

namespace vt::tools {

LayerSetCall& LayerSetCall::Number(ExpressionBuilder n) {
  number_ = std::move(n);
  return *this;
}

LayerSetCall& LayerSetCall::Set(int id, ExpressionBuilder value, int32_t op) {
  values_.push_back({id, std::move(value), op, false});
  return *this;
}

// Wraps the integer in an integer expression and defers to the expression overload.
LayerSetCall& LayerSetCall::Set(int id, int64_t value, int32_t op) {
  ExpressionBuilder e;
  e.Int(value);
  return Set(id, std::move(e), op);
}

// Text values always use ASSIGN_SET.
LayerSetCall& LayerSetCall::Text(int id, ExpressionBuilder value) {
  values_.push_back({id, std::move(value), ASSIGN_SET, true});
  return *this;
}

void WriteLayerSet(FlowWriter& w, const LayerSetCall& call) {
  std::vector<ScriptArgument> args{Argument(LAYER_ARG_PATH, call.path(), KIND_TEXT)};
  // The number is omitted unless Number was called; a later call replaces an earlier one.
  if (call.number()) args.push_back(Argument(LAYER_ARG_NUMBER, *call.number()));
  for (const LayerSetCall::Value& v : call.values()) {
    args.push_back(
        Argument(static_cast<uint8_t>(v.id), v.value, v.text ? KIND_TEXT : KIND_INTEGER, static_cast<uint8_t>(v.op)));
  }
  w.Add(SLOT_LAYER_SET, std::move(args));
}

}  // namespace vt::tools
