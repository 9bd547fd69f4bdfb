// From the XTest release of an area-picker drag (100,100)→(500,400) to the first paint of the
// editor's canvas with the shot, on a 1920×1080 screen: the whole road (hand-over, the annotate
// fast path, the deferred open, the window mapped and painted). Beside it the same road ending
// in a plain QLabel window showing the same crop, which is what any window costs here. 30 timed
// runs each after five untimed ones; the counters give p50, p95 and the slowest. Target: p95 ≤
// 120 ms for the editor.
//
// Needs an X11 display of 1920×1080 or more, e.g.
//   Xvfb :N -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension Composite
#include <QtGui/qguiapplication_platform.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace {

using namespace vexil_ui;
using Clock = std::chrono::steady_clock;

void sync_server() {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Ends `loop` after the first paint of a widget named `name`.
class FirstPaint : public QObject {
 public:
  FirstPaint(QEventLoop& loop, QString name) : loop_(loop), name_(std::move(name)) {}
  bool painted = false;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (painted || event->type() != QEvent::Paint || target->objectName() != name_) return false;
    painted = true;
    QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    return false;
  }

 private:
  QEventLoop& loop_;
  QString name_;
};

// The road ending in a plain window: the picker's still shown in a QLabel.
class LabelFlow : public roads::ShotCaptureFlow {
 public:
  void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget&,
                             flow::PickerStill still) override {
    app.shot_intent = flow::ShotIntent::Default;
    if (!still) return;
    const QImage image(still->bgra.data(), int(still->width), int(still->height),
                       int(still->width) * 4, QImage::Format_ARGB32_Premultiplied);
    auto* label = new QLabel;
    label->setObjectName("plain-label");
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setPixmap(QPixmap::fromImage(image.copy()));
    label->resize(1432, 800);
    label->show();
    last = label;
  }
  QPointer<QLabel> last;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void rest(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void run(benchmark::State& st, bool editor) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) return st.SkipWithError("no XTest on $DISPLAY");
  testing::ScopedAppState app;
  app->settings.screenshot.takeover_prompted = true;
  app->settings.screenshot.clean_desktop = false;
  app->settings.screenshot.auto_save_to_file = false;
  auto* label_flow = editor ? nullptr : new LabelFlow;
  auto previous = flow::install_capture_flow(
      editor ? std::unique_ptr<flow::CaptureFlow>(new roads::ShotCaptureFlow)
             : std::unique_ptr<flow::CaptureFlow>(label_flow));
  windows::screenshots::area_picker::install();

  auto once = [&]() -> std::optional<double> {
    input.move_pointer(100, 100);
    input.sync();
    flow::open_shot_area_picker_with(*app, state::ShotPickerMode::Area);
    for (int i = 0; i < 300; ++i) {
      const bool up = !app->shot_area_pickers.empty() && !app->shot_area_pickers[0].isNull() &&
                      app->shot_area_pickers[0]->windowHandle() &&
                      app->shot_area_pickers[0]->windowHandle()->isExposed();
      if (up) break;
      rest(10);
    }
    input.button_down(1);
    input.sync();
    rest(20);
    input.move_pointer(300, 250);
    input.sync();
    rest(20);
    input.move_pointer(500, 400);
    input.sync();
    rest(30);
    QEventLoop loop;
    FirstPaint watch(loop, editor ? "shot-annotate-canvas" : "plain-label");
    qApp->installEventFilter(&watch);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    input.button_up(1);
    input.sync();
    timeout.start(3000);
    loop.exec();
    sync_server();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    qApp->removeEventFilter(&watch);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "plain-label" ||
          qobject_cast<windows::screenshots::editor::ShotAnnotateView*>(w) != nullptr)
        w->close();
    app->annotate_windows.clear();
    rest(100);
    if (!watch.painted) return std::nullopt;
    return ms;
  };

  std::optional<double> first = once();
  for (int i = 0; i < 4 && first; ++i)
    if (!once()) first.reset();
  std::vector<double> samples;
  for (auto _ : st) {
    const std::optional<double> ms = first ? once() : std::nullopt;
    if (!ms) {
      st.SkipWithError("no first paint within 3 s");
      break;
    }
    st.SetIterationTime(*ms / 1000);
    samples.push_back(*ms);
  }
  if (first) st.counters["first_ms"] = *first;
  st.counters["p50_ms"] = percentile(samples, 0.50);
  st.counters["p95_ms"] = percentile(samples, 0.95);
  st.counters["max_ms"] = percentile(samples, 1.0);
  flow::install_capture_flow(std::move(previous));
}

void BM_ReleaseToEditorCanvas(benchmark::State& st) { run(st, true); }
BENCHMARK(BM_ReleaseToEditorCanvas)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

void BM_ReleaseToPlainLabel(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_ReleaseToPlainLabel)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
