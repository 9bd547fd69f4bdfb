// The shot toast: the one way the program tells the outcome of an action ("Copied to
// clipboard"). One window at a time, near the bottom of the screen under the pointer; it goes
// away 2.2 s after its latest message (a lasting notice: 8 s).
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows {

// The state whose toast window the toasts fill: one toast line serves the whole program, told
// of from anywhere (worker callbacks too). The application context installs its state as it
// starts and clears it as it goes.
void install_toast_state(state::AppState* app);

// Shows `message` (already looked up in the catalogue, shown unchanged). A toast on screen holds
// its text for at least kToastHoldMs; a message asked for meanwhile waits its turn, in order, and
// then takes the toast's place and starts its 2.2 s again (a message equal to the last one shown
// or waiting only restarts that one's time). Without a toast a new one opens and the timed-shot
// countdown closes. Main thread only; the toast is the installed state's (install_toast_state). A
// toast that cannot be opened prints "open screenshot toast failed: " and the reason on standard
// error.
inline constexpr int kToastHoldMs = 1000;
void open_shot_toast(const QString& message);

// A notice the user must get to read (a history that was rebuilt, a record set aside): shown as
// open_shot_toast shows it, and held for at least kNoticeMs.
inline constexpr int kNoticeMs = 1800;
void open_shot_notice(const QString& message);

// A notice that tells the user what to do (a result that is not whole, and how to get the rest):
// shown as open_shot_toast shows it, held and on the screen for at least kLastingNoticeMs, long
// enough to read and act on.
inline constexpr int kLastingNoticeMs = 8000;
void open_shot_lasting_notice(const QString& message);

// The message `compose(shown)` tells about the file at `path`, as the toast can show it with the
// file's name whole: the path whole when it fits, else with the middle of its folder left out.
QString shot_toast_text_with_path(const std::function<QString(const QString& shown)>& compose,
                                  const std::filesystem::path& path);

// Most messages waiting at once; past it the latest takes the place of the last one waiting
// (a flood of outcomes tells the latest).
inline constexpr int kMaxWaitingToasts = 8;

// Closes the toast when one is open and clears its handle in every case; what waited goes too.
void close_shot_toast(state::AppState& app);

// Closes the timed-shot countdown window when one is open and clears its handle.
void close_shot_countdown(state::AppState& app);

}  // namespace vexil_ui::windows
