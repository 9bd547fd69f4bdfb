// The content provider on an X server: displays from RandR, windows from the X11 window list,
// display grabs from the root window through MIT-SHM, single windows through Composite.
//
// The connection opens on first use and reopens after the server connection broke. Without an X
// display every call fails with a text saying that an X11 session is needed.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "vexil_capture/provider.h"

namespace vexil_capture::x11 {

class Connection;
class WindowWatch;

class X11ContentProvider final : public ContentProvider {
 public:
  // `display_name` empty: $DISPLAY.
  explicit X11ContentProvider(std::string display_name = {});
  ~X11ContentProvider() override;

  vexil_core::Result<ShareableContent, CaptureError> shareable_content(
      bool on_screen_only) override;
  std::vector<OnScreenWindow> on_screen_windows() override;
  std::optional<Point> pointer_location() override;
  // From XFixes: the image of the cursor now shown, with its hot spot.
  std::optional<CursorImage> cursor_image() override;
  std::optional<int32_t> frontmost_pid() override;
  vexil_core::Result<BgraImage, std::string> grab_display(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows) override;
  vexil_core::Result<BgraImage, std::string> grab_display_into(
      const ContentDisplay& display, const PixelRect& area,
      const std::vector<uint64_t>& excluded_windows, std::vector<uint8_t> reuse) override;
  vexil_core::Result<BgraImage, std::string> grab_window(uint64_t window) override;
  // From the structure events of the root window, on a connection of its own.
  bool windows_changed() override;

  // Whether grabs go through MIT-SHM (opens the connection when needed).
  bool uses_shm();

 private:
  struct Session;
  vexil_core::Result<std::shared_ptr<Session>, std::string> session();

  std::string display_name_;
  std::mutex mu_;
  std::shared_ptr<Session> session_;
  std::unique_ptr<WindowWatch> watch_;
};

// The error of every capture call without an X display.
CaptureError x11_session_needed(const std::string& reason);

}  // namespace vexil_capture::x11
