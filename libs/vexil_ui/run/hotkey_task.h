// The hotkey task: every 100 ms on the main thread it drains what the hotkey listener sent,
// dispatches each kind once per period in the order of first arrival, hands the last recorded
// shortcut of the current capture to the state and, once a second unless quitting, makes sure
// the listener runs.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "vexil_ui/windows/shot_hotkeys.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run {

class HotkeyTask : public QObject {
 public:
  struct Services {
    std::function<void(state::AppState&, windows::ShotHotkey)> dispatch;
    std::function<void(state::AppState&)> keep_alive;
    std::function<bool()> quitting;
  };
  static Services system();

  // Lives as a child of `app`; `start` runs the 100 ms timer.
  HotkeyTask(state::AppState& app, windows::HotkeyReceivers receivers,
             Services services = system());
  void start();
  // One period.
  void tick();

 private:
  state::AppState& app_;
  windows::HotkeyReceivers receivers_;
  Services services_;
  uint32_t ticks_ = 0;
};

// The launch's step: starts the listener and the task.
void hotkey_task(state::AppState& app);

}  // namespace vexil_ui::run
