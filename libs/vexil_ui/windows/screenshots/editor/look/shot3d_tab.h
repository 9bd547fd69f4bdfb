// The 3D tab's content: look, lens and bokeh chips, the focus-pick button and the eight slider
// rows whose value follows a drag live and is committed at its release.
#pragma once

#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

namespace vexil_ui::windows::screenshots::editor::look {

kit::TabPanel* make_shot3d_tab(kit::TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor::look
