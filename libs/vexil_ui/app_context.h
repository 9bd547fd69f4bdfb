// The application context: what the launch builds once and hands down by reference to the
// commands, openers and windows that act on the running program. It owns the application state,
// whose window handles are the registry of our open windows. Code that needs the program's state
// takes the context (or the state) it was given. While it lives, the context installs its state
// in the quit path and in the process-wide services that act for every window (the sharing marks
// of our windows, the dialog hold, the notices' place beside the capture bar, the toast line), and
// takes it back as it goes; nothing finds the state without being handed it.
#pragma once

#include <memory>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui {

class AppContext {
 public:
  explicit AppContext(std::unique_ptr<state::AppState> state);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  state::AppState& state() { return *state_; }

 private:
  std::unique_ptr<state::AppState> state_;
};

}  // namespace vexil_ui
