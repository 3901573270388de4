/*
 * Collects an emote call's arguments as (id, expression, text flag) in the order they were set. It
 * then hands them to the flow writer under the control slot or the query slot, one script argument
 * per recorded value, each keeping its id.
 */
#include "tools/emote_command_writer.h"

#include <utility>

namespace vt::tools {

namespace {

// Text values become KIND_TEXT arguments and all others KIND_INTEGER. Order is kept as set, and an
// id set twice is written twice.
std::vector<ScriptArgument> Arguments(const EmoteCall& call) {
  std::vector<ScriptArgument> args;
  for (const EmoteCall::Value& v : call.values())
    args.push_back(Argument(static_cast<uint8_t>(v.id), v.value, v.text ? KIND_TEXT : KIND_INTEGER));
  return args;
}

}  // namespace

EmoteCall& EmoteCall::Layer(ExpressionBuilder name, std::optional<ExpressionBuilder> number) {
  Text(EMOTE_ARG_NAME, std::move(name));
  if (number) Number(std::move(*number));
  return *this;
}

EmoteCall& EmoteCall::Number(ExpressionBuilder number) { return Set(EMOTE_ARG_NUMBER, std::move(number)); }

EmoteCall& EmoteCall::Set(int id, ExpressionBuilder value) {
  values_.push_back({id, std::move(value), false});
  return *this;
}

EmoteCall& EmoteCall::Set(int id, int64_t value) {
  ExpressionBuilder e;
  e.Int(value);
  return Set(id, std::move(e));
}

EmoteCall& EmoteCall::Text(int id, ExpressionBuilder value) {
  values_.push_back({id, std::move(value), true});
  return *this;
}

void WriteEmoteControl(FlowWriter& w, const EmoteCall& call) { w.Add(SLOT_EMOTE_CONTROL, Arguments(call)); }

void WriteEmoteQuery(FlowWriter& w, const EmoteCall& call) { w.Add(SLOT_EMOTE_QUERY, Arguments(call)); }

}  // namespace vt::tools
