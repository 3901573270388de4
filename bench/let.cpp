// The assignment instruction, the most frequent instruction of scripts: one
// instruction run over and over by calling its handler, for the main kinds
// of target.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/input_state.h"
#include "script/evaluator.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/wiring/system_variables.h"
#include "shell/wiring/wiring.h"
#include "tools/expression_builder.h"
#include "tools/script_writer.h"
#include "tools/variable_setup.h"

namespace {

using vt::tools::ExpressionBuilder;

// One instruction's two argument records and its expression area.
struct LetInstruction {
  // Argument records, appended in order by AppendArgumentRecord: the target's first, then the
  // value's.
  std::vector<uint8_t> records;
  // Both expressions' bytes back to back; each record locates its expression here by offset and
  // length.
  std::vector<uint8_t> area;
  // Set only after both records are appended, because appending can move the vector's storage; the
  // task context reaches the records through the address of this field.
  const uint8_t* recordPointer = nullptr;
  uint8_t count = 2;
};

// The offset is the area's size before the append, so the target gets offset 0 and the value
// starts right after the target's bytes.
void PutRecord(LetInstruction& in, uint8_t id, uint8_t kind, uint8_t op, const ExpressionBuilder& e) {
  const uint32_t offset = static_cast<uint32_t>(in.area.size());
  const uint32_t length = e.size();
  in.area.insert(in.area.end(), e.bytes().begin(), e.bytes().end());
  vt::tools::AppendArgumentRecord(in.records, id, kind, op, length, offset);
}

// Builds a one-instruction task from a target and a value expression and times CmdLet on it. The
// value kinds used are 1 with integer values, 2 with the decimal and 3 with the text.
void RunLet(benchmark::State& state, const ExpressionBuilder& target, uint8_t op, const ExpressionBuilder& value,
            uint8_t valueKind) {
  vt::WireEngine();  // the key counters are read through the wiring
  // 1100 slots leave room for the highest number used, 1002.
  vt::CreateVariableTable(1100);
  vt::tools::MakeIntegerVariable(1000, {100}, {5});
  vt::tools::MakeDecimalVariable(1001, {100}, {0.5});
  vt::tools::MakeStringVariable(1002, {100}, {"abc"});
  // Variable 147 is the one BM_LetKeyCounterRead reads from.
  vt::tools::MakeIntegerVariable(147, {256});

  LetInstruction in;
  PutRecord(in, 0, 1, op, target);
  PutRecord(in, 1, valueKind, 0, value);
  in.recordPointer = in.records.data();
  // The context is a local, so g_currentTask must point at it only while this function runs.
  vt::TaskContext ctx{};
  ctx.argCounts = &in.count;
  ctx.argRecords = &in.recordPointer;
  ctx.exprArea = in.area.data();
  ctx.exprAreaSize = static_cast<uint32_t>(in.area.size());
  ctx.instructionCount = 1;
  vt::g_currentTask = &ctx;
  // CmdLet runs the instruction at this index of the task, the only one.
  vt::g_currentInstruction = 0;

  for (auto _ : state) {
    benchmark::DoNotOptimize(vt::CmdLet());
    // A text that grows by appending is set back now and then.
    if (op == 1 && valueKind == 3) vt::WriteElementString(1002, 7, "abc");
  }
  state.SetItemsProcessed(state.iterations());
  // Cleared before the local context goes away, then the variables, evaluator and key states are
  // reset so the next benchmark starts from scratch.
  vt::g_currentTask = nullptr;
  vt::ResetVariableTable();
  vt::ResetEvaluator();
  vt::ResetKeyStates();
}

// A fresh builder, so each expression below is written as one chain.
ExpressionBuilder X() { return ExpressionBuilder(); }

void BM_LetIntegerElementAdd(benchmark::State& state) {
  // The value pushes variable 1000, then 3, then the '+' operator; the target is element 7 of
  // variable 1000.
  RunLet(state, X().Element(1000, {X().Int(7)}), 1, X().Var(1000).Int(3).Op('+'), 1);
}
BENCHMARK(BM_LetIntegerElementAdd);

void BM_LetDecimalElementMultiply(benchmark::State& state) {
  RunLet(state, X().Element(1001, {X().Int(7)}), 3, X().Double(1.0000001), 2);
}
BENCHMARK(BM_LetDecimalElementMultiply);

void BM_LetStringElementAppend(benchmark::State& state) {
  RunLet(state, X().Element(1002, {X().Int(7)}), 1, X().Text("d"), 3);
}
BENCHMARK(BM_LetStringElementAppend);

void BM_LetKeyCounterRead(benchmark::State& state) {
  RunLet(state, X().Var(1000), 0, X().Element(147, {X().Int(0)}), 1);
}
BENCHMARK(BM_LetKeyCounterRead);

}  // namespace

BENCHMARK_MAIN();
