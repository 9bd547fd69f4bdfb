// The picker watch's target over the application state: cancel closes every picker and the
// countdown and puts the desktop back; letters go to the open dwell menus, navigation keys to the
// area pickers.
#pragma once

namespace vexil_ui::roads {

// Makes it the watch's target (launch).
void install_app_watch_target();

}  // namespace vexil_ui::roads
