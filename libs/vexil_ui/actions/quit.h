// The quit path. Every way of quitting (the Quit command, the application's own termination,
// SIGTERM, SIGINT and SIGHUP from the session) stops what must not outlive the program, then runs
// the native quit, whose watchdog makes sure the process ends.
#pragma once

#include <chrono>
#include <functional>

#include "vexil_core/quit.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::actions {

// The quit step: stops the global hotkeys and a running recording of the state given to
// stop_on_quit (the application context's); without one, the global hotkeys alone.
void stop_on_quit(state::AppState& app);
void stop_recording_for_quit();

// Work that must reach the disk before the program goes (the editors' unsaved work). Every way of
// quitting runs what was registered, once, before anything else.
void on_quit_keep(std::function<void()> fn);
void keep_work_for_quit();
// Tells the user that the quit waits for that work (once it has waited half a second).
void on_quit_waiting(std::function<void()> fn);
// Held by the copies of that work while they are written (with the quit barrier): the program
// waits for it after its event loop ended.
vexil_core::QuitBarrier& kept_work_barrier();

// The Quit command: logs "quit: begin", the quit step, the native quit, then asks Qt to quit.
void quit_app();

// The observer of the application's termination: the quit step and the native quit.
void on_application_quit();

// SIGTERM, SIGINT and SIGHUP: logs "quit: system terminate", takes the observer's path and asks
// Qt to quit.
void system_terminate();

// Once per process (the later calls return at once): marks the process as quitting, stops the
// global hotkeys, removes the status item and starts the watchdog "vexil-quit-exit". It does not
// end the process itself.
void begin_native_quit();
// The session asks the program to end: logs "quit: system terminate", begins the native quit and
// answers true (end now).
bool should_terminate();

// The watchdog's body: waits until no pending save holds the quit barrier (at most 30 s), then
// gives the normal termination 3 s; when the process still runs, logs "quit: terminate stalled,
// exiting", carries out a pending relaunch and ends the process with exit code 0.
void quit_watchdog();
// How many watchdogs this process started.
int watchdog_starts();
// What the watchdog calls to end the process (std::_Exit unless replaced; tests replace it).
using ExitFn = void (*)(int code);
void set_watchdog_exit(ExitFn exit_fn);
// How the watchdog waits out the termination's grace (a sleep unless replaced; tests replace it
// to see the wait asked for without spending it).
using GraceFn = void (*)(std::chrono::milliseconds grace);
void set_watchdog_grace(GraceFn grace_fn);

// Catches SIGTERM, SIGINT and SIGHUP into a pipe from now on; watch_termination_signals() later
// turns what arrives into system_terminate() on the main thread.
void catch_termination_signals();
// Needs the QApplication.
void watch_termination_signals();

}  // namespace vexil_ui::actions
