// Carrying out the glimmet: URL commands and file: URLs that other programs, the command line and
// a second start send, each logged and then handed to the capture flow, the recording or a window.
// Runs on the main thread; every outcome is an action, a toast or a log line.
#pragma once

#include <string_view>

namespace vexil_ui::run::url_commands {

// Carries out one URL text.
void handle(std::string_view url);

}  // namespace vexil_ui::run::url_commands
