// The key and mouse watch of the pickers. While armed, the keys and right clicks meant for the
// pickers become process-wide requests (key_chain.h) that the picker watch (watch.h) serves.
// The local monitor is an event filter on the application that leaves the area picker's panels
// alone (their own key chain raises the requests where it ends); arming also starts the global
// watch (global_monitor.h).
#pragma once

#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/key_grabs.h"

namespace vexil_ui::windows::picker_monitors {

// Arms the monitors, installs the local one and takes `keys` from other programs (main thread).
void install_picker_monitors(KeyGrab keys = KeyGrab::PickerKeys);
// Disarms, zeroes every request, removes the local monitor and gives the keys back.
void remove_event_monitors();

}  // namespace vexil_ui::windows::picker_monitors
