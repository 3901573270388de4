// Writing the motion-player commands into a script, with the argument ids
// of our command definitions: the control command (timelines, switches,
// values, variables) and the query into an element.
//
//   FlowWriter w;
//   WriteEmoteControl(w, EmoteCall().Layer(X().Text("chara"), X().Int(3))
//                            .Text(EMOTE_ARG_TIMELINE, X().Text("wave")).Set(EMOTE_ARG_PLAY, 1));
//   WriteEmoteQuery(w, EmoteCall().Layer(X().Text("chara.3")).Set(EMOTE_QUERY_PLAYING, 1)
//                          .Set(EMOTE_QUERY_OUTPUT, X().Var(1000, '`')));
#pragma once
#include <optional>
#include <vector>

#include "media/commands/emote_commands.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

class EmoteCall {
 public:
  // The layer by name, and a number when given.
  EmoteCall& Layer(ExpressionBuilder name, std::optional<ExpressionBuilder> number = std::nullopt);
  // The layer by number alone.
  EmoteCall& Number(ExpressionBuilder number);
  EmoteCall& Set(int id, ExpressionBuilder value);
  EmoteCall& Set(int id, int64_t value);
  EmoteCall& Text(int id, ExpressionBuilder value);

  struct Value {
    int id;
    ExpressionBuilder value;
    bool text;
  };
  const std::vector<Value>& values() const { return values_; }

 private:
  std::vector<Value> values_;
};

void WriteEmoteControl(FlowWriter& w, const EmoteCall& call);
void WriteEmoteQuery(FlowWriter& w, const EmoteCall& call);

}  // namespace vt::tools
