// A 1920 x 1080 shot on a mesh gradient (padding 0.08, card radius 12, shadow 0.4):
// compose_background with its bake cache warm, beside a plain QPainter composition of the same
// picture (the bake scaled to the canvas, a blurred rounded shadow, the card clipped round).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include "editor_fixture.h"
#include "vexil_app/shot_background/bake.h"
#include "vexil_app/shot_background/compose.h"

namespace {

using vexil_app::shot_background::compose_background;

constexpr uint32_t kW = 1920, kH = 1080;

void BM_ComposeBackgroundWarm(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const auto px = bench_fixture::pattern_pixels(kW, kH);
  const auto s = bench_fixture::gradient_style();
  if (!compose_background(px, kW, kH, s, std::nullopt, std::nullopt)) {  // the cold bake apart
    state.SkipWithError("composition failed");
    return;
  }
  for (auto _ : state) {
    auto out = compose_background(px, kW, kH, s, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ComposeBackgroundWarm)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(false);

void BM_QPainterComposition(benchmark::State& state) {
  const auto px = bench_fixture::pattern_pixels(kW, kH);
  const QImage shot(px.data(), kW, kH, kW * 4, QImage::Format_ARGB32);
  const auto [cw, ch] = vexil_app::shot_background::canvas_size(kW, kH, 0.08f, std::nullopt);
  // The same bake, scaled small as the composer keeps it.
  const double k = std::min(1280.0 / cw, 1280.0 / ch);
  const auto bake = vexil_app::shot_background::bake_background_rgba(
      bench_fixture::gradient_style(), static_cast<uint32_t>(cw * k),
      static_cast<uint32_t>(ch * k));
  const QImage bg(bake->pixels.data(), static_cast<int>(bake->width),
                  static_cast<int>(bake->height), static_cast<int>(bake->width * 4),
                  QImage::Format_RGBA8888);
  for (auto _ : state) {
    QImage canvas(static_cast<int>(cw), static_cast<int>(ch), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, cw, ch), bg);
    const QRectF card((cw - kW) / 2.0, (ch - kH) / 2.0, kW, kH);
    // Shadow: a rounded rectangle drawn small, blurred by scaling down and up.
    QImage shadow(static_cast<int>(cw) / 8, static_cast<int>(ch) / 8,
                  QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
      QPainter sp(&shadow);
      sp.setRenderHint(QPainter::Antialiasing);
      sp.setBrush(QColor(0, 0, 0, 102));
      sp.setPen(Qt::NoPen);
      sp.drawRoundedRect(
          QRectF(card.x() / 8, card.y() / 8 + 2, card.width() / 8, card.height() / 8), 2, 2);
    }
    shadow = shadow.scaled(shadow.width() / 2, shadow.height() / 2, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    p.drawImage(QRectF(0, 0, cw, ch), shadow);
    QPainterPath clip;
    clip.addRoundedRect(card, 12, 12);
    p.setClipPath(clip);
    p.drawImage(card, shot);
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_QPainterComposition)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
