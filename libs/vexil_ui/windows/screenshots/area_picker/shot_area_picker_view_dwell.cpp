// The panel's side of the dwell menu: its items laid out with the picker's, presses routed to
// the action of the item under them, the flyout and the closing distance followed on moves, the
// menu's keys taken before the bar's, and the menu painted in the picker's dark or light set
// (dwell_menu/paint.h).
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>
#include <utility>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/paint.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

using dwell_menu::kShadowReach;
using dwell_menu::MenuItem;

QRectF box(const dwell_menu::Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

}  // namespace

vexil_app::settings::ScreenshotSettings& ShotAreaPickerView::screenshot_settings() {
  if (!app_.isNull()) return app_->settings.screenshot;
  if (!own_settings_) own_settings_ = std::make_shared<vexil_app::settings::ScreenshotSettings>();
  return *own_settings_;
}

QRegion ShotAreaPickerView::relayout_dwell_menu() {
  std::vector<MenuItem> next;
  if (state_.dwell_menu_at && !state_.closing) {
    // A move that changed only the pointer lights other rows of the same items.
    dwell_menu::MenuInput input = dwell_menu::dwell_menu_input(
        state_, screenshot_settings(), float(width()), float(height()));
    const auto pointer = std::exchange(input.pointer, std::nullopt);
    if (menu_input_ != input) {
      menu_unlit_ = dwell_menu::menu_items(input);
      menu_input_ = std::move(input);
    }
    next = menu_unlit_;
    dwell_menu::set_hover(next, pointer, menu_input_->menu.flyout);
  } else {
    // The next opening builds its labels again (the language may have changed meanwhile).
    menu_input_.reset();
  }
  if (next == menu_items_) return {};
  QRegion dirty;
  // A hover moving between rows repaints the rows whose look changed, not the whole panel with
  // its shadow.
  if (const auto changed =
          dwell_menu::changed_item_boxes(menu_items_, next, kShadowReach)) {
    for (const dwell_menu::Box& b : *changed)
      dirty += box(b).toAlignedRect().adjusted(-1, -1, 1, 1);
    menu_items_ = std::move(next);
    return dirty;
  }
  for (const auto* items : {&menu_items_, &next})
    if (!items->empty())
      dirty += box(dwell_menu::menu_bounds(*items))
                   .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach)
                   .toAlignedRect();
  menu_items_ = std::move(next);
  return dirty;
}

void ShotAreaPickerView::apply_dwell(const dwell_menu::DwellAction& action) {
  perform(dwell_menu::apply_dwell(state_, action, screenshot_settings(),
                                                            float(width()), float(height())));
}

bool ShotAreaPickerView::take_dwell_from_watch(uint8_t kind) {
  using namespace screenshots::area_picker::dwell_menu;
  if (!state_.dwell_menu_at || state_.dwell_page != kPageMain) return false;
  if (region_recorder(*this) != nullptr) return false;
  switch (kind) {
    case kCaptureDefault:
    case kTimedCapture:
    case kApplyDefaultFixed:
    case kScanQr:
    case kScrollCapture:
    case kRecognizeText:
    case kCopyText:
    case kCapturePin:
      apply_dwell(DwellAction::of(kind));
      return true;
    default:
      return false;
  }
}

bool ShotAreaPickerView::press_dwell_menu(PointF at) {
  if (!state_.dwell_menu_at) return false;
  if (menu_items_.empty()) relayout_dwell_menu();
  const MenuItem* item = dwell_menu::item_at(menu_items_, at.x, at.y);
  if (item == nullptr) return false;
  // A press on the panel between rows is swallowed; the rest run their action.
  if (item->action.kind != dwell_menu::kNone) apply_dwell(item->action);
  return true;
}

void ShotAreaPickerView::move_over_dwell_menu(PointF at) {
  if (!state_.dwell_menu_at) return;
  const size_t presets = screenshot_settings().fixed_size_presets.size();
  if (dwell_menu::dwell_pointer_moved(state_, at, presets, float(width()), float(height())))
    relayout();
  const MenuItem* item = dwell_menu::item_at(menu_items_, at.x, at.y);
  if (item != nullptr && !item->tip.empty())
    QToolTip::showText(
        mapToGlobal(QPoint(int(item->rect.x), int(item->rect.y + item->rect.height))),
        QString::fromStdString(item->tip), this);
  else
    QToolTip::hideText();
}

bool ShotAreaPickerView::take_dwell_key(const QKeyEvent& event) {
  if (!state_.dwell_menu_at) return false;
  dwell_menu::DwellKey key;
  key.text = keys::key_name(event);
  const Qt::KeyboardModifiers mods = event.modifiers();
  key.shift = mods & Qt::ShiftModifier;
  key.cmd = mods & Qt::ControlModifier;
  key.ctrl = mods & Qt::MetaModifier;
  key.alt = mods & Qt::AltModifier;
  dwell_menu::DwellShortcuts shortcuts;
  if (!app_.isNull()) {
    shortcuts.ocr_copy = app_->settings.shortcuts.screenshot.dwell_ocr_copy;
    shortcuts.pin = app_->settings.shortcuts.screenshot.dwell_pin;
  }
  Effects effects = dwell_menu::dwell_key(state_, key, screenshot_settings(), shortcuts,
                                          float(width()), float(height()));
  if (!effects.taken) return false;
  perform(std::move(effects));
  return true;
}

void ShotAreaPickerView::paint_dwell_menu(QPainter& painter) {
  if (menu_items_.empty()) return;
  bool dark = true;
  if (!app_.isNull()) {
    const auto mode = app_->settings.general.theme;
    dark = mode == vexil_app::settings::ThemeMode::Dark ||
           (mode == vexil_app::settings::ThemeMode::System && theme::system_prefers_dark());
  }
  dwell_menu::paint_menu(painter, menu_items_, dark, QSizeF(size()));
}

}  // namespace vexil_ui::windows::screenshots::area_picker
