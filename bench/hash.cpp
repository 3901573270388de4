// Throughput of the name hash (MurmurHash2) on node-name sizes and on a
// pack-sized block, beside XXH32 where libxxhash is present.
#include "common/hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>
#ifdef VANTIR_HAVE_XXHASH
#include <xxhash.h>
#endif

namespace {

// A fixed byte pattern, for example i = 2 gives 347 mod 256 = 91, so both hashes get identical
// input at each size.
std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 167 + 13);
  return data;
}

void BM_MurmurHash2(benchmark::State& state) {
  const std::vector<uint8_t> data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::MurmurHash2(data.data(), data.size()));
  // Counting bytes makes rates comparable between 8-byte names and the 1 MiB block.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Sizes 8 to 64 stand for node names, and 1 << 20 = 1,048,576 bytes is the block.
BENCHMARK(BM_MurmurHash2)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(1 << 20);

#ifdef VANTIR_HAVE_XXHASH
void BM_XXH32(benchmark::State& state) {
  const std::vector<uint8_t> data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(XXH32(data.data(), data.size(), 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// The same sizes as MurmurHash2 keep the rows paired, with seed 0.
BENCHMARK(BM_XXH32)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(1 << 20);
#endif

}  // namespace

BENCHMARK_MAIN();
