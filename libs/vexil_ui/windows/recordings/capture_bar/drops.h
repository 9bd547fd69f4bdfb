// Files dropped on the capture bar: the images and screenshot packages among them open in the
// annotation editor one after the other, 90 ms apart, each loaded on the worker pool.
#pragma once

#include <string>
#include <vector>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

// Images wider than this many pixels in all are refused before they are decoded.
inline constexpr uint64_t kMaxDropPixels = 256ull * 1000 * 1000;

// Keeps the droppable paths in order; none: the toast "That isn’t an image". Otherwise logs
// "capture_control_bar: drop N image(s) → annotate" and starts opening them.
void drop_files(state::AppState& app, const std::vector<std::string>& paths);

}  // namespace vexil_ui::windows::recordings::capture_bar
