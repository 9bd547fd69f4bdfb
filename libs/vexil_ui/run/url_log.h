// How the URL commands are written to the log: a command's debug form, the name of its variant,
// and control characters escaped so that a URL cannot forge log lines.
#pragma once

#include <string>
#include <string_view>

#include "vexil_app/url_scheme.h"
#include "vexil_core/log_text.h"

namespace vexil_ui::run::url_commands {

// The command's debug form: the variant and its fields ("CaptureArea { region: Some(...) }").
std::string describe(const vexil_app::url_scheme::UrlCommand& command);

// The name of the command's variant ("CaptureArea").
std::string_view variant_name(const vexil_app::url_scheme::UrlCommand& command);

// Control characters escaped, so a URL cannot forge log lines.
using vexil_core::escape_controls;

}  // namespace vexil_ui::run::url_commands
