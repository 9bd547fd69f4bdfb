// Dragging one rectangle in an editor holding a 1920×1080 shot and 20 mixed layers (offscreen):
// per pointer move, the move handler with the editor's live drawing (the dragged layer over a
// picture composed once per drag) and the repaint it asks for. Beside it, in the same run, the
// plain way: every move recomposes all layers (`burn_in_scaled`) and repaints the whole canvas.
// 200 timed moves each after 20 untimed ones; the counters give p50, p95 and the slowest.
// Target: p95 ≤ 8 ms for the live drawing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "editor_fixture.h"
#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace {

using namespace vexil_ui::windows::screenshots::editor;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kW = 1920, kH = 1080;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void rest(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void send_mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void run(benchmark::State& st, bool live) {
  vexil_ui::testing::ScopedAppState app;
  AnnotateState record = new_state(bench_fixture::editor_shot(kW, kH), {}, OpeningLook{}, false);
  // The first layer, a rectangle, is the one dragged.
  record.doc.layers_mut() = bench_fixture::mixed_layers();
  auto* view = new ShotAnnotateView(&*app, std::move(record));
  view->resize(1600, 1000);
  view->show();
  view->refresh_picture();
  for (int i = 0; i < 500 && !view->picture_composed(); ++i) rest(10);
  if (!view->picture_composed()) {
    delete view;
    return st.SkipWithError("no composed picture");
  }
  canvas::CanvasView* canvas = view->canvas();
  AnnotateState& s = view->record();
  const auto& first = s.doc.layers()[0].layer;
  const Point start =
      canvas::image_to_view(s, {first.center.x, first.center.y - first.size * 0.3f});
  QPointF at(start.x, start.y);
  s.selected_layer = 0;
  send_mouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);

  // The plain way's inputs: the picture's own size and a cache kept across moves.
  const picture::PictureJob job = picture::picture_job(s);
  const picture::PictureResult plain_base = compose_picture([&] {
    picture::PictureJob j = job;
    j.layers.reset();
    return j;
  }());
  vexil_app::shot_annotate::BlurCache cache;

  std::vector<double> samples;
  int step = 0;
  const auto one_move = [&] {
    at += QPointF((step++ % 40) < 20 ? 3 : -3, 1);
    const auto t0 = Clock::now();
    send_mouse(canvas, QEvent::MouseMove, at, Qt::LeftButton);
    if (!live) {
      const Size size = plain_base.picture_size;
      auto burnt = vexil_app::shot_annotate::burn_in_scaled(
          *plain_base.picture, size.width, size.height, s.doc.layers(), cache, float(kW), float(kH),
          float(size.width));
      if (burnt)
        canvas->set_picture(std::make_shared<const std::vector<uint8_t>>(std::move(*burnt)), size);
      canvas->update();
    }
    canvas->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  // Untimed moves; the live drawing's static picture lands meanwhile.
  for (int i = 0; i < 20; ++i) {
    one_move();
    rest(live ? 20 : 1);
  }
  for (auto _ : st) {
    const double ms = one_move();
    st.SetIterationTime(ms / 1000);
    samples.push_back(ms);
  }
  send_mouse(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
  st.counters["p50_ms"] = percentile(samples, 0.50);
  st.counters["p95_ms"] = percentile(samples, 0.95);
  st.counters["max_ms"] = percentile(samples, 1.0);
  delete view;
}

void BM_DragRectangleLive(benchmark::State& st) { run(st, true); }
BENCHMARK(BM_DragRectangleLive)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();

void BM_DragRectangleRecomposeAll(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_DragRectangleRecomposeAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  vexil_ui::testing::qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
