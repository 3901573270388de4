// Writing the message commands into a script, with the argument ids of our
// command definitions: text as its bytes, values by expression kind, the
// window's settings and marks, its queries and the message end.
//
//   FlowWriter w;
//   WriteMessageSettings(w, {.target = X().Text("msg"), .charDelay = 40});
//   WriteMessageText(w, "こんにちは");          // CP932 bytes
//   WriteMessageValue(w, X().Var(1000), KIND_INTEGER);
//   WriteMessageEnd(w);
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/commands/message_commands.h"  // SLOT_MESSAGE_* and the argument ids
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

// The text command: the bytes go into the expression area as they stand.
void WriteMessageText(FlowWriter& w, std::string_view cp932);
// The value command: the operand evaluated by `kind` (KIND_INTEGER,
// KIND_DECIMAL or KIND_TEXT).
void WriteMessageValue(FlowWriter& w, const ExpressionBuilder& value, uint8_t kind);
// The message end with the two words the compiler leaves in its record.
void WriteMessageEnd(FlowWriter& w, uint32_t word1 = 0, uint32_t word2 = 0);

struct MessageSettingsCall {
  std::optional<ExpressionBuilder> target;  // layer path, a text
  std::optional<int64_t> mode;
  std::array<std::optional<int64_t>, 4> advanceKeys;
  std::array<std::optional<int64_t>, 4> skipKeys;
  std::optional<int64_t> charDelay;
  bool wait = false;        // 'C'
  bool newLine = false;     // 'R'
  bool newPage = false;     // 'P'
  bool newLineAlt = false;  // 'r'
  bool newPageAlt = false;  // 'p'
  bool clear = false;
  std::optional<int64_t> lineFeedAtEnd;
  std::optional<int64_t> newPageAtEnd;
  std::optional<int64_t> waitAtEnd;
};
void WriteMessageSettings(FlowWriter& w, const MessageSettingsCall& call);

enum class MessageQuery : uint8_t {
  MODE = MESSAGE_INFO_MODE,
  PEN_X = MESSAGE_INFO_PEN_X,
  PEN_Y = MESSAGE_INFO_PEN_Y,
  WAITING = MESSAGE_INFO_WAITING,
  LINE_FEED_AT_END = MESSAGE_INFO_LINE_FEED_AT_END,
  NEW_PAGE_AT_END = MESSAGE_INFO_NEW_PAGE_AT_END,
  WAIT_AT_END = MESSAGE_INFO_WAIT_AT_END,
};
// One query into the destination (a variable read, which names the element).
void WriteMessageInfo(FlowWriter& w, MessageQuery query, const ExpressionBuilder& destination);

}  // namespace vt::tools
