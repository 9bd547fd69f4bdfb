#include "vexil_ui/windows/screenshots/area_picker/fixed_size/presets.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

uint32_t preset_delay_secs(float delay_secs) {
  if (!std::isfinite(delay_secs)) return 1;
  return uint32_t(std::clamp(std::round(delay_secs), 1.0f, 60.0f));
}

Area fixed_preset_frame(const FixedSizePreset& preset, const Area& reference) {
  Area frame;
  frame.width = std::max<uint32_t>(preset.width > 0 ? preset.width : reference.width, 1);
  frame.height = std::max<uint32_t>(preset.height > 0 ? preset.height : reference.height, 1);
  auto centred = [](int32_t origin, uint32_t extent, uint32_t size) {
    const int64_t v = int64_t(origin) + int64_t(extent) / 2 - int64_t(size) / 2;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  frame.x = preset.x ? *preset.x : centred(reference.x, reference.width, frame.width);
  frame.y = preset.y ? *preset.y : centred(reference.y, reference.height, frame.height);
  return frame;
}

void set_selection_rect(PickerState& s, const Area& area, float vw, float vh) {
  const PointF size = display_size(s, vw, vh);
  const double fx = std::max(vw, 1.0f) / std::max(size.x, 1.0f);
  const double fy = std::max(vh, 1.0f) / std::max(size.y, 1.0f);
  const float left = float((area.x - s.origin_x) * fx);
  const float top = float((area.y - s.origin_y) * fy);
  s.anchor = PointF{left, top};
  s.cursor = PointF{left + float(area.width * fx), top + float(area.height * fy)};
}

Effects apply_fixed_preset(PickerState& s, const FixedSizePreset& preset,
                           std::optional<Area> last_area, float vw, float vh) {
  close_dwell_menu(s);
  Effects out = Effects::redraw();
  std::optional<Area> reference = selection_on_screen(s, vw, vh);
  if (!reference || reference->width == 0 || reference->height == 0) reference = last_area;
  if (!reference) {
    // The user places the box: it follows the pointer until a press.
    s.settled = true;
    s.preset_selection = true;
    s.moving = true;
    s.move_origin = s.pointer;
    return out;
  }
  const Area frame = fixed_preset_frame(preset, *reference);
  set_selection_rect(s, frame, vw, vh);
  s.dragging = s.moving = s.edge_dragging = false;
  s.grabbed_edge = s.edge = std::nullopt;
  annotate::commit_text_edit(s.annotate);
  if (preset.delay_secs && *preset.delay_secs > 0) {
    s.closing = true;
    out.timed_area = TimedArea{preset_delay_secs(*preset.delay_secs), frame};
    return out;
  }
  s.settled = true;
  s.preset_selection = true;
  out.remember_area = frame;
  return out;
}

Effects apply_default_fixed_preset(PickerState& s,
                                   const vexil_app::settings::ScreenshotSettings& settings,
                                   float vw, float vh) {
  if (!settings.default_fixed_size_preset_id) return {};
  for (const FixedSizePreset& preset : settings.fixed_size_presets) {
    if (preset.id != *settings.default_fixed_size_preset_id) continue;
    std::optional<Area> last;
    if (const auto& a = settings.last_area) last = Area{a->x, a->y, a->width, a->height};
    return apply_fixed_preset(s, FixedSizePreset(preset), last, vw, vh);
  }
  return {};
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
