// The Transform tab's content: quarter-turn chips and the two flip chips.
#pragma once

#include "vexil_ui/windows/shot_annotate/tab_kit.h"

namespace vexil_ui::windows::shot_annotate {

TabPanel* make_transform_tab(TabHost host, QWidget* parent);

}  // namespace vexil_ui::windows::shot_annotate
