// The pointer button of a recorded click event.
#pragma once

#include <cstdint>

#include "vexil_core/json/fwd.h"

namespace vexil_app::project {

enum class MouseButton : uint8_t { Left, Right, Middle };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<MouseButton>);

}  // namespace vexil_app::project
