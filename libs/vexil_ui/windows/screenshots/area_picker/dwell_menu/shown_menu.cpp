// The dwell menu as one panel shows it: a layout kept unlit while only the pointer moves, with
// the hover lit on a copy, and the rows whose look changed as the area to repaint; the keys,
// shortcuts and tips both pickers' panels read for it.
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/shown_menu.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <utility>

#include "vexil_app/settings/shortcuts.h"
#include "vexil_ui/keys/key_name.h"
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

DwellKey dwell_key_of(const QKeyEvent& event) {
  DwellKey key;
  key.text = keys::key_name(event);
  const Qt::KeyboardModifiers mods = event.modifiers();
  key.shift = mods & Qt::ShiftModifier;
  key.cmd = mods & Qt::ControlModifier;
  key.ctrl = mods & Qt::MetaModifier;
  key.alt = mods & Qt::AltModifier;
  return key;
}

DwellShortcuts dwell_shortcuts_of(const vexil_app::settings::ScreenshotShortcuts& shortcuts) {
  return DwellShortcuts{shortcuts.dwell_ocr_copy, shortcuts.dwell_pin};
}

void show_item_tip(QWidget& view, const MenuItem* item) {
  if (item == nullptr || item->tip.empty()) return QToolTip::hideText();
  QToolTip::showText(
      view.mapToGlobal(QPoint(int(item->rect.x), int(item->rect.y + item->rect.height))),
      QString::fromStdString(item->tip), &view);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
