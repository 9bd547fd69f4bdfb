// The Watermark tab's content: the text field, the kind chips (visible or invisible), and for a
// visible watermark the position chips, the four sliders and the bold toggle. The font dropdown
// and the colour swatches are the panel's shared ones (placed by the properties host).
#pragma once

#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

namespace vexil_ui::windows::screenshots::editor::look {

kit::TabPanel* make_watermark_tab(kit::TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor::look
