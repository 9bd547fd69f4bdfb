// The notice after a recording is saved (a take's bundle, an area clip's file): its name and a
// "Show in Folder" button that shows it in the file manager. One at a time, near the bottom of the
// screen under the pointer, without taking the keyboard; it goes by itself once it has shown long
// enough to read and reach, never while the pointer rests on it. Main thread only.
#pragma once

#include <filesystem>

class QWidget;

namespace vexil_ui::windows::recordings::record_bar {

inline constexpr int kSavedToastLifetimeMs = 10000;
// What is left of its time once the pointer leaves it, at the least.
inline constexpr int kSavedToastLingerMs = 2000;

// Opens the notice for `bundle` (a notice already open takes the new one) and returns it.
QWidget* open_saved_toast(const std::filesystem::path& bundle, bool dark);
// The open notice, or null.
QWidget* saved_toast();

}  // namespace vexil_ui::windows::recordings::record_bar
