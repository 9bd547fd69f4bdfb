// The hotkey task: on the main thread it drains what the hotkey listener sent, dispatches each
// kind once per drain in the order of first arrival, hands the last recorded shortcut of the
// current capture to the state and, once a second unless quitting, makes sure the listener runs.
// The listener wakes it with a queued call as soon as it sent something; the one-second timer
// that keeps the listener alive drains as well, in case a wake is lost.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "vexil_ui/flow/hotkeys.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run {

class HotkeyTask : public QObject {
 public:
  struct Services {
    std::function<void(state::AppState&, flow::ShotHotkey)> dispatch;
    std::function<void(state::AppState&)> keep_alive;
    std::function<bool()> quitting;
  };
  static Services system();

  // Lives as a child of `app`; `start` runs the one-second timer.
  HotkeyTask(state::AppState& app, flow::HotkeyReceivers receivers, Services services = system());
  ~HotkeyTask() override;
  void start();
  // One period of the timer: the keep-alive unless quitting, then a drain.
  void tick();
  // Takes what the listener sent and acts on it.
  void drain();
  // Wakes the task from any thread: a drain queued on the main thread.
  void wake();
  // `wake` for the listener's thread; does nothing once the task is gone.
  std::function<void()> waker();

 private:
  state::AppState& app_;
  flow::HotkeyReceivers receivers_;
  Services services_;
  std::atomic<bool> wake_queued_{false};  // one queued drain at a time
  struct WakeTarget {
    std::mutex mu;
    HotkeyTask* task = nullptr;
  };
  std::shared_ptr<WakeTarget> target_;
};

// The launch's step: starts the listener and the task.
void hotkey_task(state::AppState& app);

}  // namespace vexil_ui::run
