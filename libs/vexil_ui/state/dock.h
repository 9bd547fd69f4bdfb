// The Dock and the program's activation, as this program keeps them on X11: the Dock-icon flag
// (recorded as the windows change it; X11 has no Dock and no activation policy to guard, so
// nothing acts on it), the reveal requests a second start, a
// reopen or an activation raises, and the hook that watches the application's activation for
// them and for the area picker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace vexil_ui::state {

// True while the Dock icon is to stay hidden.
inline std::atomic<bool> DOCK_ICON_HIDDEN{false};
// While set, the status-item task drops reveal requests.
inline std::atomic<bool> REVEAL_SUPPRESSED{false};
// A request to bring the program's windows to the front (a second start, a reopen).
inline std::atomic<bool> REVEAL_REQUESTED{false};

// The name the window functions use for the Dock-icon flag.
inline std::atomic<bool>& DOCK_HIDDEN = DOCK_ICON_HIDDEN;
// The name the capture flow uses for the reveal request.
inline std::atomic<bool>& dock_reveal_request = REVEAL_REQUESTED;
// A change of the program's active state not yet taken by the status-item task; written only
// while the area picker needs the program active (`picker_activation`).
enum class ActivationChange : uint8_t { None = 0, Lost = 1, Gained = 2 };
inline std::atomic<ActivationChange> ACTIVATION_CHANGE{ActivationChange::None};

// The status-item task's wake: whoever sets REVEAL_REQUESTED or ACTIVATION_CHANGE calls
// `wake_dock_task` (any thread) so the task takes them at once; it keeps no timer. The task sets
// the wake while it lives and clears it (empty function) when it goes.
void set_dock_task_wake(std::function<void()> wake);
void wake_dock_task();

// Stores the flag only: there is no Dock and no activation policy to change.
void set_dock_icon_hidden(bool hidden);

// Observes the application's activation (once per process; main thread): while
// `picker_activation` is set, becoming active records Gained and losing it Lost. Silent once the
// program quits. Activation asks for no reveal: on X11 the program becomes active whenever one
// of its windows takes the focus (a click on an editor, our windows mapped again after a still),
// and the window manager has already brought that window up; raising the dialogs then would lift
// them over the window the user turned to.
void install_dock_reveal_hook();
// The body of the hook, for the state `active` (tests call it directly).
void on_application_active(bool active);

}  // namespace vexil_ui::state
