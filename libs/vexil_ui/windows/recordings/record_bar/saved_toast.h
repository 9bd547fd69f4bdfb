// The notice after a take is saved: the recording's name and a "Show in Folder" button that
// shows the bundle in the file manager. One at a time, near the bottom of the screen under the
// pointer, without taking the keyboard; it goes by itself after a few seconds. Main thread only.
#pragma once

#include <filesystem>

class QWidget;

namespace vexil_ui::windows::recordings::record_bar {

inline constexpr int kSavedToastLifetimeMs = 6000;

// Opens the notice for `bundle` (a notice already open takes the new bundle) and returns it.
QWidget* open_saved_toast(const std::filesystem::path& bundle, bool dark);
// The open notice, or null.
QWidget* saved_toast();

}  // namespace vexil_ui::windows::recordings::record_bar
