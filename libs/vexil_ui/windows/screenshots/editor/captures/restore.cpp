#include "vexil_ui/windows/screenshots/editor/captures/restore.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::editor::captures {

bool recomposite(AnnotateState& state) {
  if (state.captures.empty()) return false;
  const auto bounds = vexil_app::shot_canvas::captures_bounds(state.captures);
  std::vector<Capture> moved = state.captures;
  const bool shift = std::abs(bounds.x) > 0.01f || std::abs(bounds.y) > 0.01f;
  if (shift)
    for (Capture& c : moved) {
      c.x -= bounds.x;
      c.y -= bounds.y;
    }
  const uint32_t w = std::max<uint32_t>(1, uint32_t(std::ceil(bounds.width)));
  const uint32_t h = std::max<uint32_t>(1, uint32_t(std::ceil(bounds.height)));
  auto image = vexil_app::shot_canvas::composite_captures(moved, w, h, moved.size() > 1);
  if (!image) return false;
  const float W0 = float(std::max<uint32_t>(state.image.width, 1));
  const float H0 = float(std::max<uint32_t>(state.image.height, 1));
  state.doc.replace_layers(vexil_app::shot_canvas::remap_layers_keep_pixels(
      state.doc.layers(), W0, H0, float(w), float(h), shift ? -bounds.x : 0,
      shift ? -bounds.y : 0));
  state.captures = std::move(moved);
  state.image.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(image->pixels));
  state.image.width = w;
  state.image.height = h;
  if (state.captures.size() == 1) state.image.rect = state.captures[0].rect;
  state.working_pixels.reset();
  state.working_size = working_size_for(w, h, state.working_max_width);
  state.preview_size = preview_size_for(w, h);
  ++state.working_generation;
  state.preview_dirty = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::captures
