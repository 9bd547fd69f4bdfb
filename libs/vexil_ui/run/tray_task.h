// The status-item task: every 80 ms on the main thread it performs the codes the status item's
// menu and double click sent, the reveal request of a reopen and the activation change an
// area-recording playback waits for.
#pragma once

#include <QObject>
#include <cstdint>

#include "vexil_ui/status_item.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run {

class TrayTask : public QObject {
 public:
  // Lives as a child of `app`; `start` runs the 80 ms timer.
  TrayTask(state::AppState& app, status_item::CodeReceiver codes);
  void start();
  // One period.
  void tick();

 private:
  state::AppState& app_;
  status_item::CodeReceiver codes_;
};

// Performs one code of the tray command channel.
void perform_tray_code(state::AppState& app, uint8_t code);

// The launch's step: installs the status item and starts the task.
void tray_task(state::AppState& app);

}  // namespace vexil_ui::run
