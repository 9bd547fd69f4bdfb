// The system-audio menu of the capture bar ("sys-audio-menu"): all apps, selected apps (which
// keeps the menu open and grows it to 574 wide with the list of applications beside it, loaded on
// the worker pool) or none. A pick saves once and closes the menu through `dismiss`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/sources.h"

class QVBoxLayout;
class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::capture_bar {

// The applications the flyout lists; none when they cannot be read (an empty list).
using AppLister = std::function<std::vector<vexil_capture::sources::AppSource>()>;

// Adds the menu to `column` of the dropdown window `menu`. `dismiss` forgets and closes it.
void build_sys_audio_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column,
                          std::function<void()> dismiss, AppLister list = {});

// The window's new left edge when it grows from `x` to `width`: kept, unless that would pass the
// screen's right edge less 8; never left of its left edge plus 8.
double grown_menu_x(double x, double width, double screen_left, double screen_right);

}  // namespace vexil_ui::windows::capture_bar
