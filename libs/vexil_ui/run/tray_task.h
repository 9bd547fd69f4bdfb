// The status-item task: on the main thread it performs the codes the status item's menu and
// double click sent, the reveal request of a reopen and the activation change an area-recording
// playback waits for. It has no timer: each sender wakes it (state::dock_requests().wake) with a
// queued call, so an idle program does not wake for it.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vexil_ui/status_item.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run {

class TrayTask : public QObject {
 public:
  // Lives as a child of `app`; `start` installs its wake and queues a first pass.
  TrayTask(state::AppState& app, status_item::CodeReceiver codes);
  ~TrayTask() override;
  void start();
  // One pass: everything sent or requested so far.
  void tick();
  // Queues a pass on the main thread (any thread; one queued pass at a time).
  void wake();

 private:
  state::AppState& app_;
  status_item::CodeReceiver codes_;
  std::atomic<bool> wake_queued_{false};
  struct WakeTarget {
    std::mutex mu;
    TrayTask* task = nullptr;
  };
  std::shared_ptr<WakeTarget> target_;
};

// The tray menu's lead entries: the launcher menu's items that have a code ("Show Record Bar",
// TrayCommand::Record), in the current language. Linux has no Dock, so the tray carries them.
std::vector<status_item::LeadEntry> launcher_entries();

// Performs one code of the tray command channel.
void perform_tray_code(state::AppState& app, status_item::TrayCommand code);

// The launch's step: installs the status item and starts the task.
void tray_task(state::AppState& app);

}  // namespace vexil_ui::run
