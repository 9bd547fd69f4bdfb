// The rectangle a capture covered, in global points (origin at the top-left corner of the screen,
// y downwards). Stored under "capture_rect" in the screenshot history and in packages; its stored
// form is in capture_rect_json.h.
#pragma once

namespace vexil_app::screenshot {

struct CaptureRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const CaptureRect&, const CaptureRect&) = default;
};

}  // namespace vexil_app::screenshot
