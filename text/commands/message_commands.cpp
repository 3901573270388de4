/*
 * Carries out the script's message commands on the shared g_messageState. Each command first
 * evaluates its slot's arguments and returns -1 at once if that fails; Given then tells which
 * arguments the script supplied. The append commands take the first argument's operand bytes from
 * the task's expression area and add them as text. The settings command applies its given
 * arguments in a fixed order, the information command copies one state value into a variable
 * element, and the end command appends the closing marks and sets the task waiting.
 */
#include "text/commands/message_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/byte_order.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "common/input_state.h"
#include "layers/find_layer.h"
#include "layers/layer_record.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "text/message_state.h"

namespace vt {

namespace {

// Room for the longest text an expression gives, and for any decimal "%f"
// writes.
constexpr size_t VALUE_SCRATCH_SIZE = TEXT_BUFFER_SIZE + 512;

const ArgumentEntry* Given(int id) { return GivenArgument(id); }

// The operand bytes of the instruction's first argument record, or none
// when it has no record or the record's bytes lie outside the expression
// area.
bool FirstOperand(const uint8_t** bytes, uint32_t* length, uint8_t* kind) {
  *bytes = nullptr;
  *length = 0;
  *kind = 0;
  const TaskContext* task = g_currentTask;
  // With no arguments, no running task or no expression area there is no operand, and callers then
  // see bytes as null.
  if (g_commandArguments.argumentCount < 1 || task == nullptr || task->exprArea == nullptr) return false;
  const ArgumentEntry& a = g_commandArguments.entries[1];
  // The sum is taken in 64 bits so that offset plus length cannot wrap around and slip under
  // exprAreaSize.
  if (uint64_t{a.operandOffset} + a.operandLength > task->exprAreaSize) return false;
  *bytes = task->exprArea + a.operandOffset;
  *length = a.operandLength;
  *kind = static_cast<uint8_t>(a.expressionKind);
  return true;
}

// A key index as stored: anything outside 1..1023 is no key.
int32_t KeyIndex(int64_t value) {
  return value >= 1 && value < KEY_STATE_COUNT ? static_cast<int32_t>(value) : KEY_NONE;
}

// The settings command's new target. A path that does not resolve or names
// no layer changes nothing (the old target keeps its mark).
bool SetTarget(const char* path) {
  char resolved[PATH_BUFFER_SIZE];
  int8_t mode = 0;
  ObjectNode* node = FindLayer(path, resolved, &mode);
  if (mode < 0) return false;
  if (node == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(SLOT_MESSAGE_SETTINGS), resolved);
    return false;
  }
  MessageState& m = g_messageState;
  // The old target's mark is cleared before the new one is set, so these calls leave at most one
  // layer record with messageTarget set, and naming the same layer again leaves it marked.
  if (m.target != nullptr) {
    auto* old = static_cast<LayerRecord*>(m.target->payload);
    if (old != nullptr) old->messageTarget = 0;
  }
  m.target = node;
  auto* record = static_cast<LayerRecord*>(node->payload);
  if (record != nullptr) record->messageTarget = 1;
  return true;
}

bool IsOne(int id) {
  const ArgumentEntry* a = Given(id);
  return a != nullptr && a->value == 1;
}

}  // namespace

int32_t CmdMessageEnd() {
  TaskContext* task = g_currentTask;
  if (task == nullptr) return -1;
  const int32_t i = g_currentInstruction;
  // The compiler leaves two words in the instruction's first record.
  if (task->argCounts != nullptr && task->argRecords != nullptr && i >= 0 && i < task->instructionCount &&
      task->argCounts[i] >= 1) {
    const uint8_t* record = task->argRecords[i];
    task->messageWord1 = ReadLe32(record);
    task->messageWord2 = ReadLe32(record + 4);
  }
  MessageState& m = g_messageState;
  // In mode 0 nothing is shown: the message is emptied once it ends.
  const bool shown = m.mode != 0;
  // One slot for 'E', plus one per set end flag while shown: a nonzero mode with wait and new page
  // set needs 3, and mode 0 always needs 1.
  const size_t needed = (shown ? (m.waitAtEnd != 0) + (m.lineFeedAtEnd != 0) + (m.newPageAtEnd != 0) : 0) + 1;
  if (!MessageRoomFor(m.codeCount, needed, MESSAGE_CODE_LIMIT)) {
    ReportScriptError(ERROR_MESSAGE_TEXT_FULL, 1);
    return -1;
  }
  if (shown) {
    if (m.waitAtEnd != 0) AppendMessageMarks("C", 1, MarkAttributes::NONE);
    if (m.lineFeedAtEnd != 0) AppendMessageMarks("R", 1, MarkAttributes::SIZE);
    if (m.newPageAtEnd != 0) AppendMessageMarks("P", 1, MarkAttributes::NONE);
  } else {
    m.clearPending = 1;
  }
  AppendMessageMarks("E", 1, MarkAttributes::NONE);
  // The command returns -1 on every path; this flag is what holds the task until the typewriter
  // releases it.
  task->waitsForMessage = 1;
  return -1;
}

int32_t CmdMessageSettings() {
  if (EvaluateCommandArguments(SLOT_MESSAGE_SETTINGS) != 0) return -1;
  MessageState& m = g_messageState;
  if (const ArgumentEntry* a = Given(MESSAGE_SET_TARGET)) {
    // A target that cannot be set stops the command before any other argument is applied.
    if (!SetTarget(a->text != nullptr ? a->text : "")) return -1;
  }
  if (const ArgumentEntry* a = Given(MESSAGE_SET_MODE)) m.mode = static_cast<int8_t>(a->value);
  for (int k = 0; k < MESSAGE_KEY_COUNT; ++k) {
    // Only the keys given are replaced, and an out-of-range value stores KEY_NONE in that slot.
    if (const ArgumentEntry* a = Given(MESSAGE_SET_FIRST_ADVANCE_KEY + k)) g_advanceKeys[k] = KeyIndex(a->value);
  }
  for (int k = 0; k < MESSAGE_KEY_COUNT; ++k) {
    if (const ArgumentEntry* a = Given(MESSAGE_SET_FIRST_SKIP_KEY + k)) g_skipKeys[k] = KeyIndex(a->value);
  }
  if (const ArgumentEntry* a = Given(MESSAGE_SET_CHAR_DELAY)) {
    const int64_t v = a->value;
    // Clamped to 0..MESSAGE_MAX_CHAR_DELAY_MS: -5 becomes 0, and anything above the maximum
    // becomes the maximum.
    m.charDelay = static_cast<int32_t>(v < 0 ? 0 : v > MESSAGE_MAX_CHAR_DELAY_MS ? MESSAGE_MAX_CHAR_DELAY_MS : v);
  }
  // Returning early when shown also skips the line, page, clear and end-flag arguments that follow
  // in this call.
  if (IsOne(MESSAGE_SET_WAIT)) {
    if (!AppendMessageMarks("C", 1, MarkAttributes::SIZE)) return -1;
    // Shown text stops here for this pass: the typewriter takes over.
    if (m.mode != 0) return -1;
  }
  const struct {
    int id;
    const char* mark;
  } MARKS[] = {
      {MESSAGE_SET_LINE, "R"}, {MESSAGE_SET_PAGE, "P"}, {MESSAGE_SET_LINE_ALT, "r"}, {MESSAGE_SET_PAGE_ALT, "p"}};
  for (const auto& mark : MARKS) {
    // Marks go in table order (R, P, r, p), and the first append that fails ends the command with
    // the rest not applied.
    if (IsOne(mark.id) && !AppendMessageMarks(mark.mark, 1, MarkAttributes::SIZE)) return -1;
  }
  if (IsOne(MESSAGE_SET_CLEAR)) {
    m.clearPending = 1;
    ClearMessage();
  }
  if (const ArgumentEntry* a = Given(MESSAGE_SET_LINE_FEED_AT_END)) m.lineFeedAtEnd = static_cast<int32_t>(a->value);
  if (const ArgumentEntry* a = Given(MESSAGE_SET_NEW_PAGE_AT_END)) m.newPageAtEnd = static_cast<int32_t>(a->value);
  if (const ArgumentEntry* a = Given(MESSAGE_SET_WAIT_AT_END)) m.waitAtEnd = static_cast<int32_t>(a->value);
  return 0;
}

int32_t CmdMessageInfo() {
  if (EvaluateCommandArguments(SLOT_MESSAGE_INFO) != 0) return -1;
  const MessageState& m = g_messageState;
  const ArgumentEntry* destination = Given(MESSAGE_INFO_DESTINATION);
  const struct {
    int id;
    int64_t value;
  } QUERIES[] = {
      {MESSAGE_INFO_MODE, m.mode},
      {MESSAGE_INFO_PEN_X, m.penX},
      {MESSAGE_INFO_PEN_Y, m.penY},
      {MESSAGE_INFO_WAITING, m.waitingForKey},
      {MESSAGE_INFO_LINE_FEED_AT_END, m.lineFeedAtEnd},
      {MESSAGE_INFO_NEW_PAGE_AT_END, m.newPageAtEnd},
      {MESSAGE_INFO_WAIT_AT_END, m.waitAtEnd},
  };
  // Only the first query present in table order is answered. Without a destination nothing is
  // written, and later queries are ignored either way.
  for (const auto& q : QUERIES) {
    if (Given(q.id) == nullptr) continue;
    if (destination != nullptr) WriteElementInt(destination->variable, destination->element, q.value);
    break;
  }
  return 0;
}

int32_t CmdMessageAppendText() {
  if (EvaluateCommandArguments(SLOT_MESSAGE_APPEND_TEXT) != 0) return -1;
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t kind = 0;
  FirstOperand(&bytes, &length, &kind);
  if (bytes == nullptr || length == 0) return 0;
  return AppendMessageText(reinterpret_cast<const char*>(bytes), length, MESSAGE_TEXT_LIMIT, false) ? 0 : -1;
}

int32_t CmdMessageAppendValue() {
  if (EvaluateCommandArguments(SLOT_MESSAGE_APPEND_VALUE) != 0) return -1;
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t kind = 0;
  FirstOperand(&bytes, &length, &kind);
  char scratch[VALUE_SCRATCH_SIZE];
  size_t pieceLength = 0;
  scratch[0] = '\0';
  if (bytes != nullptr) {
    // An unknown kind or a missing operand leaves the piece empty. The empty text still passes
    // through the checks and the append below.
    switch (kind) {
      case KIND_INTEGER:
        pieceLength = static_cast<size_t>(
            std::snprintf(scratch, sizeof scratch, "%" PRId64, g_evaluatorTable[KIND_INTEGER].integer(bytes, length)));
        break;
      case KIND_DECIMAL:
        pieceLength = static_cast<size_t>(
            std::snprintf(scratch, sizeof scratch, "%f", g_evaluatorTable[KIND_DECIMAL].decimal(bytes, length)));
        break;
      case KIND_TEXT:
        pieceLength = static_cast<size_t>(g_evaluatorTable[KIND_TEXT].text(scratch, bytes, length));
        break;
      default:
        break;
    }
  }
  // snprintf returns the length it would have written, so a longer result is cut to what scratch
  // holds.
  if (pieceLength >= sizeof scratch) pieceLength = sizeof scratch - 1;
  const MessageState& m = g_messageState;
  // The total is checked before the piece's own limit, so a full message reports text full even
  // for a short piece.
  if (!MessageRoomFor(m.textLength, pieceLength, MESSAGE_VALUE_TEXT_LIMIT)) {
    ReportScriptError(ERROR_MESSAGE_TEXT_FULL, 1);
    return -1;
  }
  if (pieceLength > MESSAGE_VALUE_PIECE_LIMIT) {
    ReportScriptError(ERROR_MESSAGE_VALUE_TOO_LONG, 1);
    return -1;
  }
  return AppendMessageText(scratch, pieceLength, MESSAGE_VALUE_TEXT_LIMIT, true) ? 0 : -1;
}

}  // namespace vt
