#include "vexil_ui/windows/recordings/area_picker/state.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::recordings::area_picker {

namespace {

int32_t round_i(double v) { return static_cast<int32_t>(std::lround(v)); }

int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(std::min(a1, b1) - std::max(a0, b0), 0);
}

bool holds(const PanelFrame& p, double x, double y) {
  return x >= p.x && y >= p.y && x < double(p.x) + p.width && y < double(p.y) + p.height;
}

}  // namespace

PixelBox box_between(PointF start, PointF current) {
  const int32_t left = round_i(std::min(start.x, current.x));
  const int32_t top = round_i(std::min(start.y, current.y));
  const int32_t right = round_i(std::max(start.x, current.x));
  const int32_t bottom = round_i(std::max(start.y, current.y));
  return {left, top, uint32_t(right - left), uint32_t(bottom - top)};
}

Selection selection_on(const PixelBox& box, const PanelFrame& panel) {
  const double scale = panel.scale > 0 ? panel.scale : 1;
  Selection s;
  s.local_left = (box.x - panel.x) / scale;
  s.local_top = (box.y - panel.y) / scale;
  s.local_width = box.width / scale;
  s.local_height = box.height / scale;
  s.width = uint32_t(std::lround(s.local_width));
  s.height = uint32_t(std::lround(s.local_height));
  s.screen_left = std::max(round_i(panel.x + s.local_left), 0);
  s.screen_top = std::max(round_i(panel.y + s.local_top), 0);
  s.valid = s.width >= kMinWidth && s.height >= kMinHeight;
  return s;
}

size_t label_panel(const PixelBox& box, const std::vector<PanelFrame>& panels) {
  const double cx = box.x + box.width / 2.0, cy = box.y + box.height / 2.0;
  for (size_t i = 0; i < panels.size(); ++i)
    if (holds(panels[i], cx, cy)) return i;
  size_t best = 0;
  int64_t most = 0;
  for (size_t i = 0; i < panels.size(); ++i) {
    const PanelFrame& p = panels[i];
    const int64_t covered =
        overlap(box.x, int64_t(box.x) + box.width, p.x, int64_t(p.x) + p.width) *
        overlap(box.y, int64_t(box.y) + box.height, p.y, int64_t(p.y) + p.height);
    if (covered > most) {
      most = covered;
      best = i;
    }
  }
  return best;
}

size_t anchor_panel(const PixelBox& box, const std::vector<PanelFrame>& panels) {
  for (size_t i = 0; i < panels.size(); ++i)
    if (holds(panels[i], box.x, box.y)) return i;
  return label_panel(box, panels);
}

StartRow start_row(int32_t left, int32_t top, int32_t width, int32_t height,
                   int32_t content_height) {
  int32_t y = top + height + 12;
  if (y + 44 > content_height - 8) y = std::max(top - 52, 8);
  return {left, y, std::max(width, 120)};
}

void AreaDrag::press(PointF p) {
  start_ = p;
  current_ = p;
  dragging_ = true;
}

void AreaDrag::move(PointF p) {
  if (dragging_) current_ = p;
}

void AreaDrag::release(PointF p) {
  current_ = p;
  dragging_ = false;
}

std::optional<PixelBox> AreaDrag::box() const {
  if (!start_ || !current_) return std::nullopt;
  return box_between(*start_, *current_);
}

}  // namespace vexil_ui::windows::recordings::area_picker
