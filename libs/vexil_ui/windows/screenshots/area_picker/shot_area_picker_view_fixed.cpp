// The panel's side of the fixed-size card: laid out while the picker holds an editor (the card
// part, fixed_size/shown_card.h, keeps its items and paints them), presses routed by item id to
// the editor, and the preset manager and naming windows opened over the pickers.
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_press.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/manager_window.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/name_window.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/visibility.h"
#include "vexil_ui/windows/shared/dialog_hold.h"

namespace vexil_ui::windows::screenshots::area_picker {

QRegion ShotAreaPickerView::relayout_fixed_card() {
  const fixed_size::FixedSizeEditor* editor =
      state_.fixed && !state_.closing ? &*state_.fixed : nullptr;
  return card_.relayout(editor, screenshot_settings().fixed_size_presets, float(width()),
                        float(height()));
}

void ShotAreaPickerView::load_preset_into_card(const vexil_app::settings::FixedSizePreset& preset) {
  if (!state_.fixed) return;
  fixed_size::load_preset_into_editor(*state_.fixed, preset, state_.fixed->x, state_.fixed->y);
  relayout();
}

void ShotAreaPickerView::preset_manager_closed() {
  if (!state_.preset_manager) return;
  state_.preset_manager = false;
  relayout();
  update();
}

void open_preset_manager_over_pickers(state::AppState& app) {
  // After the press or menu choice has been handled: the pickers step aside for the window and
  // come back, taking the mouse again, when it closes.
  QTimer::singleShot(0, &app, [app = QPointer<state::AppState>(&app)] {
    if (app.isNull()) return;
    fixed_size::FixedSizePresetManagerView* manager = nullptr;
    {
      picker_hold::PickersOwnWindows own;
      manager = fixed_size::open_fixed_size_manager(*app);
    }
    if (manager == nullptr) {
      for (const auto& window : app->shot_area_pickers)
        if (auto* view = dynamic_cast<ShotAreaPickerView*>(window.data()))
          view->preset_manager_closed();
      return;
    }
    hide_picker_windows(*app);
    QObject::connect(manager, &QObject::destroyed, app.data(), [app] {
      if (app.isNull()) return;
      show_picker_windows(*app);
      for (const auto& window : app->shot_area_pickers)
        if (auto* view = dynamic_cast<ShotAreaPickerView*>(window.data()))
          view->preset_manager_closed();
    });
  });
}

bool ShotAreaPickerView::press_fixed_card_at(PointF at, bool double_click) {
  card_.end_field_drag();
  if (!state_.fixed) return false;
  if (card_.items().empty()) relayout_fixed_card();
  const fixed_size::CardItem* item = card_.item_at(at);
  if (item == nullptr || !item->enabled) return true;  // the backdrop swallows the press
  const bool field = item->part == fixed_size::CardPart::Field;
  const float field_left = item->rect.x;
  Effects effects = fixed_size::press_fixed_card(state_, item->id, screenshot_settings(),
                                                 float(width()), float(height()), clock());
  if (field && state_.fixed && state_.fixed->active)
    card_.press_field(*state_.fixed, field_left, at, double_click);
  if (auto draft = std::exchange(effects.name_draft, std::nullopt); draft && !app_.isNull()) {
    // After this press has been handled: the pickers step aside for the window.
    QTimer::singleShot(0, app_.data(), [app = app_, draft = std::move(*draft)]() mutable {
      if (app.isNull()) return;
      fixed_size::open_fixed_size_save_name(
          *app, std::move(draft),
          [app] {
            if (app) hide_picker_windows(*app);
          },
          [app] {
            if (app) show_picker_windows(*app);
          },
          [app](const vexil_app::settings::FixedSizePreset& preset) {
            if (app.isNull()) return;
            for (const auto& window : app->shot_area_pickers)
              if (auto* view = dynamic_cast<ShotAreaPickerView*>(window.data()))
                view->load_preset_into_card(preset);
          });
    });
  }
  perform(std::move(effects));
  return true;
}

bool ShotAreaPickerView::drag_in_fixed_field(PointF at) {
  if (!card_.dragging_field(state_.fixed ? &*state_.fixed : nullptr)) return false;
  if (card_.drag_field(*state_.fixed, at)) {
    relayout();
    update();
  }
  return true;
}

void ShotAreaPickerView::paint_fixed_card(QPainter& painter) {
  if (card_.items().empty()) return;
  card_.paint(painter, state_.fixed ? &*state_.fixed : nullptr, dark_look());
}

}  // namespace vexil_ui::windows::screenshots::area_picker
