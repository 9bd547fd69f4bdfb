// The record-mode Home menu of the capture bar ("home-menu"): the five newest recordings (loaded
// on the worker pool), or with none the way to the first one (the picker of the source last
// chosen), and the Home row that brings up the bar again. A click closes the menu through
// `dismiss`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "vexil_app/library.h"

class QVBoxLayout;
class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

// The recordings listed; tests give their own (null: the recordings folder of the settings).
using RecordingLister = std::function<std::vector<vexil_app::library::RecordingEntry>()>;

// `listed` hears how many rows the list shows once it has arrived (the window takes its size).
void build_recent_recordings_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column,
                                  std::function<void()> dismiss, RecordingLister list = {},
                                  std::function<void(std::size_t)> listed = {});

}  // namespace vexil_ui::windows::recordings::capture_bar
