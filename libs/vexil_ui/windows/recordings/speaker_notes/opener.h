// Opening and closing the speaker notes: one window at a time, its handle in
// `AppState::speaker_notes_window`. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "vexil_core/result.h"

class QObject;
class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::speaker_notes {

// Shows the live notes window without activating it, or makes one and answers true (the caller
// then re-applies the capture exclusion). A failure is printed to standard error ("open speaker
// notes failed: …") and leaves no handle.
bool open(state::AppState& app);
// Closes the window when it is still there and forgets the handle.
void close(state::AppState& app);

// Keeps the notes off the screen while `holder` lives, until `release_hold`: an area clip being
// recorded or played back reads the screen as it is and has its controls where the notes may lie.
// `open` then neither shows nor makes the window; the release shows the window the hold hid.
void hold(state::AppState& app, QObject* holder);
void release_hold();
bool held();

// What makes the window; tests put a failing one in place (null: the real window).
using NotesFactory = std::function<vexil_core::Result<QWidget*, std::string>(state::AppState&)>;
void set_notes_factory(NotesFactory factory);

}  // namespace vexil_ui::windows::recordings::speaker_notes
