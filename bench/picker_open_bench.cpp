// From an XTest press of the area chord (Super+Shift+4) to the first paint of the last area
// picker panel, with a 1920×1080 and a 3840×2160 monitor side by side: the hotkey listener
// waking its task with a queued call, beside the same run drained only by the task's 100 ms
// timer. 50 presses each after eleven untimed ones; the counters give p50, p95 and the slowest,
// and first_ms the program's first opening (it makes the panels that later openings reuse).
// Target: p95 ≤ 60 ms with the wake. The desktop is not cleaned (no stage pause) and nothing
// else runs in the program. Beside the wall time each opening counts the CPU time of this
// process (cpu_p50_ms, all threads) and of the X server (xserver_mean_ms, read from /proc when
// the server is a local Xvfb or Xorg on $DISPLAY); the rest of the wall time is waiting.
//
// The root window is painted grey over the whole screen before the run, as a desktop's wallpaper
// would have been. Needs an X11 display whose screen is at least 5760×2160, with RandR, e.g.
//   Xvfb :N -screen 0 5760x2160x24 -nolisten tcp +extension RANDR +extension Composite
// The benchmark sets the two monitors itself (xrandr --setmonitor) and removes them at the end.
#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/x11/hotkeys.h"

namespace {

using namespace vexil_ui;
using Clock = std::chrono::steady_clock;

constexpr int kPanels = 2;

bool g_monitors = false;

void sync_server() {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Ends `loop` once every picker panel has had its first paint.
class FirstPaints : public QObject {
 public:
  explicit FirstPaints(QEventLoop& loop) : loop_(loop) {}
  std::set<QObject*> painted;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr || !widget->isWindow() ||
        !vexil_ui::windows::window_role(widget).startsWith(QLatin1String("Vexil Overlay")))
      return false;
    if (painted.insert(target).second && painted.size() == kPanels)
      // Quits after this paint has run and been flushed.
      QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    return false;
  }

 private:
  QEventLoop& loop_;
};

// This process's CPU time over all threads, in milliseconds.
double own_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process of the X server on $DISPLAY ("Xvfb :N ..." or "Xorg :N ..."), 0 when not found.
pid_t x_server_pid() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return 0;
  std::string want(display);
  if (auto dot = want.find('.', want.find(':')); dot != std::string::npos) want.resize(dot);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline");
    std::string cmd((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> args;
    std::stringstream split(cmd);
    for (std::string a; std::getline(split, a, '\0');) args.push_back(a);
    if (args.size() < 2) continue;
    const std::string exe = args[0].substr(args[0].rfind('/') + 1);
    if ((exe == "Xvfb" || exe == "Xorg") && args[1] == want) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

// The CPU time (user + system) of process `pid` in milliseconds; 0 when unreadable.
double process_cpu_ms(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atof(f.c_str());
    if (i == 15) stime = std::atof(f.c_str());
  }
  return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

void run(benchmark::State& st, bool wake) {
  if (!g_monitors) return st.SkipWithError("needs a 5760x2160 screen with RandR on $DISPLAY");
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) return st.SkipWithError("no XTest on $DISPLAY");
  testing::ScopedAppState app;
  app->settings.screenshot.takeover_prompted = true;
  app->settings.screenshot.clean_desktop = false;
  auto previous = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  windows::screenshots::area_picker::install();
  roads::install_app_watch_target();
  flow::reset_shot_hotkey_debounce();
  auto* task = new run::HotkeyTask(*app, flow::start_shot_hotkeys(*app));
  task->start();
  if (wake) app->hotkeys->set_waker(task->waker());
  QEventLoop settle;
  QTimer::singleShot(300, &settle, &QEventLoop::quit);  // the listener's watch is up
  settle.exec();

  // One opening: the chord pressed, both panels painted, the pickers closed again. Answers the
  // milliseconds from the press to the last first paint; none when the panels did not come.
  const pid_t server = x_server_pid();
  std::vector<double> own_cpu, server_cpu;
  auto open_once = [&]() -> std::optional<double> {
    QEventLoop loop;
    FirstPaints watch(loop);
    qApp->installEventFilter(&watch);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    input.key_down(XK_Super_L);
    input.key_down(XK_Shift_L);
    input.sync();
    const auto start = Clock::now();
    const double cpu0 = own_cpu_ms(), server0 = process_cpu_ms(server);
    input.key_down(XK_4);
    input.sync();
    timeout.start(3000);
    loop.exec();
    sync_server();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    own_cpu.push_back(own_cpu_ms() - cpu0);
    server_cpu.push_back(process_cpu_ms(server) - server0);
    qApp->removeEventFilter(&watch);
    input.key_up(XK_4);
    input.key_up(XK_Shift_L);
    input.key_up(XK_Super_L);
    input.sync();
    windows::screenshots::area_picker::close_area_pickers(*app);
    windows::picker_monitors::remove_event_monitors();
    QEventLoop rest;  // the debounce (80 ms) and the panels' parking
    QTimer::singleShot(150, &rest, &QEventLoop::quit);
    rest.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (watch.painted.size() != kPanels) return std::nullopt;
    return ms;
  };

  // The first opening after the agent's start: the agent makes the panels a second after its
  // start (`prepare_panels`), so the first hotkey finds them; it is reported on its own, then ten
  // more warm up before the timed ones. On a loaded machine the making takes longer than that
  // second: the first press waits until the panels are made, as a user's first press would
  // come well after the start.
  static bool prepared = false;
  if (!std::exchange(prepared, true)) {
    windows::screenshots::area_picker::prepare_panels(*app);
    auto made = [] {
      const auto lines = shell::dlog::breadcrumbs();
      return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.ends_with("shot area picker: panels prepared");
      });
    };
    for (const auto end = Clock::now() + std::chrono::seconds(10); !made() && Clock::now() < end;)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QEventLoop start_up;
    QTimer::singleShot(200, &start_up, &QEventLoop::quit);
    start_up.exec();
  }
  std::optional<double> first = open_once();
  for (int i = 0; i < 10 && first; ++i)
    if (!open_once()) first.reset();
  own_cpu.clear();
  server_cpu.clear();
  std::vector<double> samples;
  for (auto _ : st) {
    const std::optional<double> ms = first ? open_once() : std::nullopt;
    if (!ms) {
      for (const auto& line : shell::dlog::breadcrumbs())
        std::fprintf(stderr, "%s\n", line.c_str());
      st.SkipWithError("the panels were not painted in 3 s");
      break;
    }
    st.SetIterationTime(*ms / 1000);
    samples.push_back(*ms);
  }
  if (first) st.counters["first_ms"] = *first;
  st.counters["p50_ms"] = percentile(samples, 0.50);
  st.counters["p95_ms"] = percentile(samples, 0.95);
  st.counters["max_ms"] = percentile(samples, 1.0);
  st.counters["cpu_p50_ms"] = percentile(own_cpu, 0.50);
  // The server's time comes in clock ticks (10 ms): the mean says more than a percentile.
  double server_sum = 0;
  for (double v : server_cpu) server_sum += v;
  if (server > 0 && !server_cpu.empty())
    st.counters["xserver_mean_ms"] = server_sum / double(server_cpu.size());
  delete task;
  flow::install_capture_flow(std::move(previous));
}

void BM_PickerOpenWokenByTheListener(benchmark::State& st) { run(st, true); }
BENCHMARK(BM_PickerOpenWokenByTheListener)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseManualTime();

void BM_PickerOpenThroughThe100msDrain(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_PickerOpenThroughThe100msDrain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseManualTime();

// Two monitors on the one screen: 1920×1080 at the left, 3840×2160 beside it. The connection
// stays open until the program's own is up: a server whose last client leaves resets and forgets
// its monitors.
xcb_connection_t* set_monitors() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  g_monitors =
      screen->width_in_pixels >= 5760 && screen->height_in_pixels >= 2160 &&
      std::system("xrandr --setmonitor BenchLeft 1920/508x1080/286+0+0 screen >/dev/null") == 0 &&
      std::system("xrandr --setmonitor BenchRight 3840/1016x2160/572+1920+0 none >/dev/null") == 0;
  // A desktop has drawn its whole screen (a wallpaper, windows) long before a picker opens; a
  // fresh Xvfb has not, and the first drawing into each page of its frame buffer costs the server
  // a page fault. The root's background, cleared once, touches every page as a desktop would.
  if (g_monitors) {
    const uint32_t grey = 0x404850;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &grey);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  }
  // A key held while the panels open must not repeat into further chords.
  const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &off);
  xcb_flush(c);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  xcb_connection_t* setup = set_monitors();
  testing::x11_qt_app();
  if (setup != nullptr) xcb_disconnect(setup);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_monitors) {
    (void)std::system("xrandr --delmonitor BenchRight >/dev/null");
    (void)std::system("xrandr --delmonitor BenchLeft >/dev/null");
  }
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const uint32_t on = XCB_AUTO_REPEAT_MODE_DEFAULT;
  xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &on);
  xcb_flush(c);
  return 0;
}
