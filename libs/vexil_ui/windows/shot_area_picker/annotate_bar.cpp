#include "vexil_ui/windows/shot_area_picker/annotate_bar.h"

#include "vexil_ui/windows/shot_area_picker/actions.h"

#include <algorithm>

namespace vexil_ui::windows::shot_area_picker {

namespace {

constexpr float kMargin = 8;

std::vector<BarButton> make_buttons() {
  std::vector<BarButton> out;
  auto button = [&](float x, std::string id, uint8_t kind, uint8_t arg = 0) {
    out.push_back(BarButton{x, std::move(id), kind, arg, false});
  };
  auto separator = [&](float x) { out.push_back(BarButton{x, {}, 0, 0, true}); };
  button(8, "picker-annotate-edit", 0);
  button(44, "picker-annotate-color", 2);
  separator(80);
  static constexpr float kToolX[] = {85, 126, 162, 198, 234, 275, 311, 347, 383, 424, 460, 496};
  for (uint8_t tool = 0; tool < kNoTool; ++tool) {
    if (tool == 1) separator(121);
    if (tool == 5) separator(270);
    if (tool == 9) separator(419);
    button(kToolX[tool], "picker-tool-" + *tool_name(tool), 1, tool);
  }
  separator(532);
  button(537, "picker-annotate-record", 13);
  separator(573);
  button(578, "picker-annotate-undo", 11);
  button(614, "picker-annotate-redo", 12);
  separator(650);
  button(655, "picker-annotate-close", 14);
  button(691, "picker-annotate-copy", 15);
  button(727, "picker-annotate-save", 16);
  return out;
}

}  // namespace

const std::vector<BarButton>& annotate_bar_buttons() {
  static const std::vector<BarButton> kButtons = make_buttons();
  return kButtons;
}

PointF place_annotate_bar(const RectF& r, float vw, float vh) {
  float y = r.y + r.height + kMargin;
  if (y + kBarHeight > vh - kMargin) {
    const float above = r.y - kBarHeight - kMargin;
    y = above >= kMargin ? above : std::max(r.y + r.height - kBarHeight - kMargin, r.y + kMargin);
  }
  float x = r.x + (r.width - kBarWidth) / 2;
  x = std::clamp(x, kMargin, std::max(vw - kBarWidth - kMargin, kMargin));
  y = std::clamp(y, kMargin, std::max(vh - kBarHeight - kMargin, kMargin));
  return {x, y};
}

bool annotate_bar_visible(const PickerState& s) {
  return can_annotate(s) && s.settled && !s.dragging && !s.scroll_locked && !s.preset_manager &&
         !s.preset_selection && selection_rect(s).has_value();
}

bool in_annotate_bar(PointF origin, PointF at) {
  return at.x >= origin.x && at.x <= origin.x + kBarWidth && at.y >= origin.y &&
         at.y <= origin.y + kBarHeight;
}

std::optional<BarButton> annotate_bar_hit(PointF origin, PointF at) {
  if (!in_annotate_bar(origin, at)) return std::nullopt;
  const float x = at.x - origin.x;
  const float y = at.y - origin.y;
  const float top = (kBarHeight - kBarButton) / 2;
  if (y < top || y > top + kBarButton) return std::nullopt;
  for (const BarButton& b : annotate_bar_buttons())
    if (!b.separator && x >= b.x && x <= b.x + kBarButton) return b;
  return std::nullopt;
}

}  // namespace vexil_ui::windows::shot_area_picker
