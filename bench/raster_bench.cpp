// Hot paths of the annotation rasteriser, single thread. The blur is compared in the same run
// with OpenCV's cv::blur when OpenCV was found at configure time (two calls, matching the two
// rounds of box_blur_region).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vexil_app/shot_annotate/region_filters.h"

#ifdef VEXIL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

std::vector<uint8_t> noise(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  std::mt19937 rng(42);
  for (auto& v : px) v = static_cast<uint8_t>(rng());
  return px;
}

constexpr uint32_t kW = 3840, kH = 2160;

void BM_BoxBlurRegion4K(benchmark::State& state) {
  auto px = noise(kW, kH);
  const auto radius = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    vexil_app::shot_annotate::box_blur_region(px, kW, kH, radius, {0, 0, float(kW), float(kH)});
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_BoxBlurRegion4K)->Arg(2)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

#ifdef VEXIL_BENCH_OPENCV
void BM_OpenCvBlurTwice4K(benchmark::State& state) {
  cv::setNumThreads(1);
  auto px = noise(kW, kH);
  cv::Mat img(int(kH), int(kW), CV_8UC4, px.data());
  const int k = int(2 * state.range(0) + 1);
  for (auto _ : state) {
    cv::blur(img, img, cv::Size(k, k));
    cv::blur(img, img, cv::Size(k, k));
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_OpenCvBlurTwice4K)->Arg(2)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
