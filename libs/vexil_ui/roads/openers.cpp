#include "vexil_ui/flow/openers.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <string>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/about/about.h"
#include "vexil_ui/windows/app/permissions/opener.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/updater/updater.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/recordings/camera_pip/opener.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/recordings/record_bar/opener.h"
#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::flow {

void open_settings(state::AppState& app) { windows::app::settings::open_settings(app); }
void open_settings_on_tab(state::AppState& app, const std::optional<std::string>& tab) {
  windows::app::settings::open_settings_tab(app, tab);
}
void reveal_last_bundle(state::AppState& app) {
  windows::app::settings::reveal_project_in_finder(app);
}

void open_about(state::AppState& app) { windows::app::about::open(app); }

void open_updater(state::AppState& app, std::shared_ptr<const vexil_updater::UpdateOffer> offer) {
  windows::app::updater::open(
      app, offer ? std::optional<vexil_updater::UpdateOffer>(*offer) : std::nullopt);
}

void open_permissions(state::AppState& app, bool at_launch) {
  windows::app::permissions::open(app, at_launch);
}

void open_record_bar(state::AppState& app) {
  app.bars_hidden = false;
  if (app.phase == state::RecordPhase::Idle) {
    windows::recordings::capture_bar::open(app);
  } else {
    flow::switch_to_record_bar(app);
  }
}

void switch_to_record_bar(state::AppState& app) {
  if (app.bars_hidden) return;
  windows::recordings::capture_bar::close(app);
  // An open bar is fronted without taking the keyboard; a gone one is made again.
  if (windows::recordings::record_bar::front(app)) return;
  flow::spawn_record_bar(app);
}

void spawn_record_bar(state::AppState& app) {
  if (!windows::recordings::record_bar::spawn(app)) return;
  // The companions follow the new bar: capture exclusion, the area guide, the speaker notes.
  windows::sync_capture_exclusion(app);
  flow::sync_area_guide(app);
  if (app.settings.recording.show_speaker_notes && app.phase < state::RecordPhase::Saving) {
    flow::open_speaker_notes(app);
  } else {
    windows::recordings::speaker_notes::close(app);
  }
}

void open_speaker_notes(state::AppState& app) {
  if (windows::recordings::speaker_notes::open(app)) windows::sync_capture_exclusion(app);
}

void open_area_picker(state::AppState& app) {
  // No guide stays on screen while the area is chosen.
  flow::close_area_guide(app);
  windows::recordings::area_picker::open(app);
}

void open_source_picker(state::AppState& app, vexil_app::settings::RecordSource source) {
  using vexil_app::settings::RecordSource;
  if (source == RecordSource::Window)
    open_window_picker(app);
  else if (source == RecordSource::Area)
    open_area_picker(app);
  else
    open_display_picker(app);
}

void sync_area_guide(state::AppState& app) {
  // A new guide lies above the bar: the bar is fronted again unless the bars stay hidden.
  if (windows::recordings::area_frame::sync_guide(app) && !app.bars_hidden)
    flow::open_record_bar(app);
}

void close_area_guide(state::AppState& app) { windows::recordings::area_frame::close_guide(app); }

void open_camera_pip(state::AppState& app) {
  if (windows::recordings::camera_pip::open(app)) windows::sync_capture_exclusion(app);
}

void close_camera_pip(state::AppState& app) {
  if (!app.camera_pip_window.isNull()) app.camera_pip_window->close();
  app.camera_pip_window.clear();
}

void reveal_editor_loading(state::AppState& app) {
  shell::dlog::log_line("reveal_editor_loading: light record (no editor)");
  // The state is the timer's context: a state released meanwhile cancels the close.
  QTimer::singleShot(16, &app, [&app] {
    flow::close_camera_pip(app);
    if (QWidget* bar = app.record_bar_window.data()) bar->close();
    app.record_bar_window.clear();
  });
}

void wire_recording_windows() {
  auto& w = state::recording_windows();
  w.close_speaker_notes = [](state::AppState& app) { close_speaker_notes(app); };
  w.close_source_pickers = [](state::AppState& app) { close_source_pickers(app); };
  w.close_bar_dropdown = [](state::AppState& app) { close_bar_dropdown(app); };
  w.switch_to_capture_control_bar = [](state::AppState& app) {
    switch_to_capture_control_bar(app);
  };
  // A saved take is announced with its name and a way to its folder; the folder opens only when
  // the user asks.
  w.reveal_bundle = [](state::AppState& app) {
    if (!app.settings.last_bundle) return;
    windows::recordings::record_bar::open_saved_toast(*app.settings.last_bundle,
                                                      theme::is_dark(app.settings.general.theme));
  };
  w.open_record_bar = [](state::AppState& app) { open_record_bar(app); };
  // The pickers' watch takes Escape from every program until the countdown is over.
  w.watch_countdown_keys = [](state::AppState& app) {
    namespace monitors = windows::picker_monitors;
    monitors::install_picker_monitors(monitors::KeyGrab::EscapeAlone);
    windows::picker_watch::start_picker_watch_once(app);
  };
  w.bars_can_hide = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  w.hide_record_bar = [](state::AppState& app) {
    if (QWidget* bar = app.record_bar_window.data()) bar->close();
    app.record_bar_window.clear();
    windows::recordings::speaker_notes::close(app);
  };
  w.sync_area_guide = [](state::AppState& app) { sync_area_guide(app); };
  w.close_area_guide = [](state::AppState& app) { close_area_guide(app); };
  w.close_camera_pip = [](state::AppState& app) { close_camera_pip(app); };
  w.reveal_editor_loading = [](state::AppState& app) { reveal_editor_loading(app); };
  w.sync_capture_exclusion = [](state::AppState& app) { windows::sync_capture_exclusion(app); };
  w.tell = [](state::AppState&, const std::string& text) {
    windows::open_shot_toast(QString::fromStdString(text));
  };
}

}  // namespace vexil_ui::flow
