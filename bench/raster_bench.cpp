// Hot paths of the annotation rasteriser, single thread. The blur is compared in the same run
// with OpenCV's cv::blur when OpenCV was found at configure time (two calls, matching the two
// rounds of box_blur_region).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_app/shot_annotate/raster_primitives.h"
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

// A 500-point pen stroke 24 px wide, wandering across a 1920 x 1080 shot.
void BM_PenStroke500(benchmark::State& state) {
  constexpr uint32_t w = 1920, h = 1080;
  auto px = noise(w, h);
  vexil_app::overlay::OverlayLayer pen =
      vexil_app::overlay::OverlayLayer::for_mode(vexil_app::overlay::OverlayMode::pen);
  pen.stroke_px = 24;
  auto& pts = pen.content_mut().points;
  for (int i = 0; i < 500; ++i) {
    const double t = i / 499.0;
    pts.push_back({float(0.1 + 0.8 * t), float(0.5 + 0.3 * std::sin(t * 12.0))});
  }
  const auto scales = vexil_app::shot_annotate::draw_scales(w, h, w);
  for (auto _ : state) {
    vexil_app::shot_annotate::draw_layer(px, w, h, vexil_app::overlay::OverlayMode::pen, pen,
                                         scales);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_PenStroke500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
