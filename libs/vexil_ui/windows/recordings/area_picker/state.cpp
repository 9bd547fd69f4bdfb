#include "vexil_ui/windows/recordings/area_picker/state.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::recordings::area_picker {

namespace {

int32_t round_i(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

Selection selection_between(PointF start, PointF current, PointF origin) {
  Selection s;
  const double left = std::min(start.x, current.x);
  const double top = std::min(start.y, current.y);
  s.local_left = std::max(round_i(left), 0);
  s.local_top = std::max(round_i(top), 0);
  s.width = static_cast<uint32_t>(std::lround(std::fabs(double(start.x) - current.x)));
  s.height = static_cast<uint32_t>(std::lround(std::fabs(double(start.y) - current.y)));
  s.screen_left = std::max(round_i(left + origin.x), 0);
  s.screen_top = std::max(round_i(top + origin.y), 0);
  s.valid = s.width >= kMinWidth && s.height >= kMinHeight;
  return s;
}

StartRow start_row(const Selection& s, int32_t content_height) {
  const int32_t bottom = s.local_top + static_cast<int32_t>(s.height);
  int32_t y = bottom + 12;
  if (y + 44 > content_height - 8) y = std::max(s.local_top - 52, 8);
  return {s.local_left, y, std::max(static_cast<int32_t>(s.width), 120)};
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

std::optional<Selection> AreaDrag::selection(PointF origin) const {
  if (!start_ || !current_) return std::nullopt;
  return selection_between(*start_, *current_, origin);
}

bool AreaDrag::start_shown(PointF origin) const {
  const std::optional<Selection> s = selection(origin);
  return s && s->valid && !dragging_;
}

}  // namespace vexil_ui::windows::recordings::area_picker
