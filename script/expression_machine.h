// The steps of the expression machine that both ways of running a program
// share: the bytecode decoder (RunExpressionDecoded) and the translated
// plans (script/expression_plan.h). Every opcode's effect, check and
// report lives once, in script/evaluator.cpp; a plan calls these for all
// that it does not do inline, so the two ways cannot drift apart.
#pragma once
#include <cstdint>

#include "script/evaluator.h"

namespace vt::machine {

// Reports `code` with the script location; -1.
int32_t Fail(int32_t code);

// The handler of an opcode in the table with variables allowed.
OpcodeHandler FullOpcodeHandler(uint8_t opcode);
// The operand bytes an opcode needs at least.
uint8_t OperandWidthOf(uint8_t opcode);
// The state every run starts from.
inline void BeginRun() {
  EvaluatorState& e = g_evaluator;
  e.textTop = 1;
  e.valueTop = 0;
  e.indexDepth = 0;
  e.indexCount = 0;
  e.indexValues[0] = 0;
  e.lastReference.sigil = SIGIL_NONE;
  e.lastReference.wholeArray = 0;
  e.values[0] = ValueSlot{0, 0.0, 0};
  e.resultText = nullptr;
  e.resultLength = 0;
}

// The end of a run: the result text of a text mode taken from slot 0, the
// result kept as lastRunResult.
inline int32_t EndRun(int32_t result) {
  EvaluatorState& e = g_evaluator;
  if ((e.evalMode == EVAL_MODE_TEXT_INTEGER || e.evalMode == EVAL_MODE_TEXT_DECIMAL) && e.values[0].text != 0) {
    e.resultText = e.texts[e.values[0].text];
    e.resultLength = e.textLengths[e.values[0].text];
  }
  e.lastRunResult = result;
  return result;
}

// Pushes an element's value, or its reference with a sigil, at valueTop.
int32_t PushVariable(int32_t n, int64_t element, uint8_t sigil);
// The end of ')' once the list's frame is taken off and its count (0..8)
// checked: the indices read, the element computed and pushed in place of
// the placeholder.
int32_t CloseIndexList(const IndexListFrame& f, int32_t count);

// Copies the result text of the last text-mode run into buffer; its
// length, 0 (the buffer left alone) without one.
int32_t CopyResultText(char* buffer);

// Handlers whose text cases a plan leaves to the machine.
int32_t OpAdd(const uint8_t*, uint32_t);
int32_t OpEqual(const uint8_t*, uint32_t);
int32_t OpNotEqual(const uint8_t*, uint32_t);

}  // namespace vt::machine
