#include "script/flow_control.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/clock.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "common/errors.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/variables.h"

namespace vt {

namespace {

// Expression kinds the calls force: texts of call parameters, decimals of
// call parameters and return values.
// Any of these bits in a jump's first length field marks a resolved label.
constexpr uint32_t RESOLVED_LABEL_MASK = 0xF0000000u;
constexpr uint32_t LABEL_INDEX_MASK = 0x0FFFFFFFu;

// Allocates the zero-filled frames of a stack up to and including `depth`
// (frames once made are kept). False after reporting that memory ran out.
template <class Frame>
bool EnsureFrames(Frame** frames, int32_t depth) {
  for (int32_t k = 0; k <= depth && k < TASK_STACK_DEPTH; ++k) {
    if (frames[k] != nullptr) continue;
    frames[k] = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
    if (frames[k] == nullptr) {
      ReportError(ERROR_OUT_OF_MEMORY, 1);
      return false;
    }
  }
  return true;
}

int32_t ReportTooDeep(uint8_t slot) {
  ReportScriptErrorFormat(ERROR_TOO_DEEP, 1, CommandName(slot), CommandName(slot), 64);
  return -1;
}

int32_t ReportNoOpenFrame(uint8_t slot, uint8_t opener) {
  ReportScriptErrorFormat(ERROR_NO_OPEN_FRAME, 1, CommandName(slot), CommandName(slot), CommandName(opener));
  return -1;
}

int32_t ReportBadInstruction() {
  ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
  return -1;
}

// Argument record k (0-based) of the running instruction, or null when the
// instruction has fewer records.
const uint8_t* Record(const TaskContext* ctx, int k) {
  const int32_t i = g_currentInstruction;
  if (k >= ctx->argCounts[i]) return nullptr;
  return ctx->argRecords[i] + ARGUMENT_RECORD_SIZE * static_cast<size_t>(k);
}

// The jump target a record keeps in its length field; 0 (none) without the
// record.
int32_t Target(const uint8_t* record) {
  return record != nullptr ? static_cast<int32_t>(ArgumentField32(record, ARG_LENGTH)) : 0;
}

// The operand of a record; null after reporting that it does not lie in the
// file's expression area.
const uint8_t* Operand(const TaskContext* ctx, uint32_t offset, uint32_t length) {
  if (ctx->exprArea == nullptr || uint64_t{offset} + length > ctx->exprAreaSize) {
    ReportScriptError(ERROR_BAD_BYTECODE, 1);
    return nullptr;
  }
  return ctx->exprArea + offset;
}

// A condition record evaluated with the integer entry of its kind; false
// when the operand lies outside the expression area (reported).
bool EvaluateCondition(const TaskContext* ctx, const uint8_t* record, int64_t* value) {
  const uint32_t length = ArgumentField32(record, ARG_LENGTH);
  const uint8_t* operand = Operand(ctx, ArgumentField32(record, ARG_OFFSET), length);
  if (operand == nullptr) return false;
  *value = EvaluateRecordInteger(ctx, record, record[ARG_KIND], operand, length);
  return true;
}

// The count argument (id 0) of the break, continue and repeat commands: 1
// when absent. False when the argument evaluation failed.
bool FrameCount(uint8_t slot, int64_t* n) {
  if (EvaluateCommandArguments(slot) != 0) return false;
  const ArgumentEntry* a = GivenArgument(0);
  *n = a != nullptr ? a->value : 1;
  return true;
}

// The depth d = depth - n + 1 that a break, continue or repeat of n frames
// leaves; 0 or less means n passes the open frames.
inline int64_t DepthAfter(int8_t depth, int64_t n) { return static_cast<int64_t>(depth) - n + 1; }

// The values of a call or return: value k from 1 to count is the integer of
// id intBase + k, else the decimal of id decimalBase + k (its operand
// evaluated as a decimal of kind 2), else the text of id textBase + k, else
// none (0, 0.0, the empty text; given 0).
struct CallValues {
  int64_t* ints;
  double* decimals;
  char** texts;
  uint32_t* capacities;
  uint8_t* given;
};

int32_t StoreCallValues(const TaskContext* ctx, const CallValues& out, int count, int intBase, int decimalBase,
                        int textBase) {
  for (int k = 1; k <= count; ++k) {
    if (const ArgumentEntry* a = GivenArgument(intBase + k)) {
      out.ints[k] = a->value;
      out.given[k - 1] = 1;
    } else if (const ArgumentEntry* d = GivenArgument(decimalBase + k)) {
      const uint8_t* operand = Operand(ctx, d->operandOffset, d->operandLength);
      if (operand == nullptr) return -1;
      out.decimals[k] = g_evaluatorTable[KIND_DECIMAL].decimal(operand, d->operandLength);
      out.given[k - 1] = 1;
    } else if (const ArgumentEntry* t = GivenArgument(textBase + k)) {
      if (StoreGosubString(&out.texts[k], &out.capacities[k], t->text) != 0) return -1;
      out.given[k - 1] = 1;
    } else {
      out.ints[k] = 0;
      out.decimals[k] = 0.0;
      if (out.texts[k] != nullptr) out.texts[k][0] = '\0';
      out.given[k - 1] = 0;
    }
  }
  return 0;
}

// The base depths of a label of the running subroutine: the depths saved
// when it was called (labels count from the subroutine's entry).
void CallBase(const TaskContext* ctx, int32_t* block, int32_t* loop) {
  *block = 0;
  *loop = 0;
  if (ctx->callDepth <= 0) return;
  const CallFrame* caller = ctx->callFrames[ctx->callDepth - 1];
  if (caller == nullptr) return;
  *block = caller->savedBlockDepth;
  *loop = caller->savedLoopDepth;
}

// Text buffer of label names evaluated by the jump command.
char g_labelName[TEXT_BUFFER_SIZE];

}  // namespace

int32_t StoreGosubString(char** slot, uint32_t* capacity, const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (*slot == nullptr || *capacity < length + 1) {
    // Grow to the text, with room so that slowly growing texts do not
    // reallocate every time.
    const size_t size = length + 1 < 16 ? 16 : length + 1 + length / 2;
    auto* grown = static_cast<char*>(std::realloc(*slot, size));
    if (grown == nullptr) {
      ReportError(ERROR_OUT_OF_MEMORY, 1);
      return -1;
    }
    *slot = grown;
    *capacity = static_cast<uint32_t>(size);
  }
  if (length != 0) std::memcpy(*slot, text, length);
  (*slot)[length] = '\0';
  return 0;
}

int32_t ChangeScriptFile(TaskContext* ctx, uint16_t fileNumber) {
  if (ctx->stepTable != nullptr && ctx->scriptFile == fileNumber) return 0;
  if (LoadScriptFile(fileNumber) == 0) return -1;
  CopyScriptPointers(ctx, fileNumber);
  return 0;
}

int32_t EnterLabel(TaskContext* ctx, int32_t labelIndex, LabelDepths depths, int32_t baseBlockDepth,
                   int32_t baseLoopDepth) {
  if (labelIndex < 0 || labelIndex >= g_labelCount) return ReportBadInstruction();
  const LabelRecord& label = g_labels[labelIndex];
  int32_t block = ctx->blockDepth;
  int32_t loop = ctx->loopDepth;
  if (depths == LabelDepths::FROM_LABEL) {
    // Summed in int: stored depths are 8-bit and could wrap negative.
    block = label.blockDepth + baseBlockDepth;
    loop = label.loopDepth + baseLoopDepth;
    if (block > MAX_OPEN_FRAMES) return ReportTooDeep(SLOT_IF);
    if (loop > MAX_OPEN_FRAMES) return ReportTooDeep(SLOT_LOOP);
  }
  if (!EnsureFrames(ctx->blockFrames, block) || !EnsureFrames(ctx->loopFrames, loop)) return -1;
  if (LoadScriptFile(label.scriptFile) == 0) return -1;
  if (label.instruction < 0 || label.instruction >= g_loadedScripts[label.scriptFile]->instructionCount)
    return ReportBadInstruction();
  if (ChangeScriptFile(ctx, label.scriptFile) != 0) return -1;
  ctx->blockDepth = static_cast<int8_t>(block);
  ctx->loopDepth = static_cast<int8_t>(loop);
  ctx->nextInstruction = label.instruction;
  return 0;
}

int32_t CmdGoto() {
  TaskContext* ctx = g_currentTask;
  const uint8_t* record = Record(ctx, 0);
  if (record == nullptr) return ReportBadInstruction();
  const uint32_t length = ArgumentField32(record, ARG_LENGTH);
  int32_t label;
  if ((length & RESOLVED_LABEL_MASK) != 0) {
    label = static_cast<int32_t>(length & LABEL_INDEX_MASK);
  } else {
    const uint8_t* operand = Operand(ctx, ArgumentField32(record, ARG_OFFSET), length);
    if (operand == nullptr) return -1;
    g_labelName[0] = '\0';
    const int32_t n = g_evaluatorTable[KIND_TEXT].text(g_labelName, operand, length);
    label = FindLabel(g_labelName, n);
    if (label < 0) {
      ReportScriptErrorFormat(ERROR_NO_SUCH_LABEL, 1, static_cast<const char*>(g_labelName));
      return -1;
    }
  }
  int32_t baseBlock = 0;
  int32_t baseLoop = 0;
  CallBase(ctx, &baseBlock, &baseLoop);
  return EnterLabel(ctx, label, LabelDepths::FROM_LABEL, baseBlock, baseLoop);
}

int32_t CmdGosub() {
  if (EvaluateGosubParameters(SLOT_GOSUB) != 0) return -1;
  TaskContext* ctx = g_currentTask;
  const int32_t i = g_currentInstruction;
  const int32_t depth = ctx->callDepth;
  if (depth >= MAX_OPEN_FRAMES) return ReportTooDeep(SLOT_GOSUB);
  // The flag byte counts the parameters; a frame holds 16.
  const int count = ctx->flagBytes[i];
  if (count > MAX_CALL_VALUES) return ReportBadInstruction();
  const uint8_t labelPosition = g_commandArguments.positionOfId[0];
  if (labelPosition == 0) return ReportBadInstruction();
  if (!EnsureFrames(ctx->callFrames, depth + 1)) return -1;

  CallFrame* callee = ctx->callFrames[depth + 1];
  callee->paramCount = static_cast<uint8_t>(count);
  if (!(g_commandArguments.argumentCount == 1 && labelPosition == 1)) {
    const CallValues values{callee->intParams, callee->decimalParams, callee->stringParams,
                            callee->stringParamCapacities, callee->paramGiven};
    if (StoreCallValues(ctx, values, count, 0, 16, 32) != 0) return -1;
  }

  const uint8_t* record = ctx->argRecords[i] + ARGUMENT_RECORD_SIZE * (labelPosition - 1u);
  int32_t label = ArgumentField16(record, ARG_KIND);
  if (label == 0) {
    const char* name = g_commandArguments.entries[labelPosition].text;
    if (name == nullptr) name = "";
    label = FindLabel(name, static_cast<int32_t>(std::strlen(name)));
    if (label < 0) {
      ReportScriptErrorFormat(ERROR_NO_SUCH_LABEL, 1, name);
      return -1;
    }
  }

  const int32_t returnPosition = ctx->nextInstruction;
  const uint16_t returnFile = ctx->scriptFile;
  const int32_t callLine = ctx->lineTable[i];
  if (EnterLabel(ctx, label, LabelDepths::KEEP, 0, 0) != 0) return -1;
  CallFrame* caller = ctx->callFrames[depth];
  caller->returnPosition = returnPosition;
  caller->returnFile = returnFile;
  caller->callLine = callLine;
  caller->savedBlockDepth = ctx->blockDepth;
  caller->savedLoopDepth = ctx->loopDepth;
  ctx->callDepth = static_cast<int8_t>(depth + 1);
  return 0;
}

int32_t CmdReturn() {
  if (EvaluateCommandArguments(SLOT_RETURN) != 0) return -1;
  TaskContext* ctx = g_currentTask;
  if (ctx->callDepth <= 0) {
    if (ctx->isMainTask) return ReportNoOpenFrame(SLOT_RETURN, SLOT_GOSUB);
    // A task that returns from its top level ends.
    EndTaskNode(g_currentTaskNode);
    return -1;
  }
  const int count = ctx->flagBytes[g_currentInstruction];
  if (count > MAX_CALL_VALUES) return ReportBadInstruction();
  CallFrame* caller = ctx->callFrames[ctx->callDepth - 1];
  caller->returnCount = static_cast<uint8_t>(count);
  if (g_commandArguments.argumentCount != 0) {
    const CallValues values{caller->intReturns, caller->decimalReturns, caller->stringReturns,
                            caller->stringReturnCapacities, caller->returnGiven};
    if (StoreCallValues(ctx, values, count, -1, 15, 31) != 0) return -1;
  }
  if (ChangeScriptFile(ctx, caller->returnFile) != 0) return -1;
  ctx->callDepth = static_cast<int8_t>(ctx->callDepth - 1);
  ctx->nextInstruction = caller->returnPosition;
  return 0;
}

int32_t CmdIf() {
  TaskContext* ctx = g_currentTask;
  const uint8_t* condition = Record(ctx, 0);
  if (condition == nullptr) return ReportBadInstruction();
  const int32_t depth = ctx->blockDepth;
  // The 64th block is refused before any frame changes.
  if (depth >= MAX_OPEN_FRAMES) return ReportTooDeep(SLOT_IF);
  if (!EnsureFrames(ctx->blockFrames, depth + 1)) return -1;
  BlockFrame* frame = ctx->blockFrames[depth];
  frame->start = g_currentInstruction;
  frame->savedLoopDepth = ctx->loopDepth;
  frame->end = Target(Record(ctx, 2));
  ctx->blockDepth = static_cast<int8_t>(depth + 1);
  int64_t value = 0;
  if (!EvaluateCondition(ctx, condition, &value)) return -1;
  if (value != 0) return 0;
  const int32_t elseTarget = Target(Record(ctx, 1));
  ctx->nextInstruction = elseTarget != 0 ? elseTarget : frame->end;
  return 0;
}

int32_t CmdElseIf() {
  TaskContext* ctx = g_currentTask;
  if (ctx->blockDepth <= 0) return ReportNoOpenFrame(SLOT_ELSE_IF, SLOT_IF);
  const uint8_t* condition = Record(ctx, 0);
  if (condition == nullptr) return 0;  // a plain else
  int64_t value = 0;
  if (!EvaluateCondition(ctx, condition, &value)) return -1;
  if (value != 0) return 0;
  const int32_t next = Target(Record(ctx, 1));
  ctx->nextInstruction = next != 0 ? next : ctx->blockFrames[ctx->blockDepth - 1]->end;
  return 0;
}

int32_t CmdJumpToBlockEnd() {
  TaskContext* ctx = g_currentTask;
  if (ctx->blockDepth <= 0) return ReportNoOpenFrame(SLOT_ELSE_IF, SLOT_IF);
  ctx->nextInstruction = ctx->blockFrames[ctx->blockDepth - 1]->end;
  return 0;
}

int32_t CmdBlockEnd() {
  TaskContext* ctx = g_currentTask;
  if (ctx->blockDepth <= 0) return ReportNoOpenFrame(SLOT_BLOCK_END, SLOT_IF);
  ctx->blockDepth = static_cast<int8_t>(ctx->blockDepth - 1);
  ctx->blockFrames[ctx->blockDepth]->end = 0;
  return 0;
}

int32_t CmdBlockBreak() {
  int64_t n = 0;
  if (!FrameCount(SLOT_BLOCK_BREAK, &n)) return -1;
  if (n <= 0) return 0;
  TaskContext* ctx = g_currentTask;
  const int64_t d = DepthAfter(ctx->blockDepth, n);
  if (d <= 0) return ReportNoOpenFrame(SLOT_BLOCK_BREAK, SLOT_IF);
  const BlockFrame* frame = ctx->blockFrames[d - 1];
  ctx->blockDepth = static_cast<int8_t>(d);
  ctx->nextInstruction = frame->end;
  ctx->loopDepth = frame->savedLoopDepth;
  return 0;
}

int32_t CmdBlockRepeat() {
  int64_t n = 0;
  if (!FrameCount(SLOT_BLOCK_REPEAT, &n)) return -1;
  if (n <= 0) return 0;
  TaskContext* ctx = g_currentTask;
  const int64_t d = DepthAfter(ctx->blockDepth, n);
  if (d <= 0) return ReportNoOpenFrame(SLOT_BLOCK_REPEAT, SLOT_IF);
  const BlockFrame* frame = ctx->blockFrames[d - 1];
  ctx->nextInstruction = frame->start;
  ctx->loopDepth = frame->savedLoopDepth;
  ctx->blockDepth = static_cast<int8_t>(d - 1);
  return 0;
}

int32_t CmdLoop() {
  if (EvaluateCommandArguments(SLOT_LOOP) != 0) return -1;
  TaskContext* ctx = g_currentTask;
  const uint8_t* end = Record(ctx, 1);
  if (end == nullptr) return ReportBadInstruction();
  const int32_t depth = ctx->loopDepth;
  if (depth >= MAX_OPEN_FRAMES) return ReportTooDeep(SLOT_LOOP);
  if (!EnsureFrames(ctx->loopFrames, depth + 1)) return -1;
  LoopFrame* frame = ctx->loopFrames[depth];
  frame->start = ctx->nextInstruction;
  frame->savedBlockDepth = ctx->blockDepth;
  frame->end = Target(end);
  frame->counter = 1;
  // A count the arguments evaluated as a number is taken as it is:
  // expressions have no side effects, so a second evaluation gives the same
  // value. A count the definitions leave unevaluated (or read as a text) is
  // evaluated here with the integer entry of its kind.
  const ArgumentEntry& first = g_commandArguments.entries[1];
  if (ArgumentEvaluationType(SLOT_LOOP, first.argumentId) == EVAL_NUMBER) {
    frame->count = first.value;
  } else if (!EvaluateCondition(ctx, Record(ctx, 0), &frame->count)) {
    return -1;
  }
  ctx->loopDepth = static_cast<int8_t>(depth + 1);
  if (frame->count == 0) {
    frame->counter = 0;
    ctx->nextInstruction = frame->end;
  }
  return 0;
}

int32_t CmdLoopEnd() {
  TaskContext* ctx = g_currentTask;
  if (ctx->loopDepth <= 0) {
    ReportScriptError(ERROR_LOOP_END_WITHOUT_LOOP, 1);
    return -1;
  }
  LoopFrame* frame = ctx->loopFrames[ctx->loopDepth - 1];
  if (frame->count == -1 || frame->counter < frame->count) {
    ++frame->counter;
    ctx->nextInstruction = frame->start;
    ctx->blockDepth = frame->savedBlockDepth;
    return 0;
  }
  ctx->loopDepth = static_cast<int8_t>(ctx->loopDepth - 1);
  frame->counter = 0;
  frame->count = 0;
  frame->start = 0;
  return 0;
}

int32_t CmdLoopBreak() {
  int64_t n = 0;
  if (!FrameCount(SLOT_LOOP_BREAK, &n)) return -1;
  if (n <= 0) return 0;
  TaskContext* ctx = g_currentTask;
  const int64_t d = DepthAfter(ctx->loopDepth, n);
  if (d <= 0) return ReportNoOpenFrame(SLOT_LOOP_BREAK, SLOT_LOOP);
  LoopFrame* frame = ctx->loopFrames[d - 1];
  ctx->loopDepth = static_cast<int8_t>(d);
  ctx->nextInstruction = frame->end;
  ctx->blockDepth = frame->savedBlockDepth;
  frame->counter = 0;
  frame->count = 0;
  return 0;
}

int32_t CmdLoopContinue() {
  int64_t n = 0;
  if (!FrameCount(SLOT_LOOP_CONTINUE, &n)) return -1;
  if (n <= 0) return 0;
  TaskContext* ctx = g_currentTask;
  const int64_t d = DepthAfter(ctx->loopDepth, n);
  if (d <= 0) return ReportNoOpenFrame(SLOT_LOOP_CONTINUE, SLOT_LOOP);
  const LoopFrame* frame = ctx->loopFrames[d - 1];
  ctx->loopDepth = static_cast<int8_t>(d);
  ctx->nextInstruction = frame->end;
  ctx->blockDepth = frame->savedBlockDepth;
  return 0;
}

int32_t CmdWait() {
  if (EvaluateCommandArguments(SLOT_WAIT) != 0) return -1;
  TaskContext* ctx = g_currentTask;
  // Only the low 32 bits count. A negative count asks no wait: counted down
  // from below zero it would hold the task for 2^32 passes or milliseconds.
  // A frame count that is given and not 0 decides alone; the milliseconds
  // count only without one.
  const ArgumentEntry* frames = GivenArgument(0);
  if (frames != nullptr && frames->value != 0) {
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(frames->value));
    if (count < 0) return 0;
    ctx->waitFrames = count;
    return -1;
  }
  const ArgumentEntry* ms = GivenArgument(1);
  if (ms != nullptr && ms->value != 0) {
    const auto count = static_cast<int32_t>(static_cast<uint32_t>(ms->value));
    if (count >= 0) {
      SetTaskTimeWait(ctx, plat::TimeGetTime() + static_cast<uint32_t>(count));
      return -1;
    }
  }
  return 0;
}

int32_t CmdLabelExists() {
  if (EvaluateCommandArguments(SLOT_LABEL_EXISTS) != 0) return -1;
  const ArgumentEntry* name = GivenArgument(0);
  const char* text = name != nullptr && name->text != nullptr ? name->text : "";
  const bool exists = GivenArgument(2) != nullptr && FindLabel(text, static_cast<int32_t>(std::strlen(text))) >= 0;
  if (const ArgumentEntry* destination = GivenArgument(1))
    WriteElementInt(destination->variable, destination->element, exists ? 1 : 0);
  return 0;
}

}  // namespace vt
