#include "vexil_ui/windows/recordings/area_frame/layout.h"

#include "vexil_app/settings/enums.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::windows::recordings::area_frame {

FrameRect frame_window_rect(const FrameRect& area) {
  return FrameRect{area.x - kFrameGrow, area.y - kFrameGrow, area.width + 2 * kFrameGrow,
                   area.height + 2 * kFrameGrow};
}

std::string frame_label(uint32_t width, uint32_t height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

}  // namespace vexil_ui::windows::recordings::area_frame

namespace vexil_ui::windows::recordings::area_frame {

bool guide_wanted(bool area_picker_open, state::RecordPhase phase,
                  vexil_app::settings::RecordSource source, bool has_area) {
  using state::RecordPhase;
  using vexil_app::settings::RecordSource;
  if (area_picker_open) return false;
  switch (phase) {
    case RecordPhase::Countdown:
    case RecordPhase::Starting:
      return source == RecordSource::Display || (source == RecordSource::Area && has_area);
    case RecordPhase::Recording:
    case RecordPhase::Paused:
      return source == RecordSource::Area && has_area;
    default:
      return false;
  }
}

bool label_above(const FrameRect& area) { return area.y >= kFrameGrow + kLabelBand; }

FrameRect guide_window_rect(const GuideTarget& target) {
  if (target.full_display) return target.rect;
  FrameRect r = frame_window_rect(target.rect);
  if (label_above(target.rect)) r.y -= kLabelBand;
  r.height += kLabelBand;
  return r;
}

FrameRect display_guide_rect(double x, double y, double width, double height) {
  return FrameRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                   static_cast<uint32_t>(width < 1 ? 1 : width),
                   static_cast<uint32_t>(height < 1 ? 1 : height)};
}

CornerMark corner_mark(int32_t w, int32_t h, bool top, bool left) {
  constexpr int32_t kLong = 36;
  constexpr int32_t kThick = 3;
  constexpr int32_t kInset = 2;
  const int32_t hx = left ? kInset : w - kInset - kLong;
  const int32_t hy = top ? kInset : h - kInset - kThick;
  const int32_t vx = left ? kInset : w - kInset - kThick;
  const int32_t vy = top ? kInset : h - kInset - kLong;
  return {{hx, hy, kLong, kThick}, {vx, vy, kThick, kLong}};
}

}  // namespace vexil_ui::windows::recordings::area_frame
