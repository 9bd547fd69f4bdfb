#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

// Drags of a stacked capture (move, resize, rotate): the readout stays as it was.
bool capture_drag(const AnnotateState& state) {
  return state.drag && editor::capture_drag(state.drag->kind);
}

}  // namespace

std::optional<std::string> pixel_hex(const Shot& image, Point f) {
  const uint32_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || !image.pixels) return std::nullopt;
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || f.x < 0 || f.x > 1 || f.y < 0 || f.y > 1)
    return std::nullopt;
  const auto x = std::min<uint32_t>(uint32_t(std::floor(f.x * float(w))), w - 1);
  const auto y = std::min<uint32_t>(uint32_t(std::floor(f.y * float(h))), h - 1);
  const std::size_t at = (std::size_t(y) * w + x) * 4;
  if (at + 3 >= image.pixels->size()) return std::nullopt;
  const uint8_t* px = image.pixels->data() + at;
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", px[2], px[1], px[0]);
  return std::string(text);
}

bool update_picked_color(AnnotateState& state, Point window) {
  if (capture_drag(state)) return false;
  std::optional<std::string> hex = pixel_hex(state.image, view_to_image(state, window));
  if (hex == state.picked_color) return false;
  state.picked_color = std::move(hex);
  state.picked_copied_at.reset();
  return true;
}

bool clear_picked_color(AnnotateState& state) {
  const bool shown = state.picked_color || state.picked_copied_at;
  state.picked_color.reset();
  state.picked_copied_at.reset();
  return shown;
}

bool copy_picked_color(AnnotateState& state, ReadoutClock::time_point now) {
  if (!state.picked_color) return false;
  state.picked_copied_at = now;
  return true;
}

bool copied_feedback_showing(const AnnotateState& state, ReadoutClock::time_point now) {
  return state.picked_copied_at && now - *state.picked_copied_at < kCopiedFeedback;
}

bool expire_copied_feedback(AnnotateState& state, ReadoutClock::time_point now) {
  if (!state.picked_copied_at || now - *state.picked_copied_at < kCopiedFeedback) return false;
  state.picked_copied_at.reset();
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
