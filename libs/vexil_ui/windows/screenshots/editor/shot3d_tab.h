// The 3D tab's content: look, lens and bokeh chips, the focus-pick button and the eight slider
// rows whose value follows a drag live and is committed at its release.
#pragma once

#include "vexil_ui/windows/screenshots/editor/tab_kit.h"

namespace vexil_ui::windows::screenshots::editor {

TabPanel* make_shot3d_tab(TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor
