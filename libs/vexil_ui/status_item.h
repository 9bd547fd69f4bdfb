// The status item (the tray icon). Until the status item proper is built, the launch shows a
// stand-in: the logo with a menu holding "Quit". The process-wide cell knows how to remove the
// current item, so the quit path removes whichever is installed.
#pragma once

#include <functional>

namespace vexil_ui::status_item {

// Records how to remove the item that was just installed (replacing the previous record).
void set_current(std::function<void()> remove);
bool present();
// Removes the current item; nothing when there is none.
void remove();

// The stand-in tray icon; `on_quit` runs when its "menu-quit" entry is chosen.
void install_stand_in(std::function<void()> on_quit);

}  // namespace vexil_ui::status_item
