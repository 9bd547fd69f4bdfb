#include "vexil_capture/input.h"

#include "vexil_core/json/enum_table.h"

namespace vexil_capture {

VEXIL_JSON_ENUM_TABLE(MouseButton, "left", "right", "middle")

}  // namespace vexil_capture
