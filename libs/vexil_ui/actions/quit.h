// The quit path. Every way of quitting (the Quit command, the application's own termination,
// SIGTERM, SIGINT and SIGHUP from the session) stops what must not outlive the program, then runs
// the native quit, whose watchdog makes sure the process ends.
#pragma once

namespace vexil_ui::actions {

// The quit step: stops the global hotkeys (and, later, a running recording).
void stop_recording_for_quit();

// The Quit command: logs "quit: begin", the quit step, the native quit, then asks Qt to quit.
void quit_app();

// The observer of the application's termination: the quit step and the native quit.
void on_application_quit();

// SIGTERM, SIGINT and SIGHUP: logs "quit: system terminate", takes the observer's path and asks
// Qt to quit.
void system_terminate();

// Catches SIGTERM, SIGINT and SIGHUP into a pipe from now on; watch_termination_signals() later
// turns what arrives into system_terminate() on the main thread.
void catch_termination_signals();
// Needs the QApplication.
void watch_termination_signals();

}  // namespace vexil_ui::actions
