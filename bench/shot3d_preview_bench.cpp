// The editor's preview of a 3D slider drag: compose_background with the Product pose (depth of
// field and reflection on) for a 1600 x 1000 working image over a gradient, one yaw step per
// iteration as a drag gives, beside QPainter drawing the same card through
// QTransform::quadToQuad over the same background. p95 is reported beside the mean and median;
// the process's first three compositions are made before timing.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor_fixture.h"
#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_background/bake.h"
#include "vexil_app/shot_background/compose.h"

namespace {

using vexil_app::shot_3d::Shot3d;
using vexil_app::shot_background::compose_background;

constexpr uint32_t kW = 1600, kH = 1000;

// The Product look (the first named preset) with depth of field and a reflection.
Shot3d product(float yaw_step) {
  const auto& preset = vexil_app::shot_3d::PRESETS[1];
  Shot3d look;
  look.yaw_deg = preset.yaw_deg + yaw_step;
  look.pitch_deg = preset.pitch_deg;
  look.focal_mm = preset.focal_mm;
  look.height = preset.height;
  look.aperture = 2.8f;
  look.reflection = 0.4f;
  return look.clamped();
}

double p95(const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(double(s.size()) * 0.95))];
}

void BM_Shot3dPreviewDrag(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const auto px = bench_fixture::pattern_pixels(kW, kH);
  const auto style = bench_fixture::gradient_style();
  // A process's first compositions are slow: the first sets up EGL and compiles the compositor
  // on llvmpipe (over a second); the next two are still slower than the rest (the renderer's
  // first-use set-up, and fresh pages for the large buffers until the allocator keeps blocks of
  // that size). An editor is past them by the time a slider is dragged; they are made before
  // timing.
  static const bool warm = [&] {
    bool ok = true;
    for (int i = 0; i < 3; ++i)
      ok = ok && compose_background(px, kW, kH, style, std::nullopt, product(float(i))).ok();
    return ok;
  }();
  if (!warm) return state.SkipWithError("no composition");
  // One drag across the repetitions: the yaw moves on from one to the next.
  static int step = 0;
  for (auto _ : state) {
    // A drag moves the yaw a little each time: the stage is composed anew.
    auto out =
        compose_background(px, kW, kH, style, std::nullopt, product(float(step++ % 20) * 0.1f));
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(out.value().pixels.data());
  }
}
BENCHMARK(BM_Shot3dPreviewDrag)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("p95", p95)
    ->ReportAggregatesOnly(true);

void BM_QPainterQuadToQuad(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const auto px = bench_fixture::pattern_pixels(kW, kH);
  const QImage card(px.data(), kW, kH, kW * 4, QImage::Format_ARGB32);
  // The same canvas and card corners the composer gives for this pose.
  auto composed =
      compose_background(px, kW, kH, bench_fixture::gradient_style(), std::nullopt, product(0));
  if (!composed || !composed.value().quad) {
    state.SkipWithError("no tilted card");
    return;
  }
  const uint32_t cw = composed.value().width, ch = composed.value().height;
  const auto q = *composed.value().quad;
  const auto bake = vexil_app::shot_background::bake_background_rgba(
      bench_fixture::gradient_style(), 1280, uint32_t(1280.0 * ch / cw));
  const QImage bg(bake->pixels.data(), int(bake->width), int(bake->height), int(bake->width * 4),
                  QImage::Format_RGBA8888);
  QPolygonF to;
  for (const auto& c : q) to << QPointF(c.x * cw, c.y * ch);
  QTransform transform;
  QPolygonF from;
  from << QPointF(0, 0) << QPointF(kW, 0) << QPointF(kW, kH) << QPointF(0, kH);
  if (!QTransform::quadToQuad(from, to, transform)) {
    state.SkipWithError("no transform");
    return;
  }
  for (auto _ : state) {
    QImage canvas(int(cw), int(ch), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(0, 0, cw, ch), bg);
    p.setTransform(transform);
    p.drawImage(0, 0, card);
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_QPainterQuadToQuad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("p95", p95)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
