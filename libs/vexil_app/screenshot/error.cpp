#include "vexil_app/screenshot/screenshot.h"

namespace vexil_app::screenshot {

ScreenshotError::ScreenshotError(vexil_capture::CaptureError error)
    : kind_(Kind::Capture), capture_(std::move(error)) {}

ScreenshotError ScreenshotError::capture(vexil_capture::CaptureError error) {
  return ScreenshotError(std::move(error));
}

ScreenshotError ScreenshotError::io(std::error_code error) {
  ScreenshotError e(Kind::Io);
  e.io_ = error;
  return e;
}

ScreenshotError ScreenshotError::encode(std::string text) {
  ScreenshotError e(Kind::Encode);
  e.text_ = std::move(text);
  return e;
}

ScreenshotError ScreenshotError::cancelled() { return ScreenshotError(Kind::Cancelled); }

ScreenshotError ScreenshotError::accessibility_required() {
  return ScreenshotError(Kind::AccessibilityRequired);
}

std::string ScreenshotError::message() const {
  switch (kind_) {
    case Kind::Capture:
      return "capture failed: " + capture_->message();
    case Kind::Io:
      return "I/O error: " + io_.message();
    case Kind::Encode:
      return "encode failed: " + text_;
    case Kind::Cancelled:
      return "cancelled";
    case Kind::AccessibilityRequired:
      return "scrolling capture needs Accessibility permission";
  }
  return {};
}

}  // namespace vexil_app::screenshot
