// The editor's picture with a background (1920×1080 shot, mesh gradient, padding 0.08, radius 12,
// shadow 0.4, 20 layers) on the still renderer: a cold run bakes the background around the bare
// shot; a warm run (a layer edited) reuses the bake and only draws the layers into the card; a
// live move draws one dragged layer over the picture. Beside them, in the same run, the plain
// way: the layered shot composed on its background for every change.
#include <benchmark/benchmark.h>

#include <vector>

#include "editor_fixture.h"
#include "vexil_app/shot_background/compose.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"

namespace {

using namespace vexil_ui::windows::screenshots::editor;
using vexil_app::shot_annotate::ShotLayer;

constexpr uint32_t kW = 1920, kH = 1080;

AnnotateState staged_state() {
  AnnotateState s = new_state(bench_fixture::editor_shot(kW, kH), {}, OpeningLook{}, false);
  s.doc.replace_layers(bench_fixture::mixed_layers());
  s.background = bench_fixture::gradient_style();
  return s;
}

void BM_StageCold(benchmark::State& st) {
  const picture::StageJob job = picture::stage_job(staged_state());
  for (auto _ : st) {
    picture::StageCache cache;
    benchmark::DoNotOptimize(picture::compose_stage(job, cache));
  }
}
BENCHMARK(BM_StageCold)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StageWarm(benchmark::State& st) {
  const picture::StageJob job = picture::stage_job(staged_state());
  picture::StageCache cache;
  (void)picture::compose_stage(job, cache);
  for (auto _ : st) benchmark::DoNotOptimize(compose_stage(job, cache));
  st.counters["bakes"] = double(cache.bakes());
}
BENCHMARK(BM_StageWarm)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LiveMove(benchmark::State& st) {
  const AnnotateState s = staged_state();
  picture::StageCache cache;
  const picture::StageResult base = compose_stage(picture::stage_job(s), cache);
  std::vector<ShotLayer> moving{s.doc.layers()[0]};
  float dx = 0;
  for (auto _ : st) {
    dx = dx > 0.3f ? 0 : dx + 0.002f;
    moving[0].layer.center = {0.1f + dx, 0.15f};
    benchmark::DoNotOptimize(picture::layers_on_card(
        base.picture.picture, base.picture.picture_size, *base.card, moving, s.transform, kW, kH));
  }
}
BENCHMARK(BM_LiveMove)->Unit(benchmark::kMillisecond)->MinTime(2);

// The plain way: the layered picture composed on its background for every change.
void BM_ComposedEveryChange(benchmark::State& st) {
  const picture::StageJob job = picture::stage_job(staged_state());
  for (auto _ : st) {
    const picture::PictureResult layered = compose_picture(job.picture);
    const auto canvas = vexil_app::shot_background::compute_canvas_size(
        layered.picture_size.width, layered.picture_size.height, job.background, job.out_size,
        std::nullopt);
    benchmark::DoNotOptimize(vexil_app::shot_background::compose_background(
        *layered.picture, layered.picture_size.width, layered.picture_size.height, job.background,
        vexil_app::shot_package::OutSize{canvas->first, canvas->second}, std::nullopt));
  }
}
BENCHMARK(BM_ComposedEveryChange)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
