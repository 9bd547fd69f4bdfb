#include "vexil_ui/actions/handlers.h"

#include <limits>

#include "vexil_ui/actions/quit.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::actions {

namespace {

using state::RecordPhase;
using K = ActionKind;

bool idle_or_countdown(const state::AppState& app) {
  return app.phase == RecordPhase::Idle || app.phase == RecordPhase::Countdown;
}

void hide_record_bar(state::AppState& app) {
  if (app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) {
    flow::hide_idle_capture_bar(app);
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
      flow::begin_save(app);
      app.notify();
      break;
    case RecordPhase::Paused:
      flow::begin_save(app);
      app.notify();
      break;
    default:
      break;
  }
  flow::close_area_guide(app);
  flow::close_camera_pip(app);
  flow::close_speaker_notes(app);
}

namespace {

// The recording actions: the bars, a take's stop, pause, cancel and restart, and what to record.
bool perform_recording(state::AppState& app, const Action& action) {
  switch (action.kind) {
    case K::NewRecording:
      // A new recording is chosen from the capture bar in recording mode; during a take the
      // record bar comes back instead.
      if (app.phase == RecordPhase::Idle &&
          app.capture_bar_mode != state::CaptureBarMode::Recording) {
        flow::close_bar_dropdown(app);
        app.open_dropdown = state::DropdownKind::None;
        app.capture_bar_mode = state::CaptureBarMode::Recording;
      }
      flow::open_record_bar(app);
      return true;
    case K::ShowHome:
      flow::open_record_bar(app);
      return true;
    case K::StopRecording:
      stop_recording(app);
      return true;
    case K::PauseRecording:
      flow::toggle_pause(app);
      app.notify();
      return true;
    case K::CancelRecording:
      flow::cancel_recording(app);
      app.notify();
      flow::close_area_guide(app);
      flow::close_camera_pip(app);
      flow::close_speaker_notes(app);
      return true;
    case K::RestartRecording:
      flow::restart_recording(app);
      app.notify();
      return true;
    case K::HideRecordBar:
      hide_record_bar(app);
      return true;
    case K::RecordFullScreen:
      flow::open_record_bar(app);
      if (idle_or_countdown(app)) flow::open_display_picker(app);
      return true;
    case K::RecordWindow:
      flow::open_record_bar(app);
      if (idle_or_countdown(app)) flow::open_window_picker(app);
      return true;
    case K::RecordArea:
      flow::open_record_bar(app);
      if (idle_or_countdown(app)) flow::open_area_picker(app);
      return true;
    case K::RecordMobile:
      flow::start_record_mobile(app);
      return true;
    case K::RevealInFinder:
      flow::reveal_project_in_finder(app);
      return true;
    default:
      return false;
  }
}

// The screenshot actions: the window badges, the capture keys and the shot windows.
bool perform_screenshot(state::AppState& app, const Action& action) {
  using flow::ShotHotkey;
  switch (action.kind) {
    case K::ShotUiWindows:
      flow::ui_shot_show_pick_badges(app);
      return true;
    case K::ShotUiPick:
      flow::ui_shot_capture_picked_window(app, action.badge);
      return true;
    case K::ShotUiCancel:
      flow::ui_shot_cancel_pick(app);
      return true;
    case K::ScreenshotArea:
      flow::dispatch_shot_hotkey(app, ShotHotkey::Area);
      return true;
    case K::ScreenshotFullscreen:
      flow::dispatch_shot_hotkey(app, ShotHotkey::Fullscreen);
      return true;
    case K::ScreenshotWindow:
      flow::dispatch_shot_hotkey(app, ShotHotkey::Window);
      return true;
    case K::ScreenshotPreviousArea:
      flow::maybe_shot_takeover_prompt(app);
      flow::shot_previous_area(app);
      return true;
    case K::ScrollingCapture:
      flow::maybe_shot_takeover_prompt(app);
      flow::open_shot_area_picker_with(app, flow::ShotPickerMode::Scrolling);
      return true;
    case K::CaptureText:
      flow::maybe_shot_takeover_prompt(app);
      flow::open_shot_area_picker_with(app, flow::ShotPickerMode::Ocr);
      return true;
    case K::TranslateText:
      flow::maybe_shot_takeover_prompt(app);
      flow::start_shot_translate(app);
      return true;
    case K::RestoreShotOverlay:
      flow::restore_latest_shot(app);
      return true;
    case K::OpenShotHistory:
      flow::open_shot_history(app);
      return true;
    default:
      return false;
  }
}

// The program's own windows and quitting.
bool perform_program(state::AppState& app, const Action& action) {
  switch (action.kind) {
    case K::OpenSettings:
      flow::open_settings(app);
      return true;
    case K::OpenPermissions:
      flow::open_permissions(app, false);
      return true;
    case K::ShowAbout:
      flow::open_about(app);
      return true;
    case K::CheckUpdates:
      flow::open_updater(app, nullptr);
      return true;
    case K::QuitApp:
      actions::quit_app();
      return true;
    default:
      return false;
  }
}

}  // namespace

void perform(state::AppState& app, const Action& action) {
  // An action none of them knows has no effect, or no handler.
  if (!perform_recording(app, action) && !perform_screenshot(app, action))
    perform_program(app, action);
}

}  // namespace vexil_ui::actions
