// A content provider for tests: displays, windows, on-screen list and pointer set by the test;
// grabs return synthetic pixels that encode their display coordinates; fetches are counted and
// can be made to block or fail.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "vexil_capture/provider.h"

namespace vexil_capture::testing {

class FakeContentProvider : public ContentProvider {
 public:
  // Content and lists the fake reports; set before the code under test runs.
  ShareableContent content;
  std::vector<OnScreenWindow> on_screen;
  std::optional<Point> pointer;
  std::optional<int32_t> frontmost;
  int32_t own = 4242;
  // When set, shareable_content fails with it.
  std::optional<CaptureError> fetch_error;
  // When set, every grab fails with it.
  std::optional<std::string> grab_error;
  // Runs inside every fetch (e.g. to block until the test lets it go).
  std::function<void()> on_fetch;
  // Set by the test when windows moved or went away; windows_changed() reports and clears it.
  std::atomic<bool> windows_moved{false};
  bool windows_changed() override { return windows_moved.exchange(false); }

  // What the code under test asked for.
  std::atomic<int> fetches{0};
  std::vector<bool> fetch_on_screen_only;  // one entry per fetch
  struct DisplayGrab {
    ContentDisplay display;
    PixelRect area;
    std::vector<uint64_t> excluded;
  };
  std::vector<DisplayGrab> display_grabs;
  std::vector<uint64_t> window_grabs;

  vexil_core::Result<ShareableContent, CaptureError> shareable_content(
      bool on_screen_only) override;
  std::vector<OnScreenWindow> on_screen_windows() override { return on_screen; }
  std::optional<Point> pointer_location() override { return pointer; }
  std::optional<CursorImage> cursor;
  std::optional<CursorImage> cursor_image() override { return cursor; }
  std::optional<int32_t> frontmost_pid() override { return frontmost; }
  int32_t own_pid() const override { return own; }
  vexil_core::Result<BgraImage, std::string> grab_display(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows) override;
  vexil_core::Result<BgraImage, std::string> grab_window(uint64_t window) override;

  // The pixel the fake shows at display pixel (x, y): B = x & 0xff, G = y & 0xff,
  // R = (x >> 8) + ((y >> 8) << 4), A = 255.
  static uint32_t pixel_at(uint32_t x, uint32_t y);
  // The size of each window's image (default: its frame size); grab_window of another id fails.
  std::vector<std::pair<uint64_t, std::pair<uint32_t, uint32_t>>> window_images;

 private:
  std::mutex mu_;
};

}  // namespace vexil_capture::testing
