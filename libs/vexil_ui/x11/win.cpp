#include "vexil_ui/x11/win.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "vexil_capture/x11/hotkeys.h"
#include "vexil_core/quit.h"
#include "vexil_core/thread.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/windows/app/updater/updater.h"

namespace vexil_ui::x11 {

namespace {

std::atomic<int> g_watchdogs{0};
std::atomic<ExitFn> g_exit{nullptr};

// A save that takes longer than this is given up on rather than keeping a quitting process.
constexpr auto kBarrierLimit = std::chrono::seconds(30);
constexpr auto kTerminateGrace = std::chrono::seconds(3);

}  // namespace

void set_dock_icon_hidden(bool hidden) {
  DOCK_ICON_HIDDEN.store(hidden, std::memory_order_release);
}

void begin_native_quit() {
  if (vexil_core::QUITTING.exchange(true, std::memory_order_acq_rel)) return;
  REVEAL_SUPPRESSED.store(true);
  REVEAL_REQUESTED.store(false);
  vexil_capture::x11::hotkeys::shut_down_hotkeys();
  status_item::remove();
  g_watchdogs.fetch_add(1);
  // Dropping the handle detaches the thread; when none can be started, quitting goes on.
  (void)vexil_core::spawn_named("vexil-quit-exit", quit_watchdog);
}

void quit_watchdog() {
  (void)vexil_core::QUIT_BARRIER.wait_clear(kBarrierLimit);
  std::this_thread::sleep_for(kTerminateGrace);
  shell::dlog::log_line("quit: terminate stalled, exiting");
  // An installed update starts even when the event loop never came back.
  windows::app::updater::relaunch_if_requested();
  ExitFn exit_fn = g_exit.load();
  if (exit_fn) {
    exit_fn(0);
  } else {
    std::_Exit(0);
  }
}

int watchdog_starts() { return g_watchdogs.load(); }

void set_watchdog_exit(ExitFn exit_fn) { g_exit.store(exit_fn); }

}  // namespace vexil_ui::x11
