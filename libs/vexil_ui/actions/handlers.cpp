#include "vexil_ui/actions/handlers.h"

#include <limits>

#include "vexil_ui/shell/quit.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/capture/flow.h"
#include "vexil_ui/windows/capture/hotkeys.h"
#include "vexil_ui/windows/core/openers.h"

namespace vexil_ui::actions {

namespace {

using state::RecordPhase;
using K = ActionKind;

bool idle_or_countdown(const state::AppState& app) {
  return app.phase == RecordPhase::Idle || app.phase == RecordPhase::Countdown;
}

void hide_record_bar(state::AppState& app) {
  if (app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) {
    windows::hide_idle_capture_bar(app);
    return;
  }
  if (QWidget* bar = app.record_bar_window.data()) bar->close();
  app.record_bar_window.clear();
  app.bars_hidden = true;
}

}  // namespace

void stop_recording(state::AppState& app, bool flag_while_starting,
                    std::chrono::steady_clock::time_point now) {
  switch (app.phase) {
    case RecordPhase::Starting:
      if (flag_while_starting) {
        app.stop_requested = true;
        app.notify();
      }
      break;
    case RecordPhase::Recording:
      if (app.resumed_at) {
        if (now > *app.resumed_at) {
          const auto ms = static_cast<uint64_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(now - *app.resumed_at).count());
          const uint64_t room = std::numeric_limits<uint64_t>::max() - app.active_ms;
          app.active_ms += ms < room ? ms : room;
        }
        app.resumed_at.reset();
      }
      windows::begin_save(app);
      app.notify();
      break;
    case RecordPhase::Paused:
      windows::begin_save(app);
      app.notify();
      break;
    default:
      break;
  }
  windows::close_area_guide(app);
  windows::close_camera_pip(app);
  windows::close_speaker_notes(app);
}

bool has_handler(ActionKind kind) {
  return static_cast<size_t>(kind) <= static_cast<size_t>(K::OpenShotHistory);
}

void perform(state::AppState& app, const Action& action) {
  using windows::ShotHotkey;
  switch (action.kind) {
    case K::NewRecording:
    case K::ShowHome:
      windows::open_record_bar(app);
      break;
    case K::StopRecording:
      stop_recording(app);
      break;
    case K::PauseRecording:
      windows::toggle_pause(app);
      app.notify();
      break;
    case K::CancelRecording:
      windows::cancel_recording(app);
      app.notify();
      windows::close_area_guide(app);
      windows::close_camera_pip(app);
      windows::close_speaker_notes(app);
      break;
    case K::RestartRecording:
      windows::restart_recording(app);
      app.notify();
      break;
    case K::HideRecordBar:
      hide_record_bar(app);
      break;
    case K::OpenSettings:
      windows::open_settings(app);
      break;
    case K::OpenPermissions:
      windows::open_permissions(app, false);
      break;
    case K::ShowAbout:
      windows::open_about(app);
      break;
    case K::CheckUpdates:
      windows::open_updater(app, nullptr);
      break;
    case K::QuitApp:
      shell::quit_app();
      break;
    case K::RecordFullScreen:
      windows::open_record_bar(app);
      if (idle_or_countdown(app)) windows::open_display_picker(app);
      break;
    case K::RecordWindow:
      windows::open_record_bar(app);
      if (idle_or_countdown(app)) windows::open_window_picker(app);
      break;
    case K::RecordArea:
      windows::open_record_bar(app);
      if (idle_or_countdown(app)) windows::open_area_picker(app);
      break;
    case K::RecordMobile:
      windows::start_record_mobile(app);
      break;
    case K::RevealInFinder:
      windows::reveal_project_in_finder(app);
      break;
    case K::ShotUiWindows:
      windows::ui_shot::show_pick_badges();
      break;
    case K::ShotUiPick:
      windows::ui_shot::capture_picked_window(action.badge);
      break;
    case K::ShotUiCancel:
      windows::ui_shot::cancel_pick();
      break;
    case K::ScreenshotArea:
      windows::dispatch_shot_hotkey(app, ShotHotkey::Area);
      break;
    case K::ScreenshotFullscreen:
      windows::dispatch_shot_hotkey(app, ShotHotkey::Fullscreen);
      break;
    case K::ScreenshotWindow:
      windows::dispatch_shot_hotkey(app, ShotHotkey::Window);
      break;
    case K::ScreenshotPreviousArea:
      windows::maybe_shot_takeover_prompt(app);
      windows::shot_previous_area(app);
      break;
    case K::ScrollingCapture:
      windows::maybe_shot_takeover_prompt(app);
      windows::open_shot_area_picker_with(app, windows::ShotPickerMode::Scrolling);
      break;
    case K::CaptureText:
      windows::maybe_shot_takeover_prompt(app);
      windows::open_shot_area_picker_with(app, windows::ShotPickerMode::Ocr);
      break;
    case K::TranslateText:
      windows::maybe_shot_takeover_prompt(app);
      windows::start_shot_translate(app);
      break;
    case K::RestoreShotOverlay:
      windows::restore_latest_shot(app);
      break;
    case K::OpenShotHistory:
      windows::open_shot_history(app);
      break;
    default:  // no effect, or no handler
      break;
  }
}

}  // namespace vexil_ui::actions
