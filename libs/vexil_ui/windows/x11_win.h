// Native window helpers of the X11 session that the application shell needs: the Dock-icon flag
// (kept; X11 has no Dock), the reveal flags, and the native quit with its watchdog.
#pragma once

#include <atomic>

namespace vexil_ui::windows::x11_win {

// True while the Dock icon is to stay hidden. X11 has no Dock: the flag is kept for the windows
// that read it.
inline std::atomic<bool> DOCK_ICON_HIDDEN{false};
// While set, the status-item task drops reveal requests.
inline std::atomic<bool> REVEAL_SUPPRESSED{false};
// A request to bring the program's windows to the front (a second start, a reopen).
inline std::atomic<bool> REVEAL_REQUESTED{false};

void set_dock_icon_hidden(bool hidden);

// Once per process (the later calls return at once): marks the process as quitting, stops the
// global hotkeys, removes the status item and starts the watchdog "vexil-quit-exit". It does not
// end the process itself.
void begin_native_quit();

// The watchdog's body: waits until no pending save holds the quit barrier (at most 30 s), then
// gives the normal termination 3 s; when the process still runs, logs "quit: terminate stalled,
// exiting" and ends it with exit code 0.
void quit_watchdog();

// How many watchdogs this process started.
int watchdog_starts();

// What the watchdog calls to end the process (std::_Exit unless replaced; tests replace it).
using ExitFn = void (*)(int code);
void set_watchdog_exit(ExitFn exit_fn);

}  // namespace vexil_ui::windows::x11_win
