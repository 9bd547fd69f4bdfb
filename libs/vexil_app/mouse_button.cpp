#include "vexil_app/mouse_button.h"

#include "vexil_core/json/enum_table.h"

namespace vexil_app::project {

VEXIL_JSON_ENUM_TABLE(MouseButton, "left", "right", "middle")

}  // namespace vexil_app::project
