// Whether another X client holds a global chord: the chord is grabbed on a scratch connection,
// with every lock variant, and let go at once. Our own listener is suspended while a shortcut is
// recorded, so a refused grab is someone else's.
#pragma once

#include <string_view>

namespace vexil_ui::windows::app::settings {

// False for a double tap, a text that is no chord, or when the display cannot be reached.
bool chord_grabbed_elsewhere(std::string_view binding);

}  // namespace vexil_ui::windows::app::settings
