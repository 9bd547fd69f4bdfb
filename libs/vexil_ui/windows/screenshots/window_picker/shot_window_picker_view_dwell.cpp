// The window picker's side of the dwell menu: the rest that opens it over the framed window,
// its rows and chips laid out and lit under the pointer, presses and keys routed to their
// actions, and each closing action run on the window under the pointer once the pickers close.
#include <QMouseEvent>
#include <QPainter>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/paint.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/shown_menu.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/manager_window.h"
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"

namespace vexil_ui::windows::screenshots::window_picker {

void ShotWindowPickerView::tick_dwell() {
  std::optional<std::pair<float, float>> local;
  if (const auto pointer = services_.pointer ? services_.pointer() : std::nullopt)
    local =
        std::pair{float(pointer->x - window_origin_.x()), float(pointer->y - window_origin_.y())};
  const bool changed = window_picker::dwell_tick(dwell_, local, local_target().has_value(),
                                                 app_.settings.screenshot.picker_dwell_ms,
                                                 std::chrono::steady_clock::now());
  if (!changed) return;
  relayout_menu(local);
  update();
}

void ShotWindowPickerView::relayout_menu(std::optional<std::pair<float, float>> pointer) {
  dwell_menu_open = dwell_.menu.has_value();
  dwell_submenu.reset();
  if (!dwell_.menu) {
    menu_items_.clear();
    return;
  }
  if (dwell_.menu->page != area_picker::dwell_menu::kPageMain)
    dwell_submenu = uint8_t(dwell_.menu->page);
  const area_picker::dwell_menu::MenuInput in = area_picker::dwell_menu::menu_input(
      dwell_.menu, app_.settings.screenshot, float(width()), float(height()), pointer);
  menu_items_ = area_picker::dwell_menu::menu_items(in);
}

void ShotWindowPickerView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dwell_.menu) return;
  const QPointF at = event->position();
  const size_t presets = app_.settings.screenshot.fixed_size_presets.size();
  window_picker::dwell_pointer_moved(dwell_, float(at.x()), float(at.y()), presets, float(width()),
                                     float(height()));
  relayout_menu(std::pair{float(at.x()), float(at.y())});
  area_picker::dwell_menu::show_item_tip(
      *this, area_picker::dwell_menu::item_at(menu_items_, float(at.x()), float(at.y())));
  update();
}

bool ShotWindowPickerView::press_menu(QPointF at) {
  if (!dwell_.menu) return false;
  if (menu_items_.empty()) relayout_menu(std::nullopt);
  const area_picker::dwell_menu::MenuItem* item =
      area_picker::dwell_menu::item_at(menu_items_, float(at.x()), float(at.y()));
  if (item == nullptr) {
    // A press beside the open menu puts it away and captures as any click on the picker does.
    dwell_.menu.reset();
    relayout_menu(std::nullopt);
    update();
    return false;
  }
  // A press on the panel between rows is swallowed; the rest run their action.
  if (item->action.kind != area_picker::dwell_menu::kNone) apply_dwell_action(item->action);
  return true;
}

bool ShotWindowPickerView::key_menu(const QKeyEvent& event) {
  if (!dwell_.menu) return false;
  const area_picker::dwell_menu::DwellKey key = area_picker::dwell_menu::dwell_key_of(event);
  const area_picker::dwell_menu::DwellShortcuts shortcuts =
      area_picker::dwell_menu::dwell_shortcuts_of(app_.settings.shortcuts.screenshot);
  const auto action = window_dwell_key(dwell_, key, shortcuts);
  if (!action) return false;
  if (action->kind != area_picker::dwell_menu::kNone) return apply_dwell_action(*action), true;
  relayout_menu(std::nullopt);
  update();
  return true;
}

void ShotWindowPickerView::apply_dwell(dwell_kinds::DwellKind action) {
  apply_dwell_action(area_picker::dwell_menu::DwellAction::of(action));
}

void ShotWindowPickerView::apply_dwell_action(const area_picker::dwell_menu::DwellAction& action) {
  const WindowDwellStep step = apply_window_dwell(dwell_, action, app_.settings.screenshot);
  relayout_menu(std::nullopt);
  update();
  run_dwell_step(step);
}

void ShotWindowPickerView::run_dwell_step(WindowDwellStep step) {
  using Run = WindowDwellStep::Run;
  if (step.save_settings) app_.write_settings();
  if (step.run == Run::None && !step.with_preset) return;
  state::AppState* app = &app_;
  if (step.run == Run::Manager) {
    // The manager is a window of its own: the pickers close so that it is not under them.
    shell::defer([app] {
      close_shot_pickers(*app);
      area_picker::fixed_size::open_fixed_size_manager(*app);
    });
    return;
  }
  const auto under = services_.window_under_cursor ? services_.window_under_cursor() : std::nullopt;
  const auto target = model_.target(under);
  if (!target) return;
  if (step.with_preset) step = preset_step(*step.with_preset, target->rect, step);
  if (step.remember) {
    app_.settings.screenshot.last_area = vexil_app::settings::CaptureArea{
        target->rect.x, target->rect.y, target->rect.width, target->rect.height};
    app_.write_settings();
  }
  if (step.run == Run::Capture) app_.shot_intent = step.intent;
  if (step.run == Run::Ocr || step.run == Run::Timed) app_.shot_intent = state::ShotIntent::Default;
  if (step.run == Run::Translate) app_.pending_translate_lang = step.lang;
  if (step.run == Run::FixedEditor) app_.fixed_editor_request = true;
  const vexil_capture::CaptureTarget window = target->target;
  const vexil_capture::CaptureTarget::Area frame = step.area.value_or(target->rect);
  shell::defer([app, step, window, frame] {
    close_shot_pickers(*app);
    const state::PendingRect pending{frame.x,      frame.y,    frame.width,
                                     frame.height, step.fixed, step.confirm};
    switch (step.run) {
      case Run::Capture:
        return flow::run_shot_capture_from(*app, window);
      case Run::Timed: {
        const flow::TimedTarget what = step.area ? vexil_capture::CaptureTarget{frame} : window;
        return flow::start_timed_shot_target(*app, step.delay_secs, what,
                                             state::ShotIntent::Default);
      }
      case Run::AreaPicker:
      case Run::FixedEditor:
        return flow::open_shot_area_picker_with(*app, step.mode, {pending});
      case Run::Ocr:
        return flow::run_shot_ocr(*app, window, nullptr);
      case Run::OcrClipboard:
        return flow::run_shot_ocr_to_clipboard(*app, window, nullptr);
      case Run::Qr:
        return flow::run_shot_qr(*app, window, nullptr);
      case Run::Translate:
        return flow::run_shot_translate(*app, window, nullptr);
      default:
        return;
    }
  });
}

void ShotWindowPickerView::paint_menu(QPainter& painter) {
  if (menu_items_.empty()) return;
  const bool dark = theme::is_dark(app_.settings.general.theme);
  area_picker::dwell_menu::paint_menu(painter, menu_items_, dark, QSizeF(size()));
}

}  // namespace vexil_ui::windows::screenshots::window_picker
