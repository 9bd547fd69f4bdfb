// A pinned shot from open_shot_pin to its window mapped and painted on the X server, for a 1080p
// and a 4K shot, with the p95 of 30 openings and the longest time the main thread spent in one
// event-loop turn meanwhile (the display copy is made on the worker pool). Beside it, a plain
// QLabel window showing the same image scaled to the pin's size on the main thread. Targets:
// p95 <= 50 ms, longest turn < 16 ms. The longest turn is also given as the main thread's CPU
// time, which a loaded machine does not inflate. The pin window is prepared first, as the agent
// does a second after its start, and the loop is left to run for a second after. Needs an X11
// display (DISPLAY).
#include <QtGui/qguiapplication_platform.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/pin/layout.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;

class PaintWatch : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Counts the paints of pin windows, watched on the application from before the opening: the
// first paint can come in the same event-loop turn that creates the window.
class PinPaintWatch : public QObject {
 public:
  PinPaintWatch() { qApp->installEventFilter(this); }
  ~PinPaintWatch() override { qApp->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint &&
        qobject_cast<windows::screenshots::pin::ShotPinView*>(object) != nullptr)
      ++paints;
    return false;
  }
};

void sync_server() {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

vexil_app::shot_delivery::ShotImage shot_of(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
  vexil_app::shot_delivery::ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  return shot;
}

double p95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(v.size())))];
}

// The main thread's own CPU time in milliseconds. On a loaded machine a turn's wall time also
// holds the time the thread waited for a core; its CPU time does not.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The longest single event-loop turn, as wall time and as the main thread's CPU time.
struct Turns {
  double wall = 0;
  double cpu = 0;
  void add(const Turns& other) {
    wall = std::max(wall, other.wall);
    cpu = std::max(cpu, other.cpu);
  }
};

// Turns the event loop until `done`.
template <class F>
Turns turn_until(F done) {
  QElapsedTimer total, turn;
  total.start();
  Turns longest;
  while (total.elapsed() < 3000 && !done()) {
    turn.start();
    const double cpu = thread_cpu_ms();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    longest.add({turn.nsecsElapsed() / 1e6, thread_cpu_ms() - cpu});
  }
  return longest;
}

void BM_PinOpen(benchmark::State& st) {
  testing::ScopedAppState app;
  // As the agent does a second after its start.
  static bool prepared = false;
  if (!std::exchange(prepared, true)) {
    windows::screenshots::pin::prepare_pin_window(*app);
    // A pin needs a shot and a click first, so the agent has time after its preparation; the
    // part of it that runs on the worker and after it ends meanwhile.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  const auto shot = shot_of(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  std::vector<double> times;
  Turns longest;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    PinPaintWatch watch;
    windows::screenshots::pin::open_shot_pin(*app, shot);
    QWidget* pin = nullptr;
    longest.add(turn_until([&] {
      if (pin == nullptr && !app->shot_pins.empty()) pin = app->shot_pins.back().data();
      return pin != nullptr && watch.paints > 0 && x11::window_is_visible(pin);
    }));
    sync_server();
    times.push_back(t.nsecsElapsed() / 1e6);
    if (pin == nullptr) st.SkipWithError("pin never painted");
    st.PauseTiming();
    if (pin != nullptr) pin->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->shot_pins.clear();
    st.ResumeTiming();
  }
  st.counters["p95_ms"] = p95(times);
  st.counters["longest_turn_ms"] = longest.wall;
  st.counters["longest_turn_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_PinOpen)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The comparison: a QLabel window with the image scaled to the pin's first size on the main
// thread.
void BM_PlainLabel(benchmark::State& st) {
  const auto shot = shot_of(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  const auto size = windows::screenshots::pin::window_size(shot.width, shot.height, std::nullopt);
  std::vector<double> times;
  Turns longest;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    QElapsedTimer block;
    block.start();
    const double block_cpu = thread_cpu_ms();
    const QImage image(shot.pixels->data(), int(shot.width), int(shot.height),
                       QImage::Format_ARGB32);
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image.scaled(
        int(size.width), int(size.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    label->show();
    longest.add({block.nsecsElapsed() / 1e6, thread_cpu_ms() - block_cpu});
    PaintWatch watch;
    label->installEventFilter(&watch);
    longest.add(turn_until([&] { return watch.paints > 0 && x11::window_is_visible(label); }));
    sync_server();
    times.push_back(t.nsecsElapsed() / 1e6);
    st.PauseTiming();
    delete label;
    QCoreApplication::processEvents();
    st.ResumeTiming();
  }
  st.counters["p95_ms"] = p95(times);
  st.counters["longest_turn_ms"] = longest.wall;
  st.counters["longest_turn_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_PlainLabel)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
