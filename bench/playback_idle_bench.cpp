// What an area recording left open costs while nothing happens: the wake-ups a second of the whole
// process (every thread's voluntary context switches: a timer, a poll's time-out, a reply) and
// its CPU share (and, on stderr, the threads that woke), with the picker closed, with the clip
// playing back, with the playback paused, and with the clip behind the "Back to recording" mini
// window. The clip is recorded for real: the area picker opened, an area dragged over a still
// desktop, the record button, a second and a half, Stop. Targets: paused and mini window at most 5
// wake-ups a second; playing at most what a 20-a-second redraw of the clip needs. Needs an X11
// display (DISPLAY) of 1280 × 720 or more; BENCH_IDLE_SECONDS sets each period (default 10).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace {

using namespace vexil_ui;
namespace sap = windows::screenshots::area_picker;
namespace srr = windows::recordings::area_recording;

int period_seconds() {
  const char* s = std::getenv("BENCH_IDLE_SECONDS");
  const int n = s != nullptr ? std::atoi(s) : 0;
  return n > 0 ? n : 10;
}

// Every thread's voluntary context switches, by thread id, with the thread's name.
std::map<std::string, std::pair<std::string, long long>> switches() {
  std::map<std::string, std::pair<std::string, long long>> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        out[task.path().filename().string()] = {name, std::atoll(line.c_str() + 24)};
  }
  return out;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts the main thread's timer events by what they tick (the timer's object name or class, and
// its parent's class): what keeps a window awake when nothing moves.
class TimerCount : public QObject {
 public:
  std::map<std::string, long long> by_timer;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      std::string name = watched->objectName().toStdString();
      if (name.empty()) name = watched->metaObject()->className();
      if (QObject* parent = watched->parent())
        name += std::string("<") + parent->metaObject()->className();
      ++by_timer[name];
    }
    return false;
  }
};

// Runs the event loop for a period and reports its wake-ups and CPU share.
void measure(benchmark::State& st, const char* what) {
  const int secs = period_seconds();
  for (auto _ : st) {
    QCoreApplication::processEvents();
    TimerCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    const auto before = switches();
    const double cpu_before = cpu_seconds();
    QEventLoop loop;
    QTimer::singleShot(secs * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&timers);
    // The total, and on stderr the threads that woke (by name), busiest first.
    long long total = 0;
    std::map<std::string, long long> by_name;
    for (const auto& [tid, now] : switches()) {
      const auto was = before.find(tid);
      const long long woke = now.second - (was != before.end() ? was->second.second : 0);
      total += woke;
      by_name[now.first] += woke;
    }
    std::multimap<long long, std::string, std::greater<>> busiest;
    for (const auto& [name, woke] : by_name)
      if (woke > 0) busiest.emplace(woke, name);
    std::string line = std::string(what) + ":";
    for (const auto& [woke, name] : busiest) line += " " + name + " " + std::to_string(woke);
    line += "; timer events:";
    for (const auto& [name, n] : timers.by_timer) line += " " + name + " " + std::to_string(n);
    std::fprintf(stderr, "%s\n", line.c_str());
    st.counters["wakeups_per_s"] = double(total) / secs;
    st.counters["cpu_percent"] = 100 * (cpu_seconds() - cpu_before) / secs;
  }
}

// The area picker with a clip recorded in it, made once for the rows that need it.
struct Session {
  testing::ScopedAppState app;
  testing::ScopedCaptureFlow flow;
  vexil_capture::testing::XTestInput input;
  sap::ShotAreaPickerView* view = nullptr;
  srr::RegionRecorder* recorder = nullptr;

  void click(QPointF at) {
    input.move_pointer(int(at.x()), int(at.y()));
    input.sync();
    QTest::qWait(60);
    input.button(1);
    input.sync();
    QTest::qWait(120);
  }

  // Opens the picker, drags (300, 200) to (700, 500) and records it; false when a step failed.
  bool record() {
    app->settings.screenshot.picker_dwell_ms = 500;
    sap::open_shot_area_picker(*app, sap::ShotPickerMode::Area);
    if (!QTest::qWaitFor(
            [&] {
              return app->shot_area_pickers.size() == 1 && !app->shot_area_pickers[0].isNull() &&
                     app->shot_area_pickers[0]->windowHandle() &&
                     app->shot_area_pickers[0]->windowHandle()->isExposed();
            },
            5000))
      return false;
    view = dynamic_cast<sap::ShotAreaPickerView*>(app->shot_area_pickers[0].data());
    if (view == nullptr) return false;
    input.move_pointer(300, 200);
    input.sync();
    QTest::qWait(60);
    input.button_down(1);
    input.sync();
    QTest::qWait(60);
    input.move_pointer(700, 500);
    input.sync();
    if (!QTest::qWaitFor([&] { return view->picker().annotation_on; }, 5000)) return false;
    input.button_up(1);
    input.sync();
    if (!QTest::qWaitFor([&] { return sap::annotate::annotate_bar_visible(view->picker()); }, 3000))
      return false;
    const auto sel = sap::selection_rect(view->picker());
    if (!sel) return false;
    const sap::PointF bar =
        sap::annotate::place_annotate_bar(*sel, float(view->width()), float(view->height()));
    for (const auto& b : sap::annotate::annotate_bar_buttons())
      if (b.id == "picker-annotate-record") click(QPointF(bar.x + b.x + 16, bar.y + 22));
    recorder = sap::region_recorder(*view);
    if (recorder == nullptr) return false;
    QTest::qWait(1500);
    recorder->dispatch(srr::kStartStop, 0);
    return QTest::qWaitFor(
        [&] { return recorder->state() && recorder->state()->phase == srr::RegionPhase::Playback; },
        3000);
  }
};

std::unique_ptr<Session>& session() {
  static std::unique_ptr<Session> s;
  return s;
}

void BM_NothingOpen(benchmark::State& st) {
  testing::x11_qt_app();
  measure(st, "nothing open");
}
BENCHMARK(BM_NothingOpen)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlaybackPlaying(benchmark::State& st) {
  session() = std::make_unique<Session>();
  if (!session()->input.ok() || !session()->record()) {
    st.SkipWithError("the clip could not be recorded");
    for (auto _ : st) {
    }
    return;
  }
  QTest::qWait(500);
  measure(st, "playing");
}
BENCHMARK(BM_PlaybackPlaying)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlaybackPaused(benchmark::State& st) {
  Session* s = session().get();
  if (s == nullptr || s->recorder == nullptr || !s->recorder->state()) {
    st.SkipWithError("no clip");
    for (auto _ : st) {
    }
    return;
  }
  s->recorder->play(srr::kTogglePlayback);
  QTest::qWait(500);
  measure(st, "paused");
}
BENCHMARK(BM_PlaybackPaused)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BackToRecordingPill(benchmark::State& st) {
  Session* s = session().get();
  if (s == nullptr || s->view == nullptr || s->recorder == nullptr) {
    st.SkipWithError("no clip");
    for (auto _ : st) {
    }
    return;
  }
  sap::playback::open_region_mini(*s->view);
  QTest::qWait(500);
  measure(st, "mini window");
  sap::playback::close_region_minis();
  sap::close_area_pickers(*s->app);
  QTest::qWait(100);
  session().reset();
}
BENCHMARK(BM_BackToRecordingPill)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
