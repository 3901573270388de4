// The expression machine on the expressions of typical assignments: integer
// and decimal arithmetic over variables, an element of a two-dimensional
// array, and the target-and-value pair an assignment evaluates. Reported as
// evaluations per second.
#include "script/evaluator.h"

#include <benchmark/benchmark.h>

#include "script/command_arguments.h"
#include "script/variables.h"
#include "tools/expression_builder.h"
#include "tools/variable_setup.h"

namespace {

using vt::tools::ExpressionBuilder;

constexpr uint16_t V = 1000;     // integer 41
constexpr uint16_t D = 1001;     // decimal 2.5
constexpr uint16_t GRID = 1002;  // integer 100 x 100
constexpr uint16_t I = 1003;     // integer 17
constexpr uint16_t J = 1004;     // integer 71

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  vt::CreateVariableTable(1100);
  vt::tools::MakeIntegerVariable(V, {}, {41});
  vt::tools::MakeDecimalVariable(D, {}, {2.5});
  vt::tools::MakeIntegerVariable(GRID, {100, 100});
  vt::tools::MakeIntegerVariable(I, {}, {17});
  vt::tools::MakeIntegerVariable(J, {}, {71});
}

ExpressionBuilder X() { return ExpressionBuilder(); }

// v * 3 + 7 / 2
void BM_IntegerArithmetic(benchmark::State& state) {
  Setup();
  const auto p = X().Var(V).Int(3).Op('*').Int(7).Int(2).Op('/').Op('+');
  for (auto _ : state) benchmark::DoNotOptimize(vt::EvalIntExpression(p.data(), p.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntegerArithmetic);

// d * 1.5 + v / 4.0
void BM_DecimalArithmetic(benchmark::State& state) {
  Setup();
  const auto p = X().Var(D).Double(1.5).Op('*').Var(V).Double(4.0).Op('/').Op('+');
  for (auto _ : state) benchmark::DoNotOptimize(vt::EvalDecimalExpression(p.data(), p.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecimalArithmetic);

// grid[i][j + 1] + 1
void BM_IndexList(benchmark::State& state) {
  Setup();
  const auto p = X().Element(GRID, {X().Var(I), X().Var(J).Int(1).Op('+')}).Int(1).Op('+');
  for (auto _ : state) benchmark::DoNotOptimize(vt::EvalIntExpression(p.data(), p.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexList);

// grid[i][j] += v * 2 - i: the target's reference, the value, the operator.
void BM_Assignment(benchmark::State& state) {
  Setup();
  const auto target = X().Element(GRID, {X().Var(I), X().Var(J)}, '`');
  const auto value = X().Var(V).Int(2).Op('*').Var(I).Op('-');
  for (auto _ : state) {
    vt::EvalIntExpression(target.data(), target.size());
    const int32_t variable = vt::g_evaluator.lastReference.variable;
    const auto element = static_cast<int32_t>(vt::g_evaluator.lastReference.element);
    const int64_t operand = vt::EvalIntExpression(value.data(), value.size());
    vt::g_assignOperatorTable.integer[1](variable, element, operand);
  }
  benchmark::DoNotOptimize(vt::VariableAt(GRID)->intElements[17 * 100 + 71]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Assignment);

// Two 20-byte texts joined, as a text result.
void BM_TextJoin(benchmark::State& state) {
  Setup();
  const auto p = X().Text("abcdefghijklmnopqrst").Text("ABCDEFGHIJKLMNOPQRST").Op('+');
  char buffer[vt::TEXT_BUFFER_SIZE];
  for (auto _ : state) benchmark::DoNotOptimize(vt::EvalStringExpression(buffer, p.data(), p.size()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextJoin);

}  // namespace

BENCHMARK_MAIN();
