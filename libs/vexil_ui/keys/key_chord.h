// Binding texts as key sequences of the program's own windows: the one parser of binding texts,
// with cmd read as Ctrl, ctrl as Meta, alt as Alt and shift as Shift.
#pragma once

#include <QKeySequence>
#include <optional>
#include <string_view>

#include "vexil_capture/hotkeys.h"

namespace vexil_ui::keys {

using vexil_capture::hotkeys::KeyChord;
using vexil_capture::hotkeys::parse_chord;

// The key sequence of a single chord; nothing for a double tap or a text that does not parse.
std::optional<QKeySequence> app_key_sequence(std::string_view binding);

}  // namespace vexil_ui::keys
