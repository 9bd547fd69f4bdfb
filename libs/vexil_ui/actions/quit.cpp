#include "vexil_ui/actions/quit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "vexil_core/quit.h"
#include "vexil_core/thread.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::actions {

namespace {

int g_signal_pipe[2] = {-1, -1};

std::atomic<int> g_watchdogs{0};
std::atomic<ExitFn> g_exit{nullptr};
std::atomic<GraceFn> g_grace{nullptr};

// A save that takes longer than this is given up on rather than keeping a quitting process.
constexpr auto kBarrierLimit = std::chrono::seconds(30);
constexpr auto kTerminateGrace = std::chrono::seconds(3);
constexpr auto kTellKeepingAfter = std::chrono::milliseconds(500);

std::function<void()>& waiting_teller() {
  static std::function<void()> fn;
  return fn;
}

// The state whose recording and hotkeys the quit step stops: the application context's.
QPointer<state::AppState>& stopped_state() {
  static QPointer<state::AppState> app;
  return app;
}

std::vector<std::function<void()>>& keepers() {
  static std::vector<std::function<void()>> fns;
  return fns;
}

void on_termination_signal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

// The loop ends once the work being kept is on disk; it runs meanwhile, so the interface never
// stands still, and past half a second the user is told why the program has not gone yet.
void quit_once_kept() {
  if (vexil_core::quit_barrier().holds() == 0 || QCoreApplication::instance() == nullptr) {
    QCoreApplication::quit();
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  auto* wait = new QTimer(QCoreApplication::instance());
  wait->setInterval(25);
  QObject::connect(wait, &QTimer::timeout, [wait, started, told = false]() mutable {
    if (vexil_core::quit_barrier().holds() == 0) {
      wait->stop();
      wait->deleteLater();
      QCoreApplication::quit();
      return;
    }
    if (told || std::chrono::steady_clock::now() - started < kTellKeepingAfter) return;
    told = true;
    shell::dlog::log_line("quit: keeping the work");
    if (waiting_teller()) waiting_teller()();
  });
  wait->start();
}

}  // namespace

void on_quit_keep(std::function<void()> fn) { keepers().push_back(std::move(fn)); }

void on_quit_waiting(std::function<void()> fn) { waiting_teller() = std::move(fn); }

vexil_core::QuitBarrier& kept_work_barrier() {
  static vexil_core::QuitBarrier barrier;
  return barrier;
}

void keep_work_for_quit() {
  static bool once = false;
  if (once) return;
  once = true;
  for (const auto& fn : keepers()) fn();
}

void stop_on_quit(state::AppState& app) { stopped_state() = &app; }

void stop_recording_for_quit() {
  if (stopped_state().isNull()) {
    x11::shut_down_hotkeys();
    return;
  }
  state::AppState& s = *stopped_state();
  state::stop_sequence(s);
  // Dropping the listener disables its tap, sets its stop flag and detaches its thread.
  if (s.hotkeys) s.hotkeys.reset();
}

void quit_app() {
  shell::dlog::log_line("quit: begin");
  keep_work_for_quit();
  stop_recording_for_quit();
  begin_native_quit();
  quit_once_kept();
}

void on_application_quit() {
  keep_work_for_quit();
  stop_recording_for_quit();
  begin_native_quit();
}

void system_terminate() {
  static bool once = false;
  if (once) return;
  once = true;
  keep_work_for_quit();
  stop_recording_for_quit();
  // Logs "quit: system terminate" and begins the native quit.
  should_terminate();
  quit_once_kept();
}

void begin_native_quit() {
  if (vexil_core::begin_quitting()) return;
  state::dock_requests().set_reveals_suppressed(true);
  (void)state::dock_requests().take_reveal();
  x11::shut_down_hotkeys();
  status_item::remove();
  g_watchdogs.fetch_add(1);
  // Dropping the handle detaches the thread; when none can be started, quitting goes on.
  (void)vexil_core::spawn_named("vexil-quit-exit", quit_watchdog);
}

bool should_terminate() {
  shell::dlog::log_line("quit: system terminate");
  begin_native_quit();
  return true;
}

void quit_watchdog() {
  (void)vexil_core::quit_barrier().wait_clear(kBarrierLimit);
  if (GraceFn grace = g_grace.load()) {
    grace(kTerminateGrace);
  } else {
    std::this_thread::sleep_for(kTerminateGrace);
  }
  shell::dlog::log_line("quit: terminate stalled, exiting");
  // An installed update starts even when the event loop never came back.
  shell::relaunch_if_requested();
  ExitFn exit_fn = g_exit.load();
  if (exit_fn) {
    exit_fn(0);
  } else {
    std::_Exit(0);
  }
}

int watchdog_starts() { return g_watchdogs.load(); }

void set_watchdog_exit(ExitFn exit_fn) { g_exit.store(exit_fn); }

void set_watchdog_grace(GraceFn grace_fn) { g_grace.store(grace_fn); }

void catch_termination_signals() {
  if (g_signal_pipe[0] >= 0) return;
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

void watch_termination_signals() {
  catch_termination_signals();
  if (g_signal_pipe[0] < 0) return;
  auto* notifier =
      new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char drain[16];
    bool any = false;
    while (::read(g_signal_pipe[0], drain, sizeof drain) > 0) any = true;
    // Several signals in a row end the program once.
    if (any) system_terminate();
  });
}

}  // namespace vexil_ui::actions
