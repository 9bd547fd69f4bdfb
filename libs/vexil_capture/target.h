// What a still or a stream captures, and the flags given with every capture.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vexil_capture {

struct CaptureTarget {
  // The display the session numbers `id` (display_id_at), from 0.
  struct Display {
    uint32_t id = 0;
  };
  // The window with this window number (the X window id on X11).
  struct Window {
    uint64_t id = 0;
  };
  // A rectangle in global points.
  struct Area {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  // An attached iOS device; never captured as a still.
  struct IosDevice {
    std::string unique_id;
  };

  CaptureTarget(Display d) : value(d) {}
  CaptureTarget(Window w) : value(w) {}
  CaptureTarget(Area a) : value(a) {}
  CaptureTarget(IosDevice d) : value(std::move(d)) {}

  std::variant<Display, Window, Area, IosDevice> value;
};

struct CaptureFilterOptions {
  // Carried to the filter builder. X11 display grabs always include panels and menu bars.
  bool include_menu_bar = false;
  // Display and area captures leave out the program's own windows (see
  // display_filter_without_own_windows).
  bool exclude_own_windows = false;
  // A Window target is captured alone; callers set it for every Window target.
  bool window_only = false;
};

}  // namespace vexil_capture
