// The styled still: a 3840x2160 text-like screen composed into 5120x2880 over a gradient, on a
// card with radius 24, shadow 0.5 and a window frame. The GL path (try_still_pixels on llvmpipe
// without a GPU, upload and readback included; the one-time shader compile is reported apart as
// "compile_ms") beside the same composite drawn on the CPU from the annotation raster primitives
// (fill_round_rect, box_blur_region) and a bilinear rounded card, in one run.
//
// Target: the GL still under 1 s on 8 cores; the ratio is the CPU time over the GL time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "screen_like.h"
#include "vexil_app/scene/scene.h"
#include "vexil_app/shot_annotate/raster_primitives.h"
#include "vexil_app/shot_annotate/region_filters.h"
#include "vexil_render/still_export.h"

namespace {

using namespace vexil_app;

constexpr uint32_t SW = 3840, SH = 2160, OW = 5120, OH = 2880;

const std::vector<uint8_t>& screen() {
  static const std::vector<uint8_t> s = screen_like(SW, SH, 1);
  return s;
}

vexil_render::Uniforms styled_uniforms() {
  scene::SceneInput in;
  in.source_width = SW;
  in.source_height = SH;
  in.out_width = OW;
  in.out_height = OH;
  auto& bg = in.edit.background;
  bg.fill = shot_package::BackgroundFill::Gradient;
  bg.color = "#3A6FD8";
  bg.color2 = "#9B4DCA";
  bg.radius = 24;
  bg.shadow = 0.5f;
  bg.padding = 0.08f;
  bg.frame = shot_package::BackgroundFrame::MacWindow;
  return scene::evaluate(in);
}

vexil_render::still_export::StillRequest styled_request() {
  vexil_render::still_export::StillRequest r;
  r.screen = screen();
  r.screen_width = SW;
  r.screen_height = SH;
  r.out_width = OW;
  r.out_height = OH;
  r.uniforms = styled_uniforms();
  return r;
}

// The shader compiles (the shared programs on the first open, the program without the unused
// features on the first render) happen once per process: timed here, outside the loop, as the
// first render minus a second one.
double compile_ms() {
  static const double ms = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto timed = [] {
      const auto t0 = std::chrono::steady_clock::now();
      auto out = vexil_render::still_export::try_still_pixels(styled_request());
      benchmark::DoNotOptimize(out);
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
          .count();
    };
    const double first = timed();
    return first - timed();
  }();
  return ms;
}

void BM_GlStill(benchmark::State& state) {
  const double compile = compile_ms();
  const auto r = styled_request();
  for (auto _ : state) {
    auto out = vexil_render::still_export::try_still_pixels(r);
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(out->data());
  }
  state.counters["compile_ms"] = compile;
}

// The CPU composite of the same picture.
std::vector<uint8_t> cpu_still(const vexil_render::Uniforms& u) {
  using shot_annotate::PixelBox;
  std::vector<uint8_t> out(size_t{OW} * OH * 4);
  for (uint32_t y = 0; y < OH; ++y) {
    const float t = (static_cast<float>(y) + 0.5f) / OH;
    const uint8_t px[4] = {static_cast<uint8_t>(255 * (u.bg0.z + (u.bg1.z - u.bg0.z) * t)),
                           static_cast<uint8_t>(255 * (u.bg0.y + (u.bg1.y - u.bg0.y) * t)),
                           static_cast<uint8_t>(255 * (u.bg0.x + (u.bg1.x - u.bg0.x) * t)), 255};
    uint8_t* row = &out[size_t{y} * OW * 4];
    for (uint32_t x = 0; x < OW; ++x) std::copy(px, px + 4, row + 4 * size_t{x});
  }
  const float cx = u.video_rect.x, cy = u.video_rect.y, cw = u.video_rect.z, ch = u.video_rect.w;
  const float bar = std::clamp(28 * std::min(cw, ch) / 800, 22.0f, 40.0f);
  const PixelBox box{cx - 1, cy - bar, cw + 2, ch + bar + 1};
  // Shadow: a dark box below the card, blurred over its surroundings.
  const float off = 6 + 16 * u.extra.y;
  const float feather = 8 + 36 * u.extra.y;
  shot_annotate::fill_round_rect(out, OW, OH, {0, 0, 0}, false,
                                 {box.x, box.y + off, box.width, box.height}, 0.02f,
                                 0.18f + 0.45f * u.extra.y, 0);
  const PixelBox blur_box{box.x - 2 * feather, box.y + off - 2 * feather, box.width + 4 * feather,
                          box.height + 4 * feather};
  shot_annotate::box_blur_region(out, OW, OH, static_cast<uint32_t>(feather / 2), blur_box);
  // Frame and lights.
  shot_annotate::fill_round_rect(out, OW, OH, {227, 227, 232}, false, box, 0.35f * bar / box.height,
                                 1, 0);
  for (int i = 0; i < 3; ++i) {
    const float r = 0.14f * bar;
    shot_annotate::fill_round_rect(
        out, OW, OH, {255, 94, 87}, false,
        {box.x + 0.42f * bar + 2.7f * r * i - r, box.y + 0.5f * bar - r, 2 * r, 2 * r}, 0.5f, 1, 0);
  }
  // The card: bilinear samples of the screen, corners rounded by the radius.
  const float radius = u.extra.x;
  const auto& s = screen();
  for (uint32_t y = static_cast<uint32_t>(cy); y < static_cast<uint32_t>(cy + ch); ++y) {
    const float v = ((static_cast<float>(y) + 0.5f - cy) / ch) * SH - 0.5f;
    const uint32_t y0 = static_cast<uint32_t>(std::clamp(v, 0.0f, SH - 2.0f));
    const float fy = std::clamp(v - static_cast<float>(y0), 0.0f, 1.0f);
    for (uint32_t x = static_cast<uint32_t>(cx); x < static_cast<uint32_t>(cx + cw); ++x) {
      const float dx = std::max({cx + radius - (x + 0.5f), (x + 0.5f) - (cx + cw - radius), 0.0f});
      const float dy = std::max({cy + radius - (y + 0.5f), (y + 0.5f) - (cy + ch - radius), 0.0f});
      const float cover = std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      if (cover <= 0) continue;
      const float h = ((static_cast<float>(x) + 0.5f - cx) / cw) * SW - 0.5f;
      const uint32_t x0 = static_cast<uint32_t>(std::clamp(h, 0.0f, SW - 2.0f));
      const float fx = std::clamp(h - static_cast<float>(x0), 0.0f, 1.0f);
      const uint8_t* a = &s[(size_t{y0} * SW + x0) * 4];
      const uint8_t* b = a + size_t{SW} * 4;
      uint8_t* d = &out[(size_t{y} * OW + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const float top = a[c] + (a[c + 4] - a[c]) * fx;
        const float bottom = b[c] + (b[c + 4] - b[c]) * fx;
        const float val = top + (bottom - top) * fy;
        d[c] = static_cast<uint8_t>(d[c] + (val - d[c]) * cover);
      }
    }
  }
  return out;
}

void BM_CpuStill(benchmark::State& state) {
  const vexil_render::Uniforms u = styled_uniforms();
  for (auto _ : state) {
    auto out = cpu_still(u);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_GlStill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CpuStill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
