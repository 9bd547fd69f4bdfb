// Text from files, links and peers as it may appear in a log line or a message.
#pragma once

#include <string>
#include <string_view>

namespace vexil_core {

// `text` with its control characters written as \n, \r, \t or \xNN and the backslash doubled, so
// that it cannot forge lines of the log or pass for an escape; C1 controls and the characters
// that reorder or hide text (U+200B-200F, U+202A-202E, U+2060-206F, U+061C) as \u{XXXX}. Other
// bytes (UTF-8 text) are kept.
std::string escape_controls(std::string_view text);

// `text` for a title or a label: the same characters that reorder or hide text, and the control
// characters, left out, so that a name ("Annotate\u{202e}gnp.exe") shows in the order it is
// stored ("Annotategnp.exe") and cannot turn the text around it.
std::string without_reordering(std::string_view text);

}  // namespace vexil_core
