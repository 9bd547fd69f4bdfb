// Making the record bar: one at a time, its handle in `AppState::record_bar_window`. Main thread
// only.
#pragma once

#include <functional>
#include <string>

#include "vexil_core/result.h"

class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::record_bar {

// Makes the bar window when the state holds no live bar (a handle whose window is gone counts as
// none) and answers whether it made one; the caller then brings the companion windows in line. A
// failure is printed to standard error ("open record bar failed: …") and leaves no handle.
bool spawn(state::AppState& app);
// Shows and raises the live bar without taking the keyboard; false when there is none.
bool front(state::AppState& app);

// What makes the window; tests put a failing one in place (null: the real bar).
using BarFactory = std::function<vexil_core::Result<QWidget*, std::string>(state::AppState&)>;
void set_bar_factory(BarFactory factory);

}  // namespace vexil_ui::windows::recordings::record_bar
