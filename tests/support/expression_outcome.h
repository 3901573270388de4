// All that one run of the expression machine leaves behind, taken so that
// two ways of running a program (the bytecode decoder and the translated
// plan) can be compared: the result, slot 0, the stack and list state, the
// last variable reference, the result text, the refusal flag, the quit
// request and every error report with its text. Header only: the runtime
// tests and the expression fuzz entry both use it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"

namespace vt::test {

// The machine state a run starts in.
struct MachineSetting {
  uint8_t mode;  // 1..4
  uint8_t declaration;
  uint8_t variablesAllowed;
};

struct ExpressionOutcome {
  int32_t result = 0;
  int32_t lastRunResult = 0;
  int32_t valueTop = 0;
  int32_t textTop = 0;
  int32_t indexDepth = 0;
  std::vector<int64_t> indices;
  int64_t value0 = 0;
  uint64_t value0Bits = 0;  // the double, bit for bit
  std::string value0Text;   // when slot 0 holds a text
  bool value0IsText = false;
  LastVariableReference reference{};
  std::string resultText;
  bool hasResultText = false;
  uint8_t refused = 0;
  uint8_t quit = 0;
  std::vector<std::pair<int32_t, std::string>> reports;

  bool operator==(const ExpressionOutcome& o) const {
    return result == o.result && lastRunResult == o.lastRunResult && valueTop == o.valueTop && textTop == o.textTop &&
           indexDepth == o.indexDepth && indices == o.indices && value0 == o.value0 && value0Bits == o.value0Bits &&
           value0Text == o.value0Text && value0IsText == o.value0IsText && reference.variable == o.reference.variable &&
           reference.element == o.reference.element && reference.sigil == o.reference.sigil &&
           reference.wholeArray == o.reference.wholeArray && resultText == o.resultText &&
           hasResultText == o.hasResultText && refused == o.refused && quit == o.quit && reports == o.reports;
  }

  // What a reader can see after a number entry's run (or an assignment):
  // the stack and list state and the result text are read only inside a
  // run, which starts them afresh, or after a text or declaration run;
  // number runs need not leave them.
  ExpressionOutcome SeenAfterNumberRun() const {
    ExpressionOutcome o = *this;
    o.valueTop = 0;
    o.textTop = 0;
    o.indexDepth = 0;
    o.indices.clear();
    o.resultText.clear();
    o.hasResultText = false;
    return o;
  }

  std::string Describe() const {
    std::string s = "result " + std::to_string(result) + " last " + std::to_string(lastRunResult) + " top " +
                    std::to_string(valueTop) + " texts " + std::to_string(textTop) + " depth " +
                    std::to_string(indexDepth) + " indices";
    for (int64_t i : indices) s += " " + std::to_string(i);
    s += " slot0 " + std::to_string(value0) + "/" + std::to_string(value0Bits) +
         (value0IsText ? " text[" + value0Text.substr(0, 16) + "]" : "") + " ref " +
         std::to_string(reference.variable) + ":" + std::to_string(reference.element) + " sigil " +
         std::to_string(reference.sigil) + " whole " + std::to_string(reference.wholeArray) + " refused " +
         std::to_string(refused) + " quit " + std::to_string(quit) + " reports";
    for (const auto& [code, message] : reports) s += " " + std::to_string(code);
    return s;
  }
};

// Takes what the machine holds after a run into `o`, all but the result.
inline void TakeMachineState(ExpressionOutcome& o) {
  const EvaluatorState& e = g_evaluator;
  o.lastRunResult = e.lastRunResult;
  o.valueTop = e.valueTop;
  o.textTop = e.textTop;
  o.indexDepth = e.indexDepth;
  o.indices.assign(e.indexValues,
                   e.indexValues + (e.indexCount >= 0 && e.indexCount <= MAX_INDEX_VALUES ? e.indexCount : 0));
  o.value0 = e.values[0].intValue;
  std::memcpy(&o.value0Bits, &e.values[0].decimalValue, sizeof o.value0Bits);
  o.value0IsText = e.values[0].text != 0;
  if (o.value0IsText) o.value0Text.assign(e.texts[e.values[0].text], e.textLengths[e.values[0].text]);
  o.reference = e.lastReference;
  o.hasResultText = e.resultText != nullptr;
  if (o.hasResultText) o.resultText.assign(e.resultText, static_cast<size_t>(e.resultLength));
  o.refused = g_expressionRefused;
  o.quit = g_quitRequested.load();
  for (const ErrorReport& r : ErrorReports()) o.reports.emplace_back(r.code, r.message);
}

// Runs `program` (copied into a block of exactly its size) with `run` in
// the given setting and takes what the run left; the machine is back to
// variables allowed and no declaration afterwards.
inline ExpressionOutcome RunOneWay(const MachineSetting& setting, const std::vector<uint8_t>& program,
                                   int32_t (*run)(const uint8_t*, uint32_t)) {
  ResetErrorReporter();
  g_quitRequested.store(0);
  g_expressionRefused = 0;
  EvaluatorState& e = g_evaluator;
  e.evalMode = setting.mode;
  e.lastReference = LastVariableReference{-7, 3, SIGIL_NONE, 0};
  g_declarationMode = setting.declaration;
  InstallOpcodeTable(static_cast<int8_t>(setting.variablesAllowed));
  auto* block = static_cast<uint8_t*>(std::malloc(program.empty() ? 1 : program.size()));
  if (!program.empty()) std::memcpy(block, program.data(), program.size());

  ExpressionOutcome o;
  o.result = run(block, static_cast<uint32_t>(program.size()));
  std::free(block);
  g_declarationMode = 0;
  InstallOpcodeTable(1);

  TakeMachineState(o);
  return o;
}

// The number entries' way of running a plan (script/expression_plan.h) as
// a run of the program in the machine's current mode: for modes 1 and 2
// they leave all that RunExpression leaves that a reader can see
// (ExpressionOutcome::SeenAfterNumberRun).
inline int32_t RunNumberPlan(const uint8_t* bytecode, uint32_t length) {
  const PlanOp* plan = TranslateScratch(bytecode, length);
  if (g_evaluator.evalMode == EVAL_MODE_INTEGER) {
    int64_t x = 0;
    return RunIntegerPlan(g_evaluator.evalMode, plan, &x);
  }
  double d = 0.0;
  return RunDecimalPlan(g_evaluator.evalMode, plan, &d);
}

}  // namespace vt::test
