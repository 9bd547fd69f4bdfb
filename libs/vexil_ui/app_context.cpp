#include "vexil_ui/app_context.h"

#include <utility>

#include "vexil_ui/actions/quit.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui {

AppContext::AppContext(std::unique_ptr<state::AppState> state) : state_(std::move(state)) {
  // The shared window toolkit's services that no caller hands the state to (the toasts, the
  // dialog hold, the sharing marks of new panels) find it here while the context lives.
  state::set_app_handle(state_.get());
  // Every way of quitting ends this state's take and hotkeys first.
  actions::stop_on_quit(*state_);
}

AppContext::~AppContext() { state::set_app_handle(nullptr); }

}  // namespace vexil_ui
