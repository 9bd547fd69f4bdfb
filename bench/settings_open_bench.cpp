// open_settings to the first paint of the Screenshots page on an X server (a new window each
// time, closed between openings), beside a bare 900×700 QWidget with one QLabel shown and painted
// in the same run. Target: p95 of 30 openings ≤ 150 ms. Needs an X11 display (DISPLAY).
#include <QtGui/qguiapplication_platform.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace {

using namespace vexil_ui;
using windows::app::settings::SettingsPage;

// Counts the paints of the widget it watches.
class PaintWatch : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void sync_server() {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool until_painted(const PaintWatch& watch) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (watch.paints > 0) {
      sync_server();
      return true;
    }
  }
  return false;
}

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void report_p95(benchmark::State& st, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  st.counters["p50_ms"] = ms[ms.size() / 2];
  st.counters["p95_ms"] = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
}

void BM_SettingsOpen(benchmark::State& st) {
  testing::ScopedAppState app;
  app->settings.screenshot.takeover_prompted = true;
  std::vector<double> ms;
  double build_ms = 0;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    auto* view = windows::app::settings::open_settings(*app);
    build_ms += t.nsecsElapsed() / 1e6;
    if (view == nullptr) {
      st.SkipWithError("no window");
      break;
    }
    // The page is the window's content: its first paint is the window's first paint.
    PaintWatch watch;
    view->page_widget(SettingsPage::Screenshot)->installEventFilter(&watch);
    if (!until_painted(watch)) st.SkipWithError("never painted");
    ms.push_back(t.nsecsElapsed() / 1e6);
    st.PauseTiming();
    view->page_widget(SettingsPage::Screenshot)->removeEventFilter(&watch);
    view->close();
    settle();
    st.ResumeTiming();
  }
  report_p95(st, ms);
  // The part spent making the window and its page, before the event loop shows it.
  if (!ms.empty()) st.counters["build_ms"] = build_ms / ms.size();
}
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond)->Iterations(30);

// The comparison: a bare window of the same size with one label.
void BM_BareWindowOpen(benchmark::State& st) {
  std::vector<double> ms;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(900, 700);
    auto* label = new QLabel(QStringLiteral("Settings"), window);
    (new QVBoxLayout(window))->addWidget(label);
    PaintWatch watch;
    label->installEventFilter(&watch);
    window->show();
    if (!until_painted(watch)) st.SkipWithError("never painted");
    ms.push_back(t.nsecsElapsed() / 1e6);
    st.PauseTiming();
    label->removeEventFilter(&watch);
    window->close();
    settle();
    st.ResumeTiming();
  }
  report_p95(st, ms);
}
BENCHMARK(BM_BareWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
