// The area picker's paint per drag move over a 4K still (offscreen), and per move over its open
// dwell menu: only the items that changed are repainted. Beside it, a full repaint drawing the
// still as a QImage each move. Each repetition is one move (wall and CPU time apart); the p95 of
// the repetitions is the figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace {

namespace picker = vexil_ui::windows::screenshots::area_picker;

constexpr int kW = 3840, kH = 2160;

picker::Still still_4k() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = uint8_t(i / 4 % 251);
    (*pixels)[i + 1] = uint8_t(i / 4 / kW % 241);
    (*pixels)[i + 2] = 90;
    (*pixels)[i + 3] = 255;
  }
  return picker::Still{pixels, kW, kH, 1};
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

// The panels the benchmarks share; main closes them before the application object goes (a window
// left to the static destructors would outlive it).
std::vector<std::unique_ptr<picker::ShotAreaPickerView>>& open_views() {
  static std::vector<std::unique_ptr<picker::ShotAreaPickerView>> views;
  return views;
}

// A picker panel over a 4K still, shown and painted once; the repetitions share it, so each times
// one move of a drag already under way rather than the first paint of a new panel.
picker::ShotAreaPickerView* shown_view(picker::PickerState initial) {
  auto view = std::make_unique<picker::ShotAreaPickerView>(nullptr, std::move(initial));
  view->setAttribute(Qt::WA_DeleteOnClose, false);
  view->resize(kW, kH);
  view->show();
  QApplication::processEvents();
  open_views().push_back(std::move(view));
  return open_views().back().get();
}

// One move of a drag: the state follows the pointer and only the changed items repaint.
void BM_PickerDragMove(benchmark::State& state) {
  static int step = 0;
  static auto view = [] {
    picker::PickerState initial;
    initial.still = still_4k();
    auto v = shown_view(std::move(initial));
    send(*v, QEvent::MouseButtonPress, {400, 300}, Qt::LeftButton);
    QApplication::processEvents();
    for (; step < 10; ++step) {  // warm-up moves
      send(*v, QEvent::MouseMove, drag_point(step), Qt::LeftButton);
      QApplication::processEvents();
    }
    return v;
  }();
  for (auto _ : state) {
    send(*view, QEvent::MouseMove, drag_point(step++), Qt::LeftButton);
    QApplication::processEvents();  // the update request paints the dirty region
  }
}

// One move over the open dwell menu: the row under the pointer lights up and the flyout opens and
// closes on the OCR row; only the menu's area repaints.
void BM_PickerMenuHoverMove(benchmark::State& state) {
  static auto view = [] {
    picker::PickerState initial;
    initial.still = still_4k();
    initial.anchor = picker::PointF{400, 300};
    initial.cursor = picker::PointF{1600, 1000};
    initial.pointer = picker::PointF{1600, 1000};
    initial.settled = true;
    initial.annotation_on = true;  // as the tick leaves it when the menu opens
    initial.dwell_menu_at = picker::PointF{1600, 1000};
    return shown_view(std::move(initial));
  }();
  static int step = 0;
  for (auto _ : state) {
    // Down the panel's rows (1022 to 1246), one row or more per move.
    const QPointF at(1700 + (step * 11) % 160, 1022 + (step * 37) % 224);
    ++step;
    send(*view, QEvent::MouseMove, at, Qt::NoButton);
    QApplication::processEvents();
  }
}

// The comparison: every move lays out and paints the whole 4K frame from a QImage.
void BM_FullRepaintQImage(benchmark::State& state) {
  picker::PickerState s;
  s.still = still_4k();
  const QImage still(s.still->pixels->data(), kW, kH, kW * 4, QImage::Format_RGB32);
  // Kept across repetitions and touched before timing, as a window's drawing buffer is.
  static QImage frame = [] {
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
  }();
  picker::press(s, {400, 300});
  static int step = 0;
  for (auto _ : state) {
    const QPointF at = drag_point(step++);
    picker::move(s, {float(at.x()), float(at.y())}, false, kW, kH);
    const auto items = picker::panel::layout(s, kW, kH);
    QPainter painter(&frame);
    painter.drawImage(0, 0, still);
    for (const auto& item : items)
      if (item.kind != picker::panel::ItemKind::Still)
        painter.fillRect(QRectF(item.rect.x, item.rect.y, item.rect.width, item.rect.height),
                         QColor(item.fill.r, item.fill.g, item.fill.b, item.fill.a));
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void per_move(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(200)
      ->ComputeStatistics("p95", p95)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PickerDragMove)->Apply(per_move);
BENCHMARK(BM_PickerMenuHoverMove)->Apply(per_move);
BENCHMARK(BM_FullRepaintQImage)->Apply(per_move);

}  // namespace

int main(int argc, char** argv) {
  vexil_ui::testing::qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  open_views().clear();
  return 0;
}
