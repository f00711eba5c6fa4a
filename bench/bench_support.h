// Helpers shared by the benchmark files: callbacks that only count, and the counters that the
// table of bench_main.cpp reads.
#ifndef KPX_BENCH_BENCH_SUPPORT_H_
#define KPX_BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "common/host_contract.h"

namespace kpx::bench {

// Characters in each throughput input (8 Mi characters, 16 MiB of UTF-16).
inline constexpr std::size_t kThroughputChars = std::size_t{8} << 20;
// The scaling inputs run from this size to kLargestScale, doubling.
inline constexpr int64_t kSmallestScale = int64_t{64} << 10;
inline constexpr int64_t kLargestScale = int64_t{4} << 20;

// Item and check callbacks that count what they receive in the std::size_t behind user_data.
inline KpxBool KPX_CALL CountTreeItem(const TTreeItem* item, void* user_data) {
  benchmark::DoNotOptimize(item->Label);
  ++*static_cast<std::size_t*>(user_data);
  return 1;
}
inline KpxBool KPX_CALL CountCheckItem(const TCheckItem* item, void* user_data) {
  benchmark::DoNotOptimize(item->Message);
  ++*static_cast<std::size_t*>(user_data);
  return 1;
}

// Bytes of UTF-16 content and characters per second, for `chars` characters per iteration.
inline void SetContentProcessed(benchmark::State& state, std::size_t chars) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(chars * sizeof(char16_t)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chars));
}

// Applies the scaling sizes to a benchmark.
inline void ScaleSizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(2)->Range(kSmallestScale, kLargestScale)->Unit(benchmark::kMicrosecond);
}

}  // namespace kpx::bench

#endif  // KPX_BENCH_BENCH_SUPPORT_H_
