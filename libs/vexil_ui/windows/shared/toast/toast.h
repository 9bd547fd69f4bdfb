// The shot toast: the one way the program tells the outcome of an action ("Copied to
// clipboard"). One window at a time, near the bottom of the screen under the pointer; it goes
// away 2.2 s after its latest message.
#pragma once

#include <QString>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows {

// Shows `message` (already looked up in the catalogue, shown unchanged). A toast on screen takes
// the new text and starts its 2.2 s again; otherwise a new toast opens and the timed-shot
// countdown closes. Main thread only; needs the stored `AppState`. A toast that cannot be opened
// prints "open screenshot toast failed: " and the reason on standard error.
void open_shot_toast(const QString& message);

// A notice the user must get to read (a history that was rebuilt, a record set aside): shown as
// open_shot_toast shows it, and kept for at least kNoticeMs; toasts asked for meanwhile wait
// and follow in their order instead of replacing it.
inline constexpr int kNoticeMs = 1800;
void open_shot_notice(const QString& message);

// Closes the toast when one is open and clears its handle in every case.
void close_shot_toast(state::AppState& app);

// Closes the timed-shot countdown window when one is open and clears its handle.
void close_shot_countdown(state::AppState& app);

}  // namespace vexil_ui::windows
