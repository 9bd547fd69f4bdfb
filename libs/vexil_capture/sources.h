// The lists the user picks capture targets from (windows front to back, displays, applications),
// the on-screen window list with its look-ups (owner, bounds, the window under the pointer), and
// the recognition of the program's own windows by their titles.
//
// Every function reads the system afresh through a content provider; the overloads without one use
// default_backend(). The three lists also put what they fetched into the content cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_capture/content.h"

namespace vexil_capture::sources {

using vexil_capture::OnScreenWindow;

struct WindowSource {
  std::string title;     // the window title, or the application name when the title is empty
  std::string app_name;  // empty without an owning application
  uint64_t id = 0;
  double x = 0;
  double y = 0;
  int32_t pid = 0;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t order = 0;  // position in the on-screen list (0 = frontmost); kNotOnScreenList if absent
  bool operator==(const WindowSource&) const = default;
};
inline constexpr uint32_t kNotOnScreenList = 4294967295u;

struct DisplaySource {
  double x = 0;
  double y = 0;
  uint32_t id = 0;  // the session's number of the display, as in CaptureTarget::Display
  uint32_t width = 1;
  uint32_t height = 1;
  bool operator==(const DisplaySource&) const = default;
};

struct AppSource {
  std::string bundle_id;
  std::string name;  // the application name, or the bundle identifier when the name is empty
  bool operator==(const AppSource&) const = default;
};

// Window lists, front to back.
vexil_core::Result<std::vector<WindowSource>, CaptureError> list_windows(CaptureBackend backend);
vexil_core::Result<std::vector<WindowSource>, CaptureError> list_windows();
vexil_core::Result<std::vector<DisplaySource>, CaptureError> list_displays(CaptureBackend backend);
vexil_core::Result<std::vector<DisplaySource>, CaptureError> list_displays();
// Sorted by lower-cased name; the program itself and duplicates of a bundle id left out.
vexil_core::Result<std::vector<AppSource>, CaptureError> list_applications(CaptureBackend backend);
vexil_core::Result<std::vector<AppSource>, CaptureError> list_applications();

// The pointer location in global points.
std::optional<Point> cursor_event_point(ContentProvider& provider);
std::optional<Point> cursor_event_point();

std::vector<OnScreenWindow> on_screen_windows(ContentProvider& provider);
std::vector<OnScreenWindow> on_screen_windows();
std::optional<int32_t> window_owner_pid(ContentProvider& provider, uint64_t window);
std::optional<int32_t> window_owner_pid(uint64_t window);
std::optional<Rect> window_bounds(ContentProvider& provider, uint64_t window);
std::optional<Rect> window_bounds(uint64_t window);
// The owner of the frontmost normal-layer window of another process at (x, y).
std::optional<int32_t> frontmost_window_at(ContentProvider& provider, double x, double y);
std::optional<int32_t> frontmost_window_at(double x, double y);
// The window under the pointer (at least 80 × 80 points). Over one of the program's own overlays
// the answer is none, or with `look_through` the window below it.
std::optional<uint64_t> window_under_cursor(ContentProvider& provider, bool look_through);
std::optional<uint64_t> window_under_cursor(bool look_through);
// The bundle identifier stand-in of a process (its windows' WM_CLASS on X11).
std::optional<std::string> bundle_id_for_pid(ContentProvider& provider, int32_t pid);
std::optional<std::string> bundle_id_for_pid(int32_t pid);

// Own-window rules, on the name own_rule_name gives (trimmed of white space at both ends).
// A role of the program's overlays (own_windows::is_overlay).
bool is_own_overlay_title(std::string_view title);
// The name a window is matched by in these rules: its role (WM_WINDOW_ROLE) when that names one of
// the program's overlays or its settings window, else its title. The program's windows show the
// user titles that decide nothing; their roles are the names above.
std::string_view own_rule_name(std::string_view title, std::string_view role);
// The titles of the program's settings window, one for each language of its message catalogues,
// which the program hands over at start-up; until then "Settings" alone. Titles are trimmed.
void set_settings_titles(std::vector<std::string> titles);
std::vector<std::string> settings_titles();
// One of settings_titles().
bool is_settings_title(std::string_view title);
// A size in points raised to at least 1 and cut to a whole number.
uint32_t whole_points(double v);
// A window of the program's own process that is an overlay, or untitled and narrower than 400 or
// lower than 120 points.
bool is_minor_own_window(int32_t pid, int32_t own_pid, std::string_view title, uint32_t width,
                         uint32_t height);
// Windows above the normal layer are admitted only when they are not overlays and either are the
// settings window or at least 700 × 500 points.
bool passes_layer_rule(int32_t layer, std::string_view title, uint32_t width, uint32_t height);

// Lower-cases UTF-8 text (ASCII, Latin, Greek and Cyrillic letters), for sorting by name.
std::string lower_case(std::string_view text);

}  // namespace vexil_capture::sources
