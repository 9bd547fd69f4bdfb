// What the window picker points at, without widgets: the window under the pointer (found as
// every window picker finds it, window_pointing.h), the control chosen from the accessibility
// chain, the wheel walk between a control and its ancestors, the capture target and the hint.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/sources.h"
#include "vexil_capture/target.h"
#include "vexil_ui/windows/shared/pickers/window_pointing.h"

namespace vexil_ui::windows::screenshots::window_picker {

using pickers::ChainLookup;
using vexil_capture::Rect;
using vexil_capture::sources::WindowSource;

// A control's frame as a capture area: x, y rounded, width and height rounded and at least 2.
vexil_capture::CaptureTarget::Area element_area(const Rect& frame);

enum class Step { Inward, Outward };

// Wheel deltas made into steps: pixel deltas add up to 12 points (a reversal restarts the sum),
// line deltas step at once from 0.08 lines.
class ScrollSteps {
 public:
  std::optional<Step> pixels(float dy);
  std::optional<Step> lines(float dy);
  void end_of_gesture() { accum_ = 0; }
  float accum() const { return accum_; }

 private:
  float accum_ = 0;
};

struct Probe {
  int32_t x = 0;
  int32_t y = 0;
  uint64_t window = 0;
  bool operator==(const Probe&) const = default;
};

struct HoverModel {
  std::vector<WindowSource> windows;
  std::optional<uint64_t> hovered;
  std::optional<Rect> element;
  std::optional<Probe> element_probe;
  std::vector<Rect> element_chain;
  size_t chain_level = 0;
  bool shift_down = false;
  bool element_requested = false;
  ScrollSteps scroll;

  const WindowSource* find(uint64_t id) const;
  void leave_element_mode();

  // One hover refresh; true when anything shown changed. With Shift over a window and `trusted`,
  // the chain is asked for again only when the integer pointer or the window moved.
  bool refresh(std::optional<uint64_t> under_cursor, std::optional<vexil_capture::Point> pointer,
               bool shift, bool trusted, const ChainLookup& lookup);
  // Takes a chain looked up for `probe`; ignored when the probe is no longer the current one.
  bool apply_chain(const Probe& probe, const std::optional<vexil_capture::ElementChain>& chain);

  // One wheel step; enters element mode on an empty chain, leaves it past the outermost frame.
  bool step(Step step, std::optional<vexil_capture::Point> pointer, const ChainLookup& lookup);

  // What a capture takes now and the rectangle it stores as the last area.
  struct Target {
    vexil_capture::CaptureTarget target;
    vexil_capture::CaptureTarget::Area rect;
  };
  std::optional<Target> target(std::optional<uint64_t> under_cursor) const;
};

// The catalogue key of the hint pill.
std::string_view hint_key(const HoverModel& model, bool trusted);

}  // namespace vexil_ui::windows::screenshots::window_picker
