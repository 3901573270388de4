// The element services that every command result passes through: integer
// and decimal writes and reads over a 4,096-element array, string writes
// that fit the element's capacity, and the resize of a text array. Reported
// as elements per second.
#include "script/variables.h"

#include <benchmark/benchmark.h>

#include "tools/variable_setup.h"

namespace {

constexpr int32_t INTS = 1000;
constexpr int32_t DECIMALS = 1001;
constexpr int32_t TEXTS = 1002;
constexpr int64_t COUNT = 4096;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  vt::CreateVariableTable(1100);
  vt::tools::MakeIntegerVariable(INTS, {COUNT});
  vt::tools::MakeDecimalVariable(DECIMALS, {COUNT});
  vt::tools::MakeStringVariable(TEXTS, {COUNT});
}

void BM_IntegerWriteRead(benchmark::State& state) {
  Setup();
  int64_t sum = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < COUNT; ++i) vt::WriteElementInt(INTS, i, i);
    for (int64_t i = 0; i < COUNT; ++i) sum += vt::ReadElementInt(INTS, i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * COUNT * 2);
}
BENCHMARK(BM_IntegerWriteRead);

void BM_DecimalIntoIntegerWrite(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    for (int64_t i = 0; i < COUNT; ++i) vt::WriteElementDouble(INTS, i, static_cast<double>(i) + 0.5);
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_DecimalIntoIntegerWrite);

void BM_StringWriteWithinCapacity(benchmark::State& state) {
  Setup();
  for (int64_t i = 0; i < COUNT; ++i) vt::WriteElementString(TEXTS, i, "0123456789abcdef");
  for (auto _ : state)
    for (int64_t i = 0; i < COUNT; ++i) vt::WriteElementString(TEXTS, i, "name of a thing");
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_StringWriteWithinCapacity);

void BM_ResizeTextArray(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    vt::ResizeArray(TEXTS, COUNT * 2);
    vt::ResizeArray(TEXTS, COUNT);
  }
  state.SetItemsProcessed(state.iterations() * COUNT * 3);
}
BENCHMARK(BM_ResizeTextArray);

}  // namespace

BENCHMARK_MAIN();
