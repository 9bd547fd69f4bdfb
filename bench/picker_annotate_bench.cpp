// Drawing an arrow on the area picker over a 4K still and selection holding 10 layers
// (offscreen): one drag move, from the pointer event to the painted panel. Beside it, a full
// repaint that burns every layer into the crop again on each move.
// Each repetition is one move; the p95 of the repetitions is the figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <vector>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace {

namespace picker = vexil_ui::windows::screenshots::area_picker;

constexpr int kW = 3840, kH = 2160;

picker::PickerState annotating_4k() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = uint8_t(i / 4 % 251);
    (*pixels)[i + 1] = uint8_t(i / 4 / kW % 241);
    (*pixels)[i + 2] = 90;
    (*pixels)[i + 3] = 255;
  }
  picker::PickerState s;
  s.still = picker::Still{pixels, kW, kH, 1};
  s.anchor = picker::PointF{0, 0};
  s.cursor = picker::PointF{kW, kH};
  s.settled = true;
  s.annotation_on = true;
  // Ten layers: arrows and rectangles across the selection.
  const picker::RectF whole{0, 0, kW, kH};
  for (int i = 0; i < 10; ++i) {
    const picker::annotate::Tool tool =
        i % 2 ? picker::annotate::Tool::rectangle : picker::annotate::Tool::arrow;
    const auto a = picker::annotate::normalise(whole, {float(200 + 300 * i), float(200 + 150 * i)});
    const auto b = picker::annotate::normalise(whole, {float(500 + 300 * i), float(400 + 150 * i)});
    s.annotate.doc.checkpoint();
    s.annotate.doc.layers_mut().push_back(*picker::annotate::shape_layer(s.annotate, tool, a, b));
  }
  s.annotate.tool = picker::annotate::Tool::arrow;
  s.annotate.canvas_width = kW;
  s.annotate.canvas_height = kH;
  return s;
}

double p95(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
}

QPointF drag_point(int step) { return QPointF(1200 + (step * 7) % 900, 900 + (step * 5) % 700); }

void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

void BM_PickerArrowDragMove(benchmark::State& state) {
  picker::ShotAreaPickerView view(nullptr, annotating_4k());
  view.setAttribute(Qt::WA_DeleteOnClose, false);
  view.resize(kW, kH);
  view.show();
  QApplication::processEvents();
  send(view, QEvent::MouseButtonPress, {600, 500}, Qt::LeftButton);
  send(view, QEvent::MouseMove, {700, 600}, Qt::LeftButton);
  // The base with the ten layers is burnt once here, before the timed move: a synchronous paint,
  // since a posted update may still be pending after processEvents.
  view.repaint();
  QApplication::processEvents();
  int step = 0;
  for (auto _ : state) {
    send(view, QEvent::MouseMove, drag_point(step++), Qt::LeftButton);
    QApplication::processEvents();
  }
}

// The comparison: each move burns all ten layers and the preview into the crop again.
void BM_BurnEveryLayerPerMove(benchmark::State& state) {
  picker::PickerState s = annotating_4k();
  const auto crop = picker::crop_selection(s, kW, kH);
  const picker::RectF whole{0, 0, kW, kH};
  int step = 0;
  for (auto _ : state) {
    const QPointF at = drag_point(step++);
    auto layers = s.annotate.doc.layers();
    layers.push_back(*picker::annotate::shape_layer(
        s.annotate, picker::annotate::Tool::arrow, picker::annotate::normalise(whole, {600, 500}),
        picker::annotate::normalise(whole, {float(at.x()), float(at.y())})));
    auto burnt = picker::annotate::burn_annotations(crop->bgra, crop->width, crop->height, layers);
    benchmark::DoNotOptimize(burnt->data());
  }
}

void per_move(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(100)
      ->ComputeStatistics("p95", p95)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PickerArrowDragMove)->Apply(per_move);
BENCHMARK(BM_BurnEveryLayerPerMove)->Apply(per_move);

}  // namespace

int main(int argc, char** argv) {
  vexil_ui::testing::qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
