// How a shot was taken; stored as "mode" in the screenshot history and in package metadata.
#pragma once

#include <cstdint>

#include "vexil_core/json/fwd.h"

namespace vexil_app::screenshot {

enum class ShotCaptureMode : uint8_t { Display, Window, Area, Scrolling };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ShotCaptureMode>);

}  // namespace vexil_app::screenshot
