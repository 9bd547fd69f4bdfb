// The dwell menu as one panel shows it: a layout kept unlit while only the pointer moves, with
// the hover lit on a copy, and the rows whose look changed as the area to repaint.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/shown_menu.h"

#include <QPainter>
#include <utility>

#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/paint.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

namespace {

QRectF menu_box(const Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

}  // namespace

QRegion ShownMenu::relayout(const PickerState& s,
                            const vexil_app::settings::ScreenshotSettings& settings,
                            float view_width, float view_height) {
  std::vector<MenuItem> next;
  if (s.dwell_menu_at && !s.closing) {
    // A move that changed only the pointer lights other rows of the same items.
    MenuInput input = dwell_menu_input(s, settings, view_width, view_height);
    const auto pointer = std::exchange(input.pointer, std::nullopt);
    if (input_ != input) {
      unlit_ = menu_items(input);
      input_ = std::move(input);
    }
    next = unlit_;
    set_hover(next, pointer, input_->menu.flyout);
  } else {
    // The next opening builds its labels again (the language may have changed meanwhile).
    input_.reset();
  }
  if (next == items_) return {};
  QRegion dirty;
  // A hover moving between rows repaints the rows whose look changed, not the whole panel with
  // its shadow.
  if (const auto changed = changed_item_boxes(items_, next, kShadowReach)) {
    for (const Box& b : *changed) dirty += menu_box(b).toAlignedRect().adjusted(-1, -1, 1, 1);
    items_ = std::move(next);
    return dirty;
  }
  for (const auto* items : {&items_, &next})
    if (!items->empty())
      dirty += menu_box(menu_bounds(*items))
                   .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach)
                   .toAlignedRect();
  items_ = std::move(next);
  return dirty;
}

const MenuItem* ShownMenu::item_at(PointF at) const {
  return dwell_menu::item_at(items_, at.x, at.y);
}

void ShownMenu::paint(QPainter& painter, bool dark, QSizeF view) const {
  if (items_.empty()) return;
  paint_menu(painter, items_, dark, view);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
