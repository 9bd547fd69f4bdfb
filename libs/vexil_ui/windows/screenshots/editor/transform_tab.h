// The Transform tab's content: quarter-turn chips and the two flip chips.
#pragma once

#include "vexil_ui/windows/screenshots/editor/tab_kit.h"

namespace vexil_ui::windows::screenshots::editor {

TabPanel* make_transform_tab(TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor
