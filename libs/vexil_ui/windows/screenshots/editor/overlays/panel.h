// The panel of the selected image overlay: Replace, Swap, Center and Fit, the compare mode with
// the flash play button and intervals, or the blend mode and the opacity slider. Replace asks
// the host for a picture (its chooser and the decoding off the main thread are the host's).
#pragma once

#include <functional>

#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

kit::TabPanel* make_overlay_panel(kit::TabHost host, std::function<void()> replace,
                                  QWidget* parent);

}  // namespace vexil_ui::windows::screenshots::editor::overlays
