/*
 * Writes the message commands into a FlowWriter. Text goes in as raw bytes without an
 * ExpressionBuilder, and a value goes as one operand of a chosen kind. The settings command
 * collects optional values and flags, and the info command names its query by argument id.
 * WriteMessageEnd fills its record's fields directly from two words.
 */
#include "tools/message_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {

// An integer-literal argument under the given id, with Argument's default kind.
ScriptArgument Int(int id, int64_t value) { return Argument(static_cast<uint8_t>(id), ExpressionBuilder().Int(value)); }

}  // namespace

void WriteMessageText(FlowWriter& w, std::string_view cp932) {
  ScriptArgument text;
  text.id = MESSAGE_APPEND_OPERAND;
  text.kind = KIND_TEXT;
  // The bytes are copied unchanged here, with no conversion and no terminator added.
  text.expression.assign(cp932.begin(), cp932.end());
  w.Add(SLOT_MESSAGE_APPEND_TEXT, {text});
}

void WriteMessageValue(FlowWriter& w, const ExpressionBuilder& value, uint8_t kind) {
  w.Add(SLOT_MESSAGE_APPEND_VALUE, {Argument(MESSAGE_APPEND_OPERAND, value, kind)});
}

void WriteMessageEnd(FlowWriter& w, uint32_t word1, uint32_t word2) {
  // The record's first four bytes are the first word, its length field the
  // second; no operand is read.
  ScriptArgument words;
  // word1 is split low byte first: 0x04030201 gives id 1, unused 2, kind 3 and op 4.
  words.id = static_cast<uint8_t>(word1);
  words.unused = static_cast<uint8_t>(word1 >> 8);
  words.kind = static_cast<uint8_t>(word1 >> 16);
  words.op = static_cast<uint8_t>(word1 >> 24);
  words.length = word2;
  words.offset = 0;
  w.Add(SLOT_MESSAGE_END, {words});
}

void WriteMessageSettings(FlowWriter& w, const MessageSettingsCall& call) {
  std::vector<ScriptArgument> args;
  if (call.target) args.push_back(Argument(MESSAGE_SET_TARGET, *call.target, KIND_TEXT));
  if (call.mode) args.push_back(Int(MESSAGE_SET_MODE, *call.mode));
  for (int k = 0; k < 4; ++k) {
    // Key k goes under the first id plus k, advance before skip at each k, so the output
    // interleaves advance 0, skip 0, advance 1, and so on.
    if (call.advanceKeys[k]) args.push_back(Int(MESSAGE_SET_FIRST_ADVANCE_KEY + k, *call.advanceKeys[k]));
    if (call.skipKeys[k]) args.push_back(Int(MESSAGE_SET_FIRST_SKIP_KEY + k, *call.skipKeys[k]));
  }
  if (call.charDelay) args.push_back(Int(MESSAGE_SET_CHAR_DELAY, *call.charDelay));
  // Each flag writes the value 1 and is left out when false; the at-end settings write their given
  // values.
  if (call.newLine) args.push_back(Int(MESSAGE_SET_LINE, 1));
  if (call.newPage) args.push_back(Int(MESSAGE_SET_PAGE, 1));
  if (call.newLineAlt) args.push_back(Int(MESSAGE_SET_LINE_ALT, 1));
  if (call.newPageAlt) args.push_back(Int(MESSAGE_SET_PAGE_ALT, 1));
  if (call.wait) args.push_back(Int(MESSAGE_SET_WAIT, 1));
  if (call.clear) args.push_back(Int(MESSAGE_SET_CLEAR, 1));
  if (call.lineFeedAtEnd) args.push_back(Int(MESSAGE_SET_LINE_FEED_AT_END, *call.lineFeedAtEnd));
  if (call.newPageAtEnd) args.push_back(Int(MESSAGE_SET_NEW_PAGE_AT_END, *call.newPageAtEnd));
  if (call.waitAtEnd) args.push_back(Int(MESSAGE_SET_WAIT_AT_END, *call.waitAtEnd));
  w.Add(SLOT_MESSAGE_SETTINGS, std::move(args));
}

void WriteMessageInfo(FlowWriter& w, MessageQuery query, const ExpressionBuilder& destination) {
  // The query is chosen by its argument id with value 1, followed by the destination.
  w.Add(SLOT_MESSAGE_INFO, {Int(static_cast<int>(query), 1), Argument(MESSAGE_INFO_DESTINATION, destination)});
}

}  // namespace vt::tools
