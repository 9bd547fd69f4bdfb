// The clean-desktop menu of the capture bar: a hint and five check rows ("clean-desk",
// "clean-dock", "clean-menubar", "clean-apps", "clean-sys-icons"), each flipping one of the
// recording's desktop-tidying settings with one save; the menu stays open for more changes.
#pragma once

class QVBoxLayout;
class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

// Adds the hint and the rows to `column` of the menu `menu`.
void build_clean_desktop_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column);

}  // namespace vexil_ui::windows::recordings::capture_bar
