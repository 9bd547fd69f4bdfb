// The key and mouse watch of the pickers. While armed, the keys and right clicks meant for the
// pickers become process-wide requests (key_chain.h) that the picker watch (watch.h) serves.
// The local monitor is an event filter on the application that leaves the area picker's panels
// alone (their own key chain raises the requests where it ends); arming also starts the global
// watch (global_monitor.h).
#pragma once

#include "vexil_ui/windows/pickers/key_chain.h"

namespace vexil_ui::windows::picker_monitors {

// Arms the monitors and installs the local one (main thread).
void install_picker_monitors();
// Disarms, zeroes every request and removes the local monitor.
void remove_event_monitors();

}  // namespace vexil_ui::windows::picker_monitors
