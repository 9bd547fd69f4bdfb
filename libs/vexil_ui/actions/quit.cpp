#include "vexil_ui/actions/quit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/x11/hotkeys.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::actions {

namespace {

int g_signal_pipe[2] = {-1, -1};

void on_termination_signal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void stop_recording_for_quit() {
  if (!state::has_app_state()) {
    x11::shut_down_hotkeys();
    return;
  }
  state::AppState& s = state::app_state();
  state::stop_sequence(s);
  // Dropping the listener disables its tap, sets its stop flag and detaches its thread.
  if (s.hotkeys) s.hotkeys.reset();
}

void quit_app() {
  shell::dlog::log_line("quit: begin");
  stop_recording_for_quit();
  x11::begin_native_quit();
  QCoreApplication::quit();
}

void on_application_quit() {
  stop_recording_for_quit();
  x11::begin_native_quit();
}

void system_terminate() {
  static bool once = false;
  if (once) return;
  once = true;
  stop_recording_for_quit();
  // Logs "quit: system terminate" and begins the native quit.
  x11::should_terminate();
  QCoreApplication::quit();
}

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
