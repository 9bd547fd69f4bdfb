#include "vexil_ui/app_context.h"

#include <utility>

#include "vexil_ui/actions/quit.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui {

AppContext::AppContext(std::unique_ptr<state::AppState> state) : state_(std::move(state)) {
  // The shared window toolkit's process-wide services, each installed once for every window:
  // the sharing marks of our windows, the dialog hold's look at the pickers, the notices' place
  // beside the capture bar, the one toast line.
  windows::install_sharing(&state_->sharing);
  windows::picker_hold::install_windows(state_.get());
  windows::install_notice_bar(&state_->capture_bar_window);
  windows::install_toast_state(state_.get());
  // Every way of quitting ends this state's take and hotkeys first.
  actions::stop_on_quit(*state_);
}

AppContext::~AppContext() {
  windows::install_toast_state(nullptr);
  windows::install_notice_bar(nullptr);
  windows::picker_hold::install_windows(nullptr);
  windows::install_sharing(nullptr);
}

}  // namespace vexil_ui
