// The picker watch: while pickers or a timed shot are up, each look serves the
// requests the picker monitors left (cancel, chord, letter, navigation key) and says whether
// anything is left to watch. The tick is a plain function over `WatchTarget`.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "vexil_ui/windows/shared/pickers/dwell_kind.h"
#include "vexil_ui/windows/shared/pickers/nav_key.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::picker_monitors {
struct KeyChain;
}

namespace vexil_ui::windows::picker_watch {

// What a tick acts on.
class WatchTarget {
 public:
  virtual ~WatchTarget() = default;
  // Cancel: close every picker and the countdown, forget the pending shot's intent and the
  // picker annotations, restore the desktop.
  virtual void cancel_capture() = 0;
  // The window that names a fixed-size preset is open: letters are its text.
  virtual bool naming_window_open() = 0;
  // Hands a dwell action to the pickers whose dwell menu takes it; answers whether one did.
  virtual bool dwell_to_open_pickers(dwell_kinds::DwellKind kind) = 0;
  // Offers a letter to the area pickers in order; answers whether one took it.
  virtual bool offer_letter(char32_t letter) = 0;
  // "c" nobody took: the colour under the pointer; answers whether one copied.
  virtual bool copy_color_under_cursor() = 0;
  // A navigation key to every area picker.
  virtual void navigate(picker_monitors::NavKey key, bool shift) = 0;
  // True when no picker, source picker or countdown is left.
  virtual bool nothing_left() = 0;
};

// One tick over the requests `keys` holds (taking them); true when nothing is left to watch.
bool cancel_active_capture(WatchTarget& target, picker_monitors::KeyChain& keys);

// What each tick acts on, made anew per tick over the application state (roads/picker_watch.h
// installs the program's own at launch; until then the watch does nothing).
using TargetFactory = std::unique_ptr<WatchTarget> (*)(state::AppState& app);
void set_target_factory(TargetFactory factory);

// Cancels at once what a cancel request would at the next tick (nothing before the launch
// installed a target).
void cancel_capture_now(state::AppState& app);
// The last resort against a picker nobody uses: when one is open and stale (../dialog_hold.h),
// cancels at once with one log line naming `command`; answers whether it did.
bool close_stale_picker(state::AppState& app, std::string_view command);

// Starts the watch unless one runs (a look as each request comes, as a window of ours hides, and
// once a second). The watch is a timer the state owns: it ends with the
// state.
void start_picker_watch_once(state::AppState& app);
// Has the running watch look once more after the current event. For pickers that closed without
// a window of ours hiding (a parked panel was off the screen already): the picker keys would
// otherwise stay taken from other programs until the next second's look.
void look_soon();
// Whether the watch of `app` runs.
bool picker_watch_running(const state::AppState& app);
// Pickers just opened: the two dwell chords for the key monitor, the monitors, the watch.
void prepare_shot_pickers(state::AppState& app);

}  // namespace vexil_ui::windows::picker_watch
