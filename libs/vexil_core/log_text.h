// Text from files, links and peers as it may appear in a log line or a message.
#pragma once

#include <string>
#include <string_view>

namespace vexil_core {

// `text` with its control characters written as \n, \r, \t or \xNN and the backslash doubled, so
// that it cannot forge lines of the log or pass for an escape. Other bytes (UTF-8 text) are kept.
std::string escape_controls(std::string_view text);

}  // namespace vexil_core
