// The content provider: the seam between the capture logic (stills, lists, filters) and the
// display server. It reports the displays and windows that may be captured, the on-screen window
// list and the pointer, and grabs pixels. The X11 implementation is x11::X11ContentProvider; tests
// use testing::FakeContentProvider.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/error.h"
#include "vexil_core/result.h"

namespace vexil_capture {

// A rectangle in global points (X root coordinates on X11: origin at the top-left corner of the
// screen, y downwards).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// A rectangle in the pixels of one display, relative to its top-left corner.
struct PixelRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

// Tightly packed BGRA pixels (stride = width × 4), alpha 255.
struct BgraImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// width × height × 4 in 64 bits; none when it does not fit in memory's size type.
std::optional<size_t> bgra_byte_size(uint64_t width, uint64_t height);

// One display of the shareable content.
struct ContentDisplay {
  Rect bounds;                // in global points
  uint32_t pixel_width = 0;   // the display's size in pixels; pixel_width ÷ bounds.width is
  uint32_t pixel_height = 0;  // its scale
  int32_t pixel_x = 0;        // its top-left pixel in the screen's pixels (the X root window's
  int32_t pixel_y = 0;        // coordinates)
  // The number the session knows the display by, from 0: it keeps it while other monitors come
  // and go and whatever order they are listed in. None: its position in the list.
  std::optional<uint32_t> id = std::nullopt;
};

// One window of the shareable content.
struct ContentWindow {
  uint64_t id = 0;
  std::string title;
  std::string app_name;  // the owning application's name, empty without one
  int32_t pid = 0;       // owner process id, 0 without an owning application
  Rect frame;            // in global points
  int32_t layer = 0;     // 0 for normal windows; floating, dock and pop-up windows are above 0
  bool on_screen = false;
  std::string role = {};  // the name its program knows it by (WM_WINDOW_ROLE), empty without one
};

// One running application of the shareable content.
struct ContentApp {
  int32_t pid = 0;
  std::string name;
  std::string bundle_id;  // an identifier of the application, empty without one
};

// What may be captured: displays (the position in this list is the display's id), windows and
// applications.
struct ShareableContent {
  std::vector<ContentDisplay> displays;
  std::vector<ContentWindow> windows;
  std::vector<ContentApp> applications;
};

// One entry of the on-screen window list (front to back).
struct OnScreenWindow {
  std::string title;
  uint64_t number = 0;
  double x = 0;
  double y = 0;
  uint32_t width = 1;
  uint32_t height = 1;
  int32_t layer = 0;
  int32_t owner_pid = 0;
  std::string role = {};  // as ContentWindow::role
};

struct Point {
  double x = 0;
  double y = 0;
};

// The pointer's image as the screen shows it.
struct CursorImage {
  std::vector<uint8_t> pixels;  // BGRA with premultiplied alpha, rows packed
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t hot_x = 0;  // the hot spot within the image
  int32_t hot_y = 0;
  Point at;  // where the hot spot is, in global points
};

class ContentProvider {
 public:
  virtual ~ContentProvider() = default;

  // Fetches the shareable content afresh; with `on_screen_only` only windows now on screen.
  virtual vexil_core::Result<ShareableContent, CaptureError> shareable_content(
      bool on_screen_only) = 0;
  // The windows now on screen, front to back; empty when the list cannot be read.
  virtual std::vector<OnScreenWindow> on_screen_windows() = 0;
  virtual std::optional<Point> pointer_location() = 0;
  // The pointer's current image and place; none where it cannot be read (the default).
  virtual std::optional<CursorImage> cursor_image();
  // The process id of the frontmost (active) application.
  virtual std::optional<int32_t> frontmost_pid() = 0;
  // The process id the provider treats as the program's own.
  virtual int32_t own_pid() const;
  // Whether windows moved, changed size or went away since the last call, so that content
  // fetched before may hold wrong rectangles or dead ids. Safe on any thread. A provider that
  // cannot tell answers false (the default).
  virtual bool windows_changed();

  // Pixels of `area` of `display` (display pixels). `excluded_windows` are windows the caller
  // wants left out; a provider that cannot leave windows out of a display grab ignores them.
  // The error is a text for the encoder error of the still.
  virtual vexil_core::Result<BgraImage, std::string> grab_display(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows) = 0;
  // As grab_display, writing into `reuse` (the pixel buffer of an earlier image the caller no
  // longer needs): a buffer of the right size is filled as it is, without new memory to clear.
  // A provider without a faster path ignores it.
  virtual vexil_core::Result<BgraImage, std::string> grab_display_into(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows, std::vector<uint8_t> reuse);
  // Pixels of one window alone, without what lies above or around it.
  virtual vexil_core::Result<BgraImage, std::string> grab_window(uint64_t window) = 0;
};

}  // namespace vexil_capture
