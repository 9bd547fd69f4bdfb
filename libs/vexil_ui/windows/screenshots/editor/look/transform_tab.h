// The Transform tab's content: quarter-turn chips and the two flip chips.
#pragma once

#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

namespace vexil_ui::windows::screenshots::editor::look {

kit::TabPanel* make_transform_tab(kit::TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor::look
