#include "vexil_ui/windows/core/openers.h"

#include <QTimer>
#include <string>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/about/about.h"
#include "vexil_ui/windows/area_frame/opener.h"
#include "vexil_ui/windows/area_picker/opener.h"
#include "vexil_ui/windows/camera_pip/opener.h"
#include "vexil_ui/windows/capture_bar/opener.h"
#include "vexil_ui/windows/core/exclusion.h"
#include "vexil_ui/windows/permissions/opener.h"
#include "vexil_ui/windows/record_bar/opener.h"
#include "vexil_ui/windows/speaker_notes/opener.h"
#include "vexil_ui/windows/updater/updater.h"

namespace vexil_ui::windows {

void open_about(state::AppState& app) { about::open(app); }

void open_updater(state::AppState& app,
                  std::shared_ptr<const vexil_updater::UpdateOffer> offer) {
  updater::open(app, offer ? std::optional<vexil_updater::UpdateOffer>(*offer) : std::nullopt);
}

void open_permissions(state::AppState& app, bool at_launch) { permissions::open(app, at_launch); }

void open_record_bar(state::AppState& app) {
  app.bars_hidden = false;
  if (app.phase == state::RecordPhase::Idle) {
    capture_bar::open(app);
  } else {
    switch_to_record_bar(app);
  }
}

void switch_to_record_bar(state::AppState& app) {
  if (app.bars_hidden) return;
  capture_bar::close(app);
  // An open bar is fronted without taking the keyboard; a gone one is made again.
  if (record_bar::front(app)) return;
  spawn_record_bar(app);
}

void spawn_record_bar(state::AppState& app) {
  if (!record_bar::spawn(app)) return;
  // The companions follow the new bar: capture exclusion, the area guide, the speaker notes.
  sync_capture_exclusion();
  sync_area_guide(app);
  if (app.settings.recording.show_speaker_notes && app.phase < state::RecordPhase::Saving) {
    open_speaker_notes(app);
  } else {
    speaker_notes::close(app);
  }
}

void open_speaker_notes(state::AppState& app) {
  if (speaker_notes::open(app)) sync_capture_exclusion();
}

void open_area_picker(state::AppState& app) {
  // No guide stays on screen while the area is chosen.
  close_area_guide(app);
  area_picker::open(app);
}

void sync_area_guide(state::AppState& app) {
  // A new guide lies above the bar: the bar is fronted again unless the bars stay hidden.
  if (area_frame::sync_guide(app) && !app.bars_hidden) open_record_bar(app);
}

void close_area_guide(state::AppState& app) { area_frame::close_guide(app); }

void open_camera_pip(state::AppState& app) {
  if (camera_pip::open(app)) sync_capture_exclusion();
}

void close_camera_pip(state::AppState& app) {
  if (!app.camera_pip_window.isNull()) app.camera_pip_window->close();
  app.camera_pip_window.clear();
}

void reveal_editor_loading(state::AppState& app) {
  shell::dlog::log_line("reveal_editor_loading: light record (no editor)");
  // The state is the timer's context: a state released meanwhile cancels the close.
  QTimer::singleShot(16, &app, [&app] {
    close_camera_pip(app);
    if (QWidget* bar = app.record_bar_window.data()) bar->close();
    app.record_bar_window.clear();
  });
}

}  // namespace vexil_ui::windows
