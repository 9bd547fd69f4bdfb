#include "vexil_app/screenshot/capture_mode.h"

#include "vexil_core/json/enum_table.h"

namespace vexil_app::screenshot {

VEXIL_JSON_ENUM_TABLE(ShotCaptureMode, "display", "window", "area", "scrolling")

}  // namespace vexil_app::screenshot
