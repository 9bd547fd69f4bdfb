// The navigation keys a picker takes while it holds the keyboard, as the key chain reports them
// (kPickerNavNames in this order) and the area picker acts on them.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::picker_monitors {

enum class NavKey : uint8_t {
  kNavLeft = 1,
  kNavRight,
  kNavUp,
  kNavDown,
  kNavBackspace,
  kNavDelete,
  kNavTab
};
using enum NavKey;

}  // namespace vexil_ui::windows::picker_monitors
