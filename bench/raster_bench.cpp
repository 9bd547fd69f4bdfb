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
#include "vexil_capture/testing/test_fonts.h"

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

// Twenty layers of mixed kinds, as an annotated shot might hold them.
std::vector<std::pair<vexil_app::overlay::OverlayMode, vexil_app::overlay::OverlayLayer>>
mixed_layers() {
  using vexil_app::overlay::OverlayLayer;
  using vexil_app::overlay::OverlayMode;
  std::vector<std::pair<OverlayMode, OverlayLayer>> out;
  auto add = [&](OverlayMode mode, float cx, float cy, auto&& edit) {
    OverlayLayer l = OverlayLayer::for_mode(mode);
    l.center = {cx, cy};
    edit(l);
    out.emplace_back(mode, std::move(l));
  };
  auto none = [](OverlayLayer&) {};
  add(OverlayMode::box, 0.2f, 0.2f, none);
  add(OverlayMode::box, 0.7f, 0.3f, [](OverlayLayer& l) { l.rotate = 12; });
  add(OverlayMode::mask, 0.4f, 0.8f, none);
  add(OverlayMode::outline, 0.3f, 0.5f, none);
  add(OverlayMode::outline, 0.6f, 0.6f, [](OverlayLayer& l) {
    l.dashed = true;
    l.round = 0.2f;
  });
  add(OverlayMode::circle, 0.8f, 0.7f, none);
  for (int i = 0; i < 4; ++i) {
    add(OverlayMode::arrow, 0.5f, 0.5f, [i](OverlayLayer& l) {
      l.content_mut().from = {0.1f + 0.2f * i, 0.9f};
      l.content_mut().to = {0.2f + 0.2f * i, 0.2f};
      if (i == 1) l.path_kind = vexil_app::overlay::OverlayPathKind::curved;
      if (i == 2) l.arrow_head = vexil_app::overlay::OverlayArrowHead::both;
      if (i == 3) l.arrow_head = vexil_app::overlay::OverlayArrowHead::taper;
    });
  }
  for (int i = 0; i < 2; ++i) {
    add(OverlayMode::pen, 0.5f, 0.5f, [i](OverlayLayer& l) {
      for (int k = 0; k < 100; ++k)
        l.content_mut().points.push_back(
            {0.1f + 0.008f * k, 0.3f + 0.4f * i + 0.05f * std::sin(k * 0.3f)});
    });
  }
  for (int i = 0; i < 2; ++i) {
    add(OverlayMode::highlighter, 0.5f, 0.5f, [i](OverlayLayer& l) {
      l.content_mut().points = {{0.15f, 0.25f + 0.5f * i}, {0.85f, 0.26f + 0.5f * i}};
    });
  }
  add(OverlayMode::mosaic, 0.25f, 0.65f, none);
  add(OverlayMode::blur, 0.75f, 0.15f, none);
  add(OverlayMode::magnifier, 0.5f, 0.45f, none);
  add(OverlayMode::text, 0.3f, 0.1f, [](OverlayLayer& l) {
    l.content_mut().text = "Click here to continue";
    l.content_mut().text_bg_color = vexil_app::overlay::OverlayColor{0x202020};
  });
  add(OverlayMode::step, 0.9f, 0.1f, none);
  add(OverlayMode::step, 0.9f, 0.9f, [](OverlayLayer& l) { l.content_mut().text = "12"; });
  return out;
}

void BM_MixedLayers1080p(benchmark::State& state) {
  constexpr uint32_t w = 1920, h = 1080;
  vexil_capture::testing::pin_test_fonts();
  const auto base = noise(w, h);
  auto px = base;
  std::vector<vexil_app::shot_annotate::ShotLayer> layers;
  for (auto& [mode, layer] : mixed_layers()) layers.push_back({std::nullopt, layer, mode});
  for (auto _ : state) {
    state.PauseTiming();
    px = base;
    state.ResumeTiming();
    vexil_app::shot_annotate::composite_layers_scaled(px, w, h, layers, w, h, w);
    benchmark::DoNotOptimize(px.data());
  }
  state.counters["layers"] = double(layers.size());
}
BENCHMARK(BM_MixedLayers1080p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
