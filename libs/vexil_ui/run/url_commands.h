// Carrying out the glimmet: URL commands and file: URLs that other programs, the command line and
// a second start send, each logged and then handed to the capture flow, the recording or a window.
// Runs on the main thread; every outcome is an action, a toast or a log line.
#pragma once

#include <string_view>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run::url_commands {

// Carries out one URL text on `app`.
void handle(state::AppState& app, std::string_view url);

}  // namespace vexil_ui::run::url_commands
