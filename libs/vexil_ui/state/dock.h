// The Dock and the program's activation, as this program keeps them on X11: the reveal requests
// a second start, a reopen or an activation raises, and the hook that watches the application's
// activation for them and for the area picker. X11 has no Dock and no activation policy to guard.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vexil_ui::state {

class AppState;

// A change of the program's active state not yet taken by the status-item task; recorded only
// while the area picker needs the program active (`picker_activation`).
enum class ActivationChange : uint8_t { None = 0, Lost = 1, Gained = 2 };

// What is asked of the status-item task: bring the windows to the front, or hear of an activation
// change. Raised from any thread (the single-instance server's, the main one); the task takes
// them on the main thread. Release stores, acquire loads, acq_rel exchanges. The task keeps no
// timer: whoever raises a request wakes it through the wake the task set while it lives (an empty
// function when it goes).
class DockRequests {
 public:
  // A second start or a reopen: bring the program's windows to the front; wakes the task.
  void request_reveal();
  // The pending reveal request, taken.
  bool take_reveal();
  // While suppressed (quitting, a picker up), the task drops reveal requests.
  void set_reveals_suppressed(bool suppressed);
  bool reveals_suppressed() const;
  // Records a change of the active state; wakes the task.
  void record_activation(bool active);
  // The pending change, taken (None: nothing pending).
  ActivationChange take_activation();

  void set_wake(std::function<void()> wake);
  void wake();

 private:
  std::atomic<bool> reveal_{false};
  std::atomic<bool> suppressed_{false};
  std::atomic<ActivationChange> activation_{ActivationChange::None};
  std::mutex wake_mu_;
  std::function<void()> wake_;
};

// The program's requests: one per process, as the activation, the second starts and the status
// item they come from.
DockRequests& dock_requests();

// Observes the application's activation for `app` (once per state; main thread): while its
// `picker_activation` is set, becoming active records Gained and losing it Lost. Silent once the
// program quits. Activation asks for no reveal: on X11 the program becomes active whenever one
// of its windows takes the focus (a click on an editor, our windows mapped again after a still),
// and the window manager has already brought that window up; raising the dialogs then would lift
// them over the window the user turned to.
void install_dock_reveal_hook(AppState& app);
// The body of the hook, for the activation `active` (tests call it directly).
void on_application_active(const AppState& app, bool active);

}  // namespace vexil_ui::state
