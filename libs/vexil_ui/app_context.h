// The application context: what the launch builds once and hands down by reference to the
// commands, openers and windows that act on the running program. It owns the application state,
// whose window handles are the registry of our open windows. Code that needs the program's state
// takes the context (or the state) it was given. While it lives, the context also lends its state
// to the quit path and to the shared window toolkit's services that no caller hands it to yet
// (state::app_state(): toasts and notices, the dialog hold, the sharing marks of new panels).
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
