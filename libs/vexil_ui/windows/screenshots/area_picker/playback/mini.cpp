#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <vector>

#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/area_recording/activation.h"
#include "vexil_ui/windows/recordings/area_recording/mini_view.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/visibility.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/key_grabs.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::area_picker::playback {

namespace {

namespace srr = recordings::area_recording;

// The open area pickers, from a copy of the list (a step may close windows while it runs).
std::vector<QPointer<ShotAreaPickerView>> open_pickers(const state::AppState& app) {
  const state::WindowList handles = app.shot_area_pickers;
  std::vector<QPointer<ShotAreaPickerView>> views;
  for (const auto& handle : handles)
    if (auto* view = dynamic_cast<ShotAreaPickerView*>(handle.data())) views.emplace_back(view);
  return views;
}

srr::RegionRecordState* recording_of(ShotAreaPickerView& view) {
  srr::RegionRecorder* r = region_recorder(view);
  return r != nullptr ? r->state() : nullptr;
}

// The first exporting picker's percent.
std::optional<uint8_t> export_percent(const QPointer<state::AppState>& app) {
  if (app.isNull()) return std::nullopt;
  for (const auto& view : open_pickers(*app)) {
    if (view.isNull()) continue;
    if (const srr::RegionRecordState* s = recording_of(*view); s && s->exp.exporting)
      return s->exp.export_progress;
  }
  return std::nullopt;
}

// Whether some picker holds a clip that closing would lose: recorded, and in no saved file.
bool clip_unsaved(const QPointer<state::AppState>& app) {
  if (app.isNull()) return false;
  for (const auto& view : open_pickers(*app)) {
    if (view.isNull()) continue;
    const srr::RegionRecordState* s = recording_of(*view);
    if (s != nullptr && !s->rec.frames.empty() &&
        !srr::clip_in_saved_file(s->exp, s->options, s->rec))
      return true;
  }
  return false;
}

QRect mini_geometry() {
  std::vector<srr::DisplayRect> displays;
  std::optional<srr::DisplayRect> primary;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    displays.push_back({g.x(), g.y(), g.width(), g.height()});
  }
  if (QScreen* p = QGuiApplication::primaryScreen()) {
    const QRect g = p->geometry();
    primary = srr::DisplayRect{g.x(), g.y(), g.width(), g.height()};
  }
  const QPoint at = QCursor::pos();
  const srr::DisplayRect* display =
      srr::mini_display(displays, at.x(), at.y(), primary ? &*primary : nullptr);
  const srr::MiniBounds b = srr::mini_bounds(display);
  return QRect(b.x, b.y, b.width, b.height);
}

}  // namespace

void open_region_mini(ShotAreaPickerView& view) {
  srr::RegionRecordState* s = recording_of(view);
  if (s == nullptr || s->phase != srr::RegionPhase::Playback) return;
  s->exp.playing = false;
  s->exp.export_open = false;
  s->mini_open = true;
  s->open_menu = srr::RegionMenu::None;
  QPointer<state::AppState> app = view.app();
  if (app) hide_picker_windows(*app);
  close_region_minis();

  srr::RegionPlayMiniView::Hooks hooks;
  hooks.export_percent = [app] { return export_percent(app); };
  hooks.palette = [app]() -> const theme::ThemePalette& {
    return theme::palette_for(app ? app->settings.general.theme
                                  : vexil_app::settings::ThemeMode::Dark);
  };
  hooks.restore = [app] {
    if (app) restore_from_region_mini(*app);
  };
  hooks.cancel = [app] {
    if (app.isNull()) return;
    for (const auto& picker : open_pickers(*app)) {
      if (picker.isNull()) continue;
      if (srr::RegionRecorder* r = region_recorder(*picker)) srr::cancel_region_export(*r);
      picker->update();
    }
  };
  hooks.clip_unsaved = [app] { return clip_unsaved(app); };
  hooks.close_pickers = [app] {
    if (app) end_region_pickers(*app);
  };
  auto* mini = new srr::RegionPlayMiniView(std::move(hooks));
  mini->setGeometry(mini_geometry());
  mini->refresh();
  mini->show();
  x11::set_window_level(mini);
  if (srr::RegionRecorder* r = region_recorder(view)) r->redraw();
  view.update();
}

void end_region_pickers(state::AppState& app) {
  show_bar_hidden_with_panels();
  // The panels end their recording (its key watch, timers and frames) and leave with it.
  close_area_pickers(app);
  close_shot_pickers(app);
}

void close_region_minis() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* picker = qobject_cast<PickerWindow*>(w);
    if (picker != nullptr && picker->kind() == PickerWindow::Kind::RegionPlayMini) picker->close();
  }
}

void restore_from_region_mini(state::AppState& app) {
  // The panels come back with their monitors (see show_picker_windows): a restored picker keeps
  // answering Escape and its keys.
  show_picker_windows(app);
  for (const auto& view : open_pickers(app)) {
    if (view.isNull()) continue;
    if (srr::RegionRecordState* s = recording_of(*view)) s->mini_open = false;
    if (srr::RegionRecorder* r = region_recorder(*view)) r->redraw();
    view->update();
  }
}

void apply_region_activation(state::AppState& app, bool active) {
  std::vector<srr::PickerHoldView> survey;
  const auto pickers = open_pickers(app);
  for (const auto& view : pickers) {
    if (view.isNull()) continue;
    const srr::RegionRecordState* s = recording_of(*view);
    survey.push_back({view->inactive_hold, s != nullptr && s->mini_open});
  }
  const bool playback = app.region_playback;
  switch (srr::plan_activation(playback, active, survey)) {
    case srr::ActivationStep::Nothing:
      return;
    case srr::ActivationStep::PauseMonitors:
      pause_picker_monitors();
      return;
    case srr::ActivationStep::Hold:
      pause_picker_monitors();
      for (const auto& view : pickers) {
        if (view.isNull()) continue;
        view->inactive_hold = true;
        if (srr::RegionRecordState* s = recording_of(*view)) s->open_menu = srr::RegionMenu::None;
        if (srr::RegionRecorder* r = region_recorder(*view)) r->redraw();
        view->update();
      }
      return;
    case srr::ActivationStep::Release:
      for (const auto& view : pickers)
        if (!view.isNull()) view->inactive_hold = false;
      picker_monitors::key_chain().paused.store(false, std::memory_order_release);
      picker_monitors::resume_picker_keys();
      for (const auto& view : pickers)
        if (!view.isNull()) view->update();
      return;
    case srr::ActivationStep::RestoreFromMini:
      close_region_minis();
      restore_from_region_mini(app);
      return;
  }
}

void report_region_playback(state::AppState& app, bool playing) {
  if (app.region_playback == playing && app.picker_activation == playing) return;
  app.picker_activation = playing;
  app.region_playback = playing;
  (void)state::dock_requests().take_activation();
  // The Dock-icon flag follows: shown while a recording plays back.
  refresh_dock_icon(app);
  if (!playing) return;
  // Activation changes only mean something once the program is active itself.
  for (const auto& view : open_pickers(app))
    if (!view.isNull() && region_recorder(*view) != nullptr && view->isVisible())
      view->activateWindow();
}

void suspend_activation_for_save_panel(state::AppState& app) {
  app.picker_activation = false;
  (void)state::dock_requests().take_activation();
}

void resume_activation_after_save_panel(state::AppState& app) {
  app.picker_activation = app.region_playback;
  (void)state::dock_requests().take_activation();
}

}  // namespace vexil_ui::windows::screenshots::area_picker::playback
