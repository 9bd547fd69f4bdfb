// The stored form of CaptureRect: an object with "x", "y", "width", "height" in this order
// (shortest 64-bit form, whole numbers with ".0", null for a value that is not finite). Read from
// such an object (keys in any order, other keys skipped, every key required) or from an array of
// the four numbers; an optional rectangle stored as null is absent.
#pragma once

#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_core/json/record.h"

namespace vexil_app::screenshot {

constexpr auto json_record(vexil_core::json::Tag<CaptureRect>) {
  using namespace vexil_core::json;
  return record<CaptureRect>("CaptureRect", required("x", &CaptureRect::x),
                             required("y", &CaptureRect::y), required("width", &CaptureRect::width),
                             required("height", &CaptureRect::height));
}

}  // namespace vexil_app::screenshot
