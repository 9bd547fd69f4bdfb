// The stitcher of scrolling captures on 1600 × 1000 frames of a noise page: a push that matches a
// 300-row scroll, one that matches an 820-row scroll (the widest search for a larger overlap), and
// one that matches nothing (all five trims searched). Compared in the same run with a plain full
// search of the same frames: every candidate row count, every row and column of its overlap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "vexil_app/scrolling/scrolling.h"
#include "vexil_app/testing/noise_page.h"

namespace {

using vexil_app::scrolling::PushOutcome;
using vexil_app::scrolling::Stitcher;
using vexil_app::testing::noise_page;
using vexil_app::testing::rows_of;

constexpr uint32_t kW = 1600, kH = 1000;

const std::vector<uint8_t>& page() {
  static const std::vector<uint8_t> p = noise_page(kW, 2 * kH, 1);
  return p;
}

void push_bench(benchmark::State& state, const std::vector<uint8_t>& next, PushOutcome expected) {
  const auto first = rows_of(page(), kW, 0, kH);
  for (auto _ : state) {
    state.PauseTiming();
    Stitcher s = *Stitcher::start(first, kW, kH, 32768, false);
    state.ResumeTiming();
    const PushOutcome got = s.push(next);
    if (got != expected) state.SkipWithError("unexpected push outcome");
    benchmark::DoNotOptimize(s.total_height());
  }
}

void BM_PushMatched300(benchmark::State& state) {
  push_bench(state, rows_of(page(), kW, 300, kH), PushOutcome::appended(300));
}
BENCHMARK(BM_PushMatched300)->Unit(benchmark::kMillisecond);

void BM_PushMatched820(benchmark::State& state) {
  push_bench(state, rows_of(page(), kW, 820, kH), PushOutcome::appended(820));
}
BENCHMARK(BM_PushMatched820)->Unit(benchmark::kMillisecond);

void BM_PushUnmatched(benchmark::State& state) {
  push_bench(state, noise_page(kW, kH, 2), PushOutcome::of(PushOutcome::Kind::Unmatched));
}
BENCHMARK(BM_PushUnmatched)->Unit(benchmark::kMillisecond);

// The comparison: the overlap with the least mean |ΔB| + |ΔG| + |ΔR| over every pixel, for every
// row count from 1 to the frame height.
uint32_t full_search(const std::vector<uint8_t>& last, const std::vector<uint8_t>& next) {
  uint32_t best = 0;
  double best_mean = std::numeric_limits<double>::max();
  for (uint32_t k = 1; k < kH; ++k) {
    uint64_t sum = 0;
    for (uint32_t r = 0; r < k; ++r) {
      const uint8_t* a = last.data() + size_t{kH - k + r} * kW * 4;
      const uint8_t* b = next.data() + size_t{r} * kW * 4;
      for (uint32_t x = 0; x < kW * 4; x += 4) {
        sum += uint32_t(std::abs(a[x] - b[x]) + std::abs(a[x + 1] - b[x + 1]) +
                        std::abs(a[x + 2] - b[x + 2]));
      }
    }
    const double mean = double(sum) / (double(k) * kW * 3);
    if (mean < best_mean) {
      best_mean = mean;
      best = k;
    }
  }
  return best;
}

void BM_FullSearch300(benchmark::State& state) {
  const auto last = rows_of(page(), kW, 0, kH), next = rows_of(page(), kW, 300, kH);
  for (auto _ : state) {
    if (full_search(last, next) != kH - 300) state.SkipWithError("full search missed the overlap");
  }
}
BENCHMARK(BM_FullSearch300)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
