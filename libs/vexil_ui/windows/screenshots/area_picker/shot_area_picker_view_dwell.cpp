// The panel's side of the dwell menu: its items laid out with the picker's (the menu part,
// dwell_menu/shown_menu.h, keeps them), presses routed to the action of the item under them, the
// flyout and the closing distance followed on moves, the menu's keys taken before the bar's, and
// the menu painted in the picker's dark or light set.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>
#include <utility>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {

vexil_app::settings::ScreenshotSettings& ShotAreaPickerView::screenshot_settings() {
  if (!app_.isNull()) return app_->settings.screenshot;
  if (!own_settings_) own_settings_ = std::make_shared<vexil_app::settings::ScreenshotSettings>();
  return *own_settings_;
}

bool ShotAreaPickerView::dark_look() const {
  if (app_.isNull()) return true;
  const auto mode = app_->settings.general.theme;
  return mode == vexil_app::settings::ThemeMode::Dark ||
         (mode == vexil_app::settings::ThemeMode::System && theme::system_prefers_dark());
}

QRegion ShotAreaPickerView::relayout_dwell_menu() {
  return menu_.relayout(state_, screenshot_settings(), float(width()), float(height()));
}

void ShotAreaPickerView::apply_dwell(const dwell_menu::DwellAction& action) {
  perform(dwell_menu::apply_dwell(state_, action, screenshot_settings(), float(width()),
                                  float(height())));
}

bool ShotAreaPickerView::take_dwell_from_watch(dwell_kinds::DwellKind kind) {
  using namespace dwell_menu;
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
  if (menu_.items().empty()) relayout_dwell_menu();
  const dwell_menu::MenuItem* item = menu_.item_at(at);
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
  const dwell_menu::MenuItem* item = menu_.item_at(at);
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
  if (menu_.items().empty()) return;
  menu_.paint(painter, dark_look(), QSizeF(size()));
}

}  // namespace vexil_ui::windows::screenshots::area_picker
