/*
 * Turns structured calls (if/else chains, loops, calls, declarations) into instructions appended
 * through the held ScriptWriter, which resolves marks and labels to positions. Each If or Loop
 * pushes an open entry holding a fresh mark for its end. The matching EndIf or EndLoop puts that
 * mark on the closing instruction and pops the entry, so blocks must close innermost first, and a
 * mismatch throws logic_error. An if block also remembers the last branch instruction whose
 * next-branch record still lacks a target, and each ElseIf or Else fills that record with a mark
 * at its own position.
 */
#include "tools/flow_writer.h"

#include <stdexcept>

namespace vt::tools {

namespace {
// Upper bound on the values of one call or return, checked before any ids are assigned.
constexpr int MAX_CALL_VALUES = 16;
}  // namespace

// Copies the operand's encoded bytes into the record; kind defaults to integer and op to 0 as
// declared.
ScriptArgument Argument(uint8_t id, const ExpressionBuilder& operand, uint8_t kind, uint8_t op) {
  ScriptArgument a;
  a.id = id;
  a.kind = kind;
  a.op = op;
  a.expression = operand.bytes();
  return a;
}

// Kind stays 0; an empty name also forces length 0, which If uses as the placeholder next-branch
// record until ElseIf or Else replaces it.
ScriptArgument TargetArgument(uint8_t id, const std::string& name) {
  ScriptArgument a;
  a.id = id;
  a.kind = 0;
  a.target = name;
  if (name.empty()) a.length = 0;
  return a;
}

// A counter that only grows gives "@0", "@1", ..., so no two marks of one writer collide.
std::string FlowWriter::NewMark() { return "@" + std::to_string(marks_++); }

void FlowWriter::Label(const std::string& name) {
  // Depths are relative to those saved by the last Subroutine; e.g. a label inside one if inside
  // one loop, after Subroutine at depth zero, gets block depth 1 and loop depth 1, since
  // blockDepth leaves loops out.
  script_.Label(name, static_cast<uint8_t>(blockDepth() - baseBlocks_), static_cast<uint8_t>(loops_ - baseLoops_));
}

void FlowWriter::Subroutine(const std::string& name) {
  // The depths are saved before the label is written, so the subroutine's own label gets depths 0
  // and 0 even when it is written inside open blocks.
  baseBlocks_ = blockDepth();
  baseLoops_ = loops_;
  Label(name);
}

int32_t FlowWriter::Add(uint8_t code, std::vector<ScriptArgument> arguments, uint8_t flag) {
  return script_.Add(code, std::move(arguments), flag);
}

void FlowWriter::If(const ExpressionBuilder& condition) {
  const std::string end = NewMark();
  // Record 1 waits for the next branch's target and record 2 points at the block-end mark; the new
  // entry remembers this instruction with branchRecord 1.
  const int32_t at = Add(SLOT_IF, {Argument(0, condition), TargetArgument(1, ""), TargetArgument(2, end)});
  blocks_.push_back({false, end, at, 1});
}

void FlowWriter::ElseIf(const ExpressionBuilder& condition) {
  // Throws when nothing is open, when a loop is innermost, or when lastBranch is -1 because Else
  // already ran.
  if (blocks_.empty() || blocks_.back().isLoop || blocks_.back().lastBranch < 0)
    throw std::logic_error("else-if outside an if block or after its else");
  // The previous branch's body first gets a jump to the block end so it does not run on into this
  // branch.
  Add(SLOT_JUMP_TO_BLOCK_END);
  OpenBlock& b = blocks_.back();
  const std::string branch = NewMark();
  // The mark lands on the else-if instruction added next, after that jump, so the previous
  // branch's false case goes straight to this condition.
  script_.Mark(branch);
  script_.At(b.lastBranch).arguments[b.branchRecord] = TargetArgument(static_cast<uint8_t>(b.branchRecord), branch);
  // This instruction now holds the record (index 1) that waits for the following branch.
  b.lastBranch = Add(SLOT_ELSE_IF, {Argument(0, condition), TargetArgument(1, "")});
  b.branchRecord = 1;
}

void FlowWriter::Else() {
  if (blocks_.empty() || blocks_.back().isLoop || blocks_.back().lastBranch < 0)
    throw std::logic_error("else outside an if block or after its else");
  Add(SLOT_JUMP_TO_BLOCK_END);
  OpenBlock& b = blocks_.back();
  const std::string branch = NewMark();
  script_.Mark(branch);
  script_.At(b.lastBranch).arguments[b.branchRecord] = TargetArgument(static_cast<uint8_t>(b.branchRecord), branch);
  // Else is an else-if instruction with no arguments; setting lastBranch to -1 then rejects any
  // later ElseIf or Else.
  Add(SLOT_ELSE_IF);
  b.lastBranch = -1;
}

void FlowWriter::EndIf() {
  if (blocks_.empty() || blocks_.back().isLoop) throw std::logic_error("end of a block that is not open");
  // The mark If referenced in its record 2 goes on the block-end instruction; without an Else the
  // last branch keeps its empty next-branch record.
  script_.Mark(blocks_.back().end);
  Add(SLOT_BLOCK_END);
  blocks_.pop_back();
}

void FlowWriter::CountCommand(uint8_t code, const int64_t* n) {
  std::vector<ScriptArgument> arguments;
  // A null count leaves the argument out; otherwise the count is an integer constant at id 0.
  if (n != nullptr) arguments.push_back(Argument(0, ExpressionBuilder().Int(*n)));
  Add(code, std::move(arguments));
}

void FlowWriter::BlockBreak(int64_t n) { CountCommand(SLOT_BLOCK_BREAK, &n); }
void FlowWriter::BlockBreak() { CountCommand(SLOT_BLOCK_BREAK, nullptr); }
void FlowWriter::BlockRepeat(int64_t n) { CountCommand(SLOT_BLOCK_REPEAT, &n); }
void FlowWriter::BlockRepeat() { CountCommand(SLOT_BLOCK_REPEAT, nullptr); }

void FlowWriter::Loop(const ExpressionBuilder& count) {
  const std::string end = NewMark();
  Add(SLOT_LOOP, {Argument(0, count), TargetArgument(1, end)});
  // Loops have no branch chain, so lastBranch is -1; loops_ counts them apart so blockDepth
  // excludes them.
  blocks_.push_back({true, end, -1, 0});
  ++loops_;
}

void FlowWriter::EndLoop() {
  // Checking isLoop keeps EndLoop from closing an if block, as EndIf does the other way round.
  if (blocks_.empty() || !blocks_.back().isLoop) throw std::logic_error("end of a loop that is not open");
  script_.Mark(blocks_.back().end);
  Add(SLOT_LOOP_END);
  blocks_.pop_back();
  --loops_;
}

void FlowWriter::Break(int64_t n) { CountCommand(SLOT_LOOP_BREAK, &n); }
void FlowWriter::Break() { CountCommand(SLOT_LOOP_BREAK, nullptr); }
void FlowWriter::Continue(int64_t n) { CountCommand(SLOT_LOOP_CONTINUE, &n); }
void FlowWriter::Continue() { CountCommand(SLOT_LOOP_CONTINUE, nullptr); }

// The constant label uses the same text-kind argument at id 0 as GotoExpression.
void FlowWriter::Goto(const std::string& label) { GotoExpression(ExpressionBuilder().Text(label)); }

void FlowWriter::GotoExpression(const ExpressionBuilder& label) { Add(SLOT_GOTO, {Argument(0, label, KIND_TEXT)}); }

std::vector<ScriptArgument> FlowWriter::CallArguments(const std::vector<CallValue>& values, int intBase,
                                                      int decimalBase, int textBase) {
  // Value k (1-based) of each type gets id base + k, and NONE writes no record but still uses its
  // position; with bases 0, 16, 32, {Int, None, Text} gives ids 1 and 35.
  if (values.size() > MAX_CALL_VALUES) throw std::invalid_argument("more than 16 call values");
  std::vector<ScriptArgument> arguments;
  for (size_t i = 0; i < values.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const CallValue& v = values[i];
    switch (v.type) {
      case CallValue::Type::NONE:
        break;
      case CallValue::Type::INTEGER:
        arguments.push_back(Argument(static_cast<uint8_t>(intBase + k), v.expression, KIND_INTEGER));
        break;
      case CallValue::Type::DECIMAL:
        arguments.push_back(Argument(static_cast<uint8_t>(decimalBase + k), v.expression, KIND_DECIMAL));
        break;
      case CallValue::Type::TEXT:
        arguments.push_back(Argument(static_cast<uint8_t>(textBase + k), v.expression, KIND_TEXT));
        break;
    }
  }
  return arguments;
}

void FlowWriter::Call(ScriptArgument label, const std::vector<CallValue>& parameters) {
  std::vector<ScriptArgument> arguments{std::move(label)};
  // The label record is id 0, followed by integers at 1..16, decimals at 17..32 and texts at
  // 33..48.
  for (ScriptArgument& a : CallArguments(parameters, 0, 16, 32)) arguments.push_back(std::move(a));
  // The flag counts left-out values too, so {Int, None, Text} gives flag 3.
  Add(SLOT_GOSUB, std::move(arguments), static_cast<uint8_t>(parameters.size()));
}

void FlowWriter::Gosub(const std::string& label, const std::vector<CallValue>& parameters) {
  Call(Argument(0, ExpressionBuilder().Text(label), KIND_TEXT), parameters);
}

void FlowWriter::GosubExpression(const ExpressionBuilder& label, const std::vector<CallValue>& parameters) {
  Call(Argument(0, label, KIND_TEXT), parameters);
}

void FlowWriter::Return(const std::vector<CallValue>& values) {
  // Bases one lower than Call's: integers take ids 0..15, decimals 16..31, texts 32..47.
  Add(SLOT_RETURN, CallArguments(values, -1, 15, 31), static_cast<uint8_t>(values.size()));
}

// Both waits use one instruction: frames at id 0, milliseconds at id 1 in WaitMs.
void FlowWriter::WaitFrames(const ExpressionBuilder& frames) { Add(SLOT_WAIT, {Argument(0, frames)}); }

void FlowWriter::WaitMs(const ExpressionBuilder& ms) { Add(SLOT_WAIT, {Argument(1, ms)}); }

void FlowWriter::LabelExists(const ExpressionBuilder& name, const ExpressionBuilder& destination, bool request) {
  std::vector<ScriptArgument> arguments{Argument(0, name, KIND_TEXT), Argument(1, destination)};
  // With request false the id-2 record is left out.
  if (request) arguments.push_back(Argument(2, ExpressionBuilder().Int(1)));
  Add(SLOT_LABEL_EXISTS, std::move(arguments));
}

namespace {
std::vector<ScriptArgument> Declaration(const ExpressionBuilder& variable, const ExpressionBuilder& initial,
                                        uint8_t kind) {
  std::vector<ScriptArgument> arguments{Argument(0, variable)};
  // An empty initial builder writes no id-1 record, so the declaration carries no initial value.
  if (initial.size() != 0) arguments.push_back(Argument(1, initial, kind));
  return arguments;
}
}  // namespace

void FlowWriter::DeclareInteger(const ExpressionBuilder& variable, const ExpressionBuilder& initial) {
  Add(SLOT_DECLARE_INTEGER, Declaration(variable, initial, KIND_INTEGER));
}

void FlowWriter::DeclareDecimal(const ExpressionBuilder& variable, const ExpressionBuilder& initial) {
  Add(SLOT_DECLARE_DECIMAL, Declaration(variable, initial, KIND_DECIMAL));
}

void FlowWriter::DeclareString(const ExpressionBuilder& variable, const ExpressionBuilder& initial) {
  Add(SLOT_DECLARE_STRING, Declaration(variable, initial, KIND_TEXT));
}

void FlowWriter::Let(const ExpressionBuilder& target, const ExpressionBuilder& value, uint8_t op, uint8_t kind) {
  // The target record always uses integer kind and carries the operator; only the value uses the
  // given kind.
  Add(SLOT_LET, {Argument(0, target, KIND_INTEGER, op), Argument(1, value, kind)});
}

void FlowWriter::Resize(uint16_t variable, const ExpressionBuilder& size, uint8_t op) {
  // The variable is referenced with the backquote sigil; the size goes at id 13 with the operator.
  Add(SLOT_VARIABLE_OPERATION,
      {Argument(0, ExpressionBuilder().Var(variable, SIGIL_BYTE_BACKQUOTE)), Argument(13, size, KIND_INTEGER, op)});
}

void FlowWriter::End() {
  // The jump back after a one-frame wait keeps the task waiting at END each frame instead of
  // running past the last instruction.
  Label(END_LABEL);
  WaitFrames(ExpressionBuilder().Int(1));
  Goto(END_LABEL);
}

}  // namespace vt::tools
