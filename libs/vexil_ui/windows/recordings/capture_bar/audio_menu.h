// The system-audio menu of the capture bar ("sys-audio-menu"): all apps, selected apps (which
// keeps the menu open and grows it to 574 wide with the programs playing through the sound server
// beside it, loaded on the worker pool) or none. A pick saves once and closes the menu through
// `dismiss`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/pulse/pulse.h"

class QIcon;
class QVBoxLayout;
class QWidget;

namespace vexil_ui::state {
class AppState;
}
namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::recordings::capture_bar {

// The applications the flyout lists; none when they cannot be read (an empty list).
using AppLister = std::function<std::vector<vexil_capture::pulse::PlayingApp>()>;

// The picture of a listed application: its theme icon, else the desktop's generic program icon,
// else this program's own window symbol.
QIcon app_icon(const vexil_capture::pulse::PlayingApp& app, const theme::ThemePalette& palette);

// Adds the menu to `column` of the dropdown window `menu`. `dismiss` forgets and closes it.
void build_sys_audio_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column,
                          std::function<void()> dismiss, AppLister list = {});

}  // namespace vexil_ui::windows::recordings::capture_bar
