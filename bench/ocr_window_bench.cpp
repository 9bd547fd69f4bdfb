// The text window over a 1920 × 1080 shot with 400 recognised lines: one move of a drag
// selection (the lines between the old and the new head repainted) beside a repaint of the whole
// window. Offscreen; the p95 of the move is reported as a counter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"

namespace {

using vexil_ui::windows::screenshots::ocr::FinishedShot;
using vexil_ui::windows::screenshots::ocr::ShotOcrView;

struct Bench {
  vexil_ui::testing::ScopedAppState app;
  ShotOcrView* view = nullptr;

  Bench() {
    FinishedShot shot;
    shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t{1920} * 1080 * 4, 0xC8);
    shot.rect = {0, 0, 1920, 1080};
    shot.width = 1920;
    shot.height = 1080;
    vexil_capture::OcrLayout layout;
    for (int i = 0; i < 400; ++i) {
      const float x = float(20 + (i % 2) * 960), y = float(2 + (i / 2) * 5.35f);
      layout.lines.push_back({"Recognised line of text number " + std::to_string(i), x, y, 900, 5});
    }
    // Boxes of 5 pixels are below the drawing limit at 1x: make them readable.
    for (auto& line : layout.lines) line.height = 10;
    view = new ShotOcrView(*app, std::move(shot), std::move(layout));
    view->show();
    QApplication::processEvents();
  }
  ~Bench() { delete view; }
};

double p95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

void BM_DragSelectMove(benchmark::State& state) {
  vexil_ui::testing::qt_app();
  Bench b;
  auto lines = b.view->line_widgets();
  b.view->press_line(lines[100]->index(), 3, false);
  std::vector<double> ms;
  int step = 0;
  for (auto _ : state) {
    const auto* target = lines[size_t(100 + (step % 20))];
    const QPoint at = target->mapTo(b.view, QPoint(20 + (step % 7) * 30, 4));
    QElapsedTimer t;
    t.start();
    b.view->drag_to(QPointF(at));
    QApplication::processEvents();  // the repaints the move asked for
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
    ++step;
  }
  state.counters["p95_ms"] = p95(ms);
}
BENCHMARK(BM_DragSelectMove)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_WholeWindowRepaint(benchmark::State& state) {
  vexil_ui::testing::qt_app();
  Bench b;
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    b.view->repaint();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  state.counters["p95_ms"] = p95(ms);
}
BENCHMARK(BM_WholeWindowRepaint)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
