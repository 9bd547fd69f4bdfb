// How the URL commands are written to the log: a command's debug form, the name of its variant,
// and control characters escaped so that a URL cannot forge log lines.
#pragma once

#include <string>
#include <string_view>

#include "vexil_app/url_scheme.h"

namespace vexil_ui::run::url_commands {

// The command's debug form: the variant and its fields ("CaptureArea { region: Some(...) }").
std::string describe(const vexil_app::url_scheme::UrlCommand& command);

// The name of the command's variant ("CaptureArea").
std::string_view variant_name(const vexil_app::url_scheme::UrlCommand& command);

// Control characters of `text` written as \n, \r, \t or \xNN, so a URL cannot forge log lines.
std::string escape_controls(std::string_view text);

}  // namespace vexil_ui::run::url_commands
