#include "script/flow_control.h"

#include <cstdlib>

#include "common/errors.h"
#include "script/command_table.h"
#include "script/labels.h"
#include "script/script_file.h"
#include "script/script_list.h"

namespace vt {

namespace {

// Allocates the zero-filled frames of a stack up to and including `depth`
// (frames once made are kept). False after reporting that memory ran out.
template <class Frame>
bool EnsureStackFrames(Frame** frames, int32_t depth) {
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

}  // namespace

bool EnsureFrames(BlockFrame** frames, int32_t depth) { return EnsureStackFrames(frames, depth); }
bool EnsureFrames(CallFrame** frames, int32_t depth) { return EnsureStackFrames(frames, depth); }
bool EnsureFrames(LoopFrame** frames, int32_t depth) { return EnsureStackFrames(frames, depth); }

int32_t ReportTooDeep(uint8_t slot) {
  ReportScriptErrorFormat(ERROR_TOO_DEEP, 1, CommandName(slot), CommandName(slot), 64);
  return -1;
}

int32_t ReportBadInstruction() {
  ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
  return -1;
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

}  // namespace vt
