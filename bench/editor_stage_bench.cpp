// The editor's picture with a background (1920×1080 shot, mesh gradient, padding 0.08, radius 12,
// shadow 0.4, 20 layers) on the still renderer: a cold run bakes the background around the bare
// shot; a warm run (a layer edited) reuses the bake and only draws the layers into the card; a
// live move draws one dragged layer over the picture. Beside them, in the same run, the plain
// way: the layered shot composed on its background for every change.
#include <benchmark/benchmark.h>

#include <vector>

#include "vexil_app/shot_background/compose.h"
#include "vexil_ui/windows/shot_annotate/stage.h"

namespace {

using namespace vexil_ui::windows::shot_annotate;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

constexpr uint32_t kW = 1920, kH = 1080;

Shot screen_like() {
  Shot s;
  s.width = kW;
  s.height = kH;
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      uint8_t* p = &px[(size_t(y) * kW + x) * 4];
      const bool ink = (y / 14) % 3 == 0 && (x / 7) % 5 != 0;
      p[0] = p[1] = p[2] = ink ? 40 : uint8_t(220 + (x + y) % 30);
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  return s;
}

std::vector<ShotLayer> mixed_layers() {
  const OverlayMode kinds[] = {OverlayMode::outline, OverlayMode::arrow, OverlayMode::text,
                               OverlayMode::step,    OverlayMode::box,   OverlayMode::highlighter,
                               OverlayMode::mosaic,  OverlayMode::circle, OverlayMode::pen,
                               OverlayMode::outline};
  std::vector<ShotLayer> out;
  for (int i = 0; i < 20; ++i) {
    ShotLayer l;
    l.mode = kinds[i % 10];
    l.layer = OverlayLayer::for_mode(l.mode);
    l.layer.center = {0.1f + 0.04f * float(i), 0.15f + 0.035f * float(i)};
    l.layer.size = 0.12f;
    l.layer.aspect = 0.6f;
    if (l.mode == OverlayMode::text) l.layer.content_mut().text = "Label";
    if (l.mode == OverlayMode::step) l.layer.content_mut().text = std::to_string(i);
    if (l.mode == OverlayMode::pen)
      l.layer.content_mut().points = {{0.2f, 0.5f}, {0.3f, 0.55f}, {0.4f, 0.5f}};
    out.push_back(std::move(l));
  }
  return out;
}

AnnotateState staged_state() {
  AnnotateState s = new_state(screen_like(), {}, OpeningLook{}, false);
  s.doc.replace_layers(mixed_layers());
  s.background = vexil_app::shot_package::BackgroundStyle{};
  s.background->fill = vexil_app::shot_package::BackgroundFill::Gradient;
  s.background->gradient_id = 3;
  s.background->padding = 0.08f;
  s.background->radius = 12;
  s.background->shadow = 0.4f;
  return s;
}

void BM_StageCold(benchmark::State& st) {
  const StageJob job = stage_job(staged_state());
  for (auto _ : st) {
    StageCache cache;
    benchmark::DoNotOptimize(compose_stage(job, cache));
  }
}
BENCHMARK(BM_StageCold)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StageWarm(benchmark::State& st) {
  const StageJob job = stage_job(staged_state());
  StageCache cache;
  (void)compose_stage(job, cache);
  for (auto _ : st) benchmark::DoNotOptimize(compose_stage(job, cache));
  st.counters["bakes"] = double(cache.bakes());
}
BENCHMARK(BM_StageWarm)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LiveMove(benchmark::State& st) {
  const AnnotateState s = staged_state();
  StageCache cache;
  const StageResult base = compose_stage(stage_job(s), cache);
  std::vector<ShotLayer> moving{s.doc.layers()[0]};
  float dx = 0;
  for (auto _ : st) {
    dx = dx > 0.3f ? 0 : dx + 0.002f;
    moving[0].layer.center = {0.1f + dx, 0.15f};
    benchmark::DoNotOptimize(layers_on_card(base.picture.picture, base.picture.picture_size,
                                            *base.card, moving, s.transform, kW, kH));
  }
}
BENCHMARK(BM_LiveMove)->Unit(benchmark::kMillisecond)->MinTime(2);

// The plain way: the layered picture composed on its background for every change.
void BM_ComposedEveryChange(benchmark::State& st) {
  const StageJob job = stage_job(staged_state());
  for (auto _ : st) {
    const PictureResult layered = compose_picture(job.picture);
    const auto canvas = vexil_app::shot_background::compute_canvas_size(
        layered.picture_size.width, layered.picture_size.height, job.background, job.out_size,
        std::nullopt);
    benchmark::DoNotOptimize(vexil_app::shot_background::compose_background(
        *layered.picture, layered.picture_size.width, layered.picture_size.height,
        job.background, vexil_app::shot_package::OutSize{canvas->first, canvas->second},
        std::nullopt));
  }
}
BENCHMARK(BM_ComposedEveryChange)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
