// The panel's side of the dwell menu: its items laid out with the picker's (the menu part,
// dwell_menu/shown_menu.h, keeps them), presses routed to the action of the item under them, the
// flyout and the closing distance followed on moves, the menu's keys taken before the bar's, and
// the menu painted in the picker's dark or light set.
#include <QPainter>
#include <QRegion>
#include <utility>

#include "vexil_app/settings/settings.h"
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

state::AppState* ShotAreaPickerView::app() const { return app_.data(); }

bool ShotAreaPickerView::dark_look() const {
  return app_.isNull() || theme::is_dark(app_->settings.general.theme);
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
  dwell_menu::show_item_tip(*this, menu_.item_at(at));
}

bool ShotAreaPickerView::take_dwell_key(const QKeyEvent& event) {
  if (!state_.dwell_menu_at) return false;
  const dwell_menu::DwellKey key = dwell_menu::dwell_key_of(event);
  const dwell_menu::DwellShortcuts shortcuts =
      app_.isNull() ? dwell_menu::DwellShortcuts{}
                    : dwell_menu::dwell_shortcuts_of(app_->settings.shortcuts.screenshot);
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
