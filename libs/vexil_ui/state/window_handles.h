// The handles of the program's windows, one per window kind or an ordered list per kind, and the
// counters the window functions keep beside them. A handle is a weak pointer: a window that was
// closed leaves a null handle (or one of another view type), which the window functions read as
// "window not found" and clear without a word.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace vexil_ui::state {

using WindowHandle = QPointer<QWidget>;
using WindowList = std::vector<WindowHandle>;

struct WindowHandles {
  // Dialog windows.
  WindowHandle settings_window;
  WindowHandle updater_window;
  WindowHandle about_window;
  WindowHandle permissions_window;
  WindowHandle shot_history_window;
  WindowHandle shot_takeover_window;
  WindowHandle fixed_size_manager_window;
  WindowHandle fixed_size_name_window;
  // Panels, bars and pickers.
  WindowHandle shot_toast_window;
  WindowHandle shot_countdown;
  WindowHandle shot_ocr_window;
  WindowHandle bar_dropdown_window;
  WindowHandle shot_area_frame;
  WindowHandle shot_scroll_bar;
  WindowHandle shot_scroll_preview;
  WindowHandle capture_bar_window;
  WindowHandle record_bar_window;
  WindowHandle speaker_notes_window;
  WindowHandle area_picker_window;
  WindowHandle area_guide_window;
  WindowHandle camera_pip_window;
  WindowList shot_area_pickers;
  WindowList shot_window_pickers;
  WindowList window_pickers;
  WindowList display_pickers;
  WindowList shot_overlays;
  WindowList shot_pins;
  WindowList annotate_windows;

  // Open windows that need the Dock icon (the dialog windows); never below 0, never wraps.
  uint32_t app_window_count = 0;
  // Whether the Dock icon is to stay hidden, as `refresh_dock_icon` last decided. X11 has no
  // Dock, so nothing acts on it.
  bool dock_icon_hidden = false;
  // Set by the area picker while it needs the program active (a region recording held for
  // playback).
  bool picker_activation = false;
  // A region recording of the area picker plays back; `picker_activation` follows it except while
  // a save panel is up.
  bool region_playback = false;
};

}  // namespace vexil_ui::state
