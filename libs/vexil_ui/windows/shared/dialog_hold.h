// Our dialogs and choosers while a picker is on screen: the picker panels sit above every
// window, so a dialog left under them could neither be seen nor answered. Dialogs (QDialog) on
// screen when a picker opens leave the screen until the last picker closes; a chooser asked for
// meanwhile waits until then. Also the last resort against a picker nobody uses any more: one
// open and untouched for a minute is closed before a capture command runs.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace vexil_ui::state {
struct WindowHandles;
}

namespace vexil_ui::windows::picker_hold {

// The window handles the pickers are looked up in: the application context installs its state's
// as it starts and clears them as it goes. Without any, no picker is open.
void install_windows(const state::WindowHandles* windows);

// Whether a screenshot area or window picker panel is on screen (the pickers the staleness rule
// covers).
bool picker_open();

// Whether a picker of either kind lies over the screen: a screenshot picker, or a recording
// source picker choosing its source.
bool any_picker_up();

// Runs `step` now when no picker is open, else on the main thread once the last one closed
// (steps keep their order). Here the recording source pickers count as well while they choose
// their source: they lie over every window too.
void when_no_picker(std::function<void()> step);
// As `when_no_picker` for a step that shows or fronts `window`, which the user asked for: when it
// ran after the pickers, the window is raised again once the window manager has mapped it (a
// raise or an activation before that is lost, and the manager may stack it under another
// program's active window), the last one asked for taking the focus. Windows the picker's result
// opens in the next moments stay over it; other programs' windows stay under it.
void when_no_picker(QWidget* window, std::function<void()> step);

// Whether a window of ours asked for now waits for the pickers to go (`when_no_picker`): one is
// on screen, and the window is not one a picker opens for itself (`PickersOwnWindows`).
bool windows_wait_for_pickers();
// While alive, windows opened are the pickers' own (a picker steps aside for them): they show at
// once. Guards nest.
class PickersOwnWindows {
 public:
  PickersOwnWindows();
  ~PickersOwnWindows();
  PickersOwnWindows(const PickersOwnWindows&) = delete;
  PickersOwnWindows& operator=(const PickersOwnWindows&) = delete;
};

// Pickers are opening: our dialogs on screen are hidden until no picker is left (called before
// the stills, so the dialogs stay off them), and the picker counts as touched now. Answers how
// many it hid just now.
size_t hold_dialogs();
// How many dialogs are held hidden now.
size_t held_dialogs();

// A picker untouched (no key, press, wheel or pointer motion on it) this long is stale.
inline constexpr std::chrono::seconds kStaleAfter{60};
// Whether a picker is open and stale, and how long since it was last touched.
bool picker_stale();
std::chrono::seconds untouched_for();

// The clock of the staleness (tests); null puts the steady clock back.
using Clock = std::chrono::steady_clock::time_point (*)();
void set_clock(Clock clock);

}  // namespace vexil_ui::windows::picker_hold
