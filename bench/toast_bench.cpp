// The shot toast from open_shot_toast to its window mapped and painted on the X server: a new
// toast, a replacement of the text of the toast on screen, and beside it the other way, a new
// window for every message (close, then open). Targets: new ≤ 20 ms, replacement ≤ 5 ms.
// Needs an X11 display (DISPLAY).
#include <QtGui/qguiapplication_platform.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;

// Counts the paints of the window it watches.
class PaintWatch : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void sync_server() {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Runs the event loop until the toast is mapped and painted once more than `paints_before`.
bool until_painted(QWidget* toast, PaintWatch& watch, int paints_before) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (watch.paints > paints_before && vexil_ui::x11::window_is_visible(toast)) {
      sync_server();
      return true;
    }
  }
  return false;
}

QWidget* open_and_watch(state::AppState& app, PaintWatch& watch, const QString& text) {
  windows::open_shot_toast(text);
  QWidget* toast = app.shot_toast_window.data();
  toast->installEventFilter(&watch);
  return toast;
}

void close_toast(state::AppState& app) {
  windows::close_shot_toast(app);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ToastNew(benchmark::State& st) {
  testing::ScopedAppState app;
  for (auto _ : st) {
    PaintWatch watch;
    QWidget* toast = open_and_watch(*app, watch, QStringLiteral("Copied to clipboard"));
    if (!until_painted(toast, watch, 0)) st.SkipWithError("toast never painted");
    st.PauseTiming();
    close_toast(*app);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_ToastNew)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ToastReplace(benchmark::State& st) {
  testing::ScopedAppState app;
  PaintWatch watch;
  QWidget* toast = open_and_watch(*app, watch, QStringLiteral("Saved"));
  until_painted(toast, watch, 0);
  int n = 0;
  for (auto _ : st) {
    const int before = watch.paints;
    windows::open_shot_toast(QStringLiteral("Copied to clipboard %1").arg(++n));
    if (!until_painted(toast, watch, before)) st.SkipWithError("toast never repainted");
  }
  close_toast(*app);
}
BENCHMARK(BM_ToastReplace)->Unit(benchmark::kMillisecond)->Iterations(200);

// The comparison: every message gets a window of its own (the old one closed first).
void BM_ToastNewWindowPerMessage(benchmark::State& st) {
  testing::ScopedAppState app;
  std::unique_ptr<PaintWatch> watch = std::make_unique<PaintWatch>();
  QWidget* toast = open_and_watch(*app, *watch, QStringLiteral("Saved"));
  until_painted(toast, *watch, 0);
  int n = 0;
  for (auto _ : st) {
    windows::close_shot_toast(*app);
    watch = std::make_unique<PaintWatch>();
    toast = open_and_watch(*app, *watch, QStringLiteral("Copied to clipboard %1").arg(++n));
    if (!until_painted(toast, *watch, 0)) st.SkipWithError("toast never painted");
    st.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    st.ResumeTiming();
  }
  close_toast(*app);
}
BENCHMARK(BM_ToastNewWindowPerMessage)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
