// The canvas of a shot: decoding a picture a user brings in, composing stacked captures and
// drawing a reference image over a shot. Comparisons in the same run: libpng's simplified API on
// the same PNG bytes, and pixman's bilinear transformed OVER for the turned overlay.
//
// Targets: decoding within 10 % of libpng; composition at most 10 ms per million pixels drawn
// (the "ms_per_mpx" counter).
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "screen_like.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_canvas/shot_canvas.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace {

using namespace vexil_app;

const std::vector<uint8_t>& png_bytes() {
  static const std::vector<uint8_t> bytes = [] {
    const auto px = screen_like(5120, 2880, 1);
    return screenshot::encode_image(px, 5120, 2880, settings::ShotExportFormat::Png, 90).value();
  }();
  return bytes;
}

void BM_DecodePng(benchmark::State& state) {
  const auto& bytes = png_bytes();
  for (auto _ : state) {
    auto image = shot_image_overlay::decode_image_bgra(bytes);
    if (!image.ok()) state.SkipWithError(image.error().text.c_str());
    benchmark::DoNotOptimize(image);
  }
  state.SetItemsProcessed(state.iterations() * 5120 * 2880);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePngLibpngSimplified(benchmark::State& state) {
  const auto& bytes = png_bytes();
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
      state.SkipWithError("libpng");
      break;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 5120 * 2880);
}
BENCHMARK(BM_DecodePngLibpngSimplified)->Unit(benchmark::kMillisecond)->UseRealTime();

std::shared_ptr<const std::vector<uint8_t>> shared_picture(uint32_t w, uint32_t h, uint32_t seed,
                                                           uint8_t alpha = 255) {
  auto px = screen_like(w, h, seed);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
  return std::make_shared<const std::vector<uint8_t>>(std::move(px));
}

void set_ms_per_mpx(benchmark::State& state, double pixels_per_iteration) {
  state.counters["ms_per_mpx"] = benchmark::Counter(
      pixels_per_iteration / 1e6 / 1e3,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Four 1920 x 1080 captures stacked with a 24 px gap; the third turned by 10 degrees.
void BM_CompositeCaptures(benchmark::State& state) {
  std::vector<shot_canvas::ShotCapture> captures;
  for (uint32_t i = 0; i < 4; ++i) {
    shot_canvas::ShotCapture c;
    c.image = shared_picture(1920, 1080, i + 2);
    c.width = 1920;
    c.height = 1080;
    c.id = i + 1;
    const auto at = shot_canvas::append_below(captures, 24);
    c.x = at.x;
    c.y = at.y;
    if (i == 2) {
      c.rotation = 10;
      c.x += 120;
    }
    captures.push_back(c);
  }
  const auto bounds = shot_canvas::captures_bounds(captures);
  for (auto& c : captures) {
    c.x -= bounds.x;
    c.y -= bounds.y;
  }
  const auto w = static_cast<uint32_t>(std::ceil(bounds.width));
  const auto h = static_cast<uint32_t>(std::ceil(bounds.height));
  for (auto _ : state) {
    auto canvas = shot_canvas::composite_captures(captures, w, h, true);
    benchmark::DoNotOptimize(canvas);
  }
  set_ms_per_mpx(state, 4.0 * 1920 * 1080);
  state.counters["canvas_mpx"] = double(w) * h / 1e6;
}
BENCHMARK(BM_CompositeCaptures)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr uint32_t kCanvasW = 3840, kCanvasH = 2160, kPicW = 1920, kPicH = 1080;
constexpr float kTurn = 15;

void BM_CompositeImageOverlay(benchmark::State& state) {
  std::vector<uint8_t> canvas = screen_like(kCanvasW, kCanvasH, 9);
  shot_image_overlay::ShotImageOverlay o;
  o.image = shared_picture(kPicW, kPicH, 10);
  o.width = kPicW;
  o.height = kPicH;
  o.x = 900;
  o.y = 500;
  o.rotation = kTurn;
  o.opacity = 0.5f;
  const std::vector overlays{o};
  for (auto _ : state) {
    shot_image_overlay::composite_image_overlays(canvas, kCanvasW, kCanvasH, overlays, false, false,
                                                 1);
    benchmark::ClobberMemory();
  }
  set_ms_per_mpx(state, double(kPicW) * kPicH);
}
BENCHMARK(BM_CompositeImageOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture, turned by the same angle about its centre, half transparent, composed OVER
// with pixman's bilinear filter.
void BM_CompositeImageOverlayPixman(benchmark::State& state) {
  std::vector<uint8_t> canvas = screen_like(kCanvasW, kCanvasH, 9);
  auto picture = shared_picture(kPicW, kPicH, 10, 128);
  std::vector<uint8_t> premultiplied(*picture);
  for (size_t i = 0; i < premultiplied.size(); i += 4)
    for (int k = 0; k < 3; ++k)
      premultiplied[i + k] = static_cast<uint8_t>(premultiplied[i + k] * 128 / 255);
  pixman_image_t* src = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, kPicW, kPicH, reinterpret_cast<uint32_t*>(premultiplied.data()), kPicW * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvasW, kCanvasH,
                               reinterpret_cast<uint32_t*>(canvas.data()), kCanvasW * 4);
  // Destination to source: move the picture's centre to the origin, turn back, move back.
  const double cx = 900 + kPicW / 2.0, cy = 500 + kPicH / 2.0;
  const double t = -kTurn * std::numbers::pi / 180;
  pixman_f_transform f;
  pixman_f_transform_init_translate(&f, -cx, -cy);
  pixman_f_transform_rotate(&f, nullptr, std::cos(t), std::sin(t));
  pixman_f_transform_translate(&f, nullptr, kPicW / 2.0, kPicH / 2.0);
  pixman_transform transform;
  pixman_transform_from_pixman_f_transform(&transform, &f);
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  // The turned picture's bounding box.
  const double bw = kPicW * std::cos(-t) + kPicH * std::sin(-t);
  const double bh = kPicW * std::sin(-t) + kPicH * std::cos(-t);
  const auto x0 = static_cast<int>(cx - bw / 2), y0 = static_cast<int>(cy - bh / 2);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, x0, y0, 0, 0, x0, y0,
                             static_cast<int>(std::ceil(bw)), static_cast<int>(std::ceil(bh)));
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  set_ms_per_mpx(state, double(kPicW) * kPicH);
}
BENCHMARK(BM_CompositeImageOverlayPixman)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
