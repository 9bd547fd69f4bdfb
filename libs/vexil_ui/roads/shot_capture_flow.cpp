#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <map>
#include <sstream>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/shot_delivery/gif.h"
#include "vexil_app/shot_delivery/load.h"
#include "vexil_app/shot_delivery/timed_shot.h"
#include "vexil_capture/content.h"
#include "vexil_core/timeline.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/append.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/window_snapshot/snapshot.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/recordings/display_picker/opener.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"
#include "vexil_ui/windows/recordings/window_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/card/opener.h"
#include "vexil_ui/windows/screenshots/countdown/countdown.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/ocr/recognize.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/scrolling/scroller.h"
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::roads {

namespace {

namespace delivery = vexil_app::shot_delivery;
using vexil_capture::CaptureTarget;
using AppPtr = QPointer<state::AppState>;
using windows::shot_runtime;
using windows::shot_services;

// Whether `area` lies whole on the screens as they are now (none known: nothing to check), and
// within the root window: a framebuffer made smaller leaves Qt's screens as they were.
bool fits_the_screens(const vexil_app::settings::CaptureArea& area) {
  const QRect wanted(area.x, area.y, int(area.width), int(area.height));
  if (const auto root = x11::root_window_rect(); root && !root->toRect().contains(wanted))
    return false;
  QRegion rest(wanted);
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens) rest -= screen->geometry();
  return screens.isEmpty() || rest.isEmpty();
}

// The part of `area` on the screens and within the root window, as the picker's selection to
// start with; none when less than 2 × 2 pixels of it are left.
std::optional<state::PendingRect> part_on_the_screens(
    const vexil_app::settings::CaptureArea& area) {
  QRect part(area.x, area.y, int(area.width), int(area.height));
  if (const auto root = x11::root_window_rect()) part &= root->toRect();
  QRect screens;
  for (QScreen* screen : QGuiApplication::screens()) screens |= screen->geometry();
  if (!screens.isEmpty()) part &= screens;
  if (part.width() < 2 || part.height() < 2) return std::nullopt;
  return state::PendingRect{part.x(), part.y(), uint32_t(part.width()), uint32_t(part.height())};
}

bool screen_gate() {
  if (shot_services().screen_available()) return true;
  windows::report_shot_failure("shot capture", "screen capture is not available");
  return false;
}

// An editor asked for (a link, a file, the card, a pin, History) while a screenshot picker is
// up: the picker's panels lie above every window and the editor would open unseen under them.
// The picker is given up as Escape gives it up; a recording under way is left alone.
void leave_pickers_for_editor(state::AppState& app) {
  if (app.phase != state::RecordPhase::Idle || !windows::picker_hold::picker_open()) return;
  shell::dlog::log_line("picker: closed for an editor");
  windows::picker_watch::cancel_capture_now(app);
}

}  // namespace

void ShotCaptureFlow::open_shot_area_picker_with(state::AppState& app, state::ShotPickerMode mode,
                                                 const flow::AreaPickerOptions& options) {
  if (shot_services().open_area_picker) {
    shot_services().open_area_picker(app, mode, options);
    return;
  }
  windows::report_shot_failure("open_shot_area_picker_with", "the area picker is not available");
}

void ShotCaptureFlow::run_shot_capture_from(state::AppState& app, const CaptureTarget& target,
                                            flow::PickerStill still) {
  const auto* area = std::get_if<CaptureTarget::Area>(&target.value);
  if (!still && area && !fits_the_screens({area->x, area->y, area->width, area->height})) {
    // Captured, it would come back clipped or fail without a reason the user can act on.
    shell::dlog::log_line("shot capture: area off the screens");
    app.shot_intent = state::ShotIntent::Default;
    windows::open_shot_toast(i18n::manager::t("shot-area-off-screen"));
    return;
  }
  run_shot_capture(app, target, std::move(still));
}

void ShotCaptureFlow::capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) {
  capture_fullscreen(app, display);
}

void ShotCaptureFlow::shot_previous_area(state::AppState& app) {
  if (const auto& area = app.settings.screenshot.last_area; area && !fits_the_screens(*area)) {
    // Since the screens shrank the area reaches past them: a clipped picture would pass for it,
    // and a refusal alone would come back at every press. The picker opens with the part still
    // on the screens selected, to be taken as it is or changed.
    shell::dlog::log_line("shot previous area: off the screens, picker opened");
    windows::open_shot_toast(i18n::manager::t("shot-previous-area-off-screen"));
    open_shot_area_picker_with(app, state::ShotPickerMode::Area, {part_on_the_screens(*area)});
    return;
  }
  flow::CaptureFlow::shot_previous_area(app);
}

void ShotCaptureFlow::open_shot_window_picker(state::AppState& app) {
  if (!screen_gate()) return;
  // The window pickers would close an area picker holding a clip: the clip is shown instead.
  if (windows::screenshots::area_picker::keep_area_clip(app)) return;
  windows::hide_home_for_shot(app);
  // The desktop is tidied as the settings ask while the user picks; the capture, or the cancel,
  // puts it back.
  if (auto stage = shot_services().stage_desktop)
    shell::in_background(
        [stage, options = vexil_app::screenshot::shot_stage_options(app.settings)] {
          stage(options);
          return std::function<void()>();
        });
  // An area picker still open goes first, as a cancel closes it: the window picker's panels
  // replace the shot pickers' lists, and an area picker left out of them would stay on the screen
  // with nothing watching its keys.
  windows::screenshots::area_picker::close_area_pickers(app);
  windows::screenshots::window_picker::open_window_picker_panels(app);
  if (!app.shot_window_pickers.empty()) windows::picker_watch::prepare_shot_pickers(app);
}

void ShotCaptureFlow::start_timed_shot_target(state::AppState& app, uint32_t delay_secs,
                                              const flow::TimedTarget& target,
                                              state::ShotIntent intent) {
  start_timed_shot(app, delay_secs, target, intent);
}

FinishedShot finished_from(flow::ShotImage image) {
  FinishedShot shot;
  shot.path = std::move(image.path);
  shot.path_from_capture = image.saved_by_capture && shot.path.has_value();
  shot.width = image.width;
  shot.height = image.height;
  shot.pixels = windows::share_pixels(std::move(image.bgra), std::move(image.hold));
  if (image.mode) shot.mode = *image.mode;
  shot.baked = image.baked;
  shot.shortfall = image.shortfall;
  shot.unbaked = std::move(image.unbaked);
  shot.drawn = image.drawn;
  if (image.rect)
    shot.rect = {double(image.rect->x), double(image.rect->y), double(image.rect->width),
                 double(image.rect->height)};
  else
    shot.rect = {0, 0, double(image.width), double(image.height)};
  return shot;
}

void ShotCaptureFlow::present_shot(state::AppState& app, flow::ShotImage image) {
  FinishedShot shot = finished_from(std::move(image));
  const delivery::Pixels pixels = shot.pixels;
  const bool from_file = shot.path.has_value();
  deliver_shot_result(app, std::move(shot));
  // A picture brought in from a file is remembered by its path: its pixels stay with the jobs
  // and windows that use them, not with the agent once they are done.
  auto& latest = shot_runtime().latest_shot;
  if (from_file && latest && latest->pixels == pixels) latest->pixels.reset();
}

void ShotCaptureFlow::open_shot_scroller_ex(state::AppState& app,
                                            const vexil_capture::CaptureTarget::Area& rect,
                                            bool start, bool autoscroll) {
  windows::screenshots::scrolling::open_shot_scroller_ex(app, rect, start, autoscroll);
}

void ShotCaptureFlow::open_shot_takeover_prompt(state::AppState& app) {
  windows::screenshots::takeover::open_shot_takeover_prompt_after_capture(app);
}

void ShotCaptureFlow::switch_to_capture_control_bar(state::AppState& app) {
  if (app.phase != state::RecordPhase::Idle) return;
  windows::recordings::capture_bar::open(app);
}

void ShotCaptureFlow::close_source_pickers(state::AppState& app) {
  // The monitors go with the recording pickers; shot pickers keep theirs.
  if (windows::recordings::area_picker::close_recording_pickers(app))
    windows::picker_monitors::remove_event_monitors();
}

void ShotCaptureFlow::close_speaker_notes(state::AppState& app) {
  windows::recordings::speaker_notes::close(app);
}

void ShotCaptureFlow::open_display_picker(state::AppState& app) {
  windows::recordings::display_picker::open(app);
}

void ShotCaptureFlow::open_window_picker(state::AppState& app) {
  windows::recordings::window_picker::open(app);
}

void ShotCaptureFlow::start_record_window(state::AppState& app) {
  flow::open_record_bar(app);
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown)
    flow::open_window_picker(app);
}

void ShotCaptureFlow::start_record_mobile(state::AppState& app) {
  const auto camera = app.permissions.camera;
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown) {
    app.settings.last_source = vexil_app::settings::RecordSource::IosDevice;
    app.write_settings();
  }
  flow::open_record_bar(app);
  // Capturing a device goes through the camera.
  if (camera != vexil_capture::permissions::PermissionState::Granted)
    flow::open_permissions(app, false);
}

void ShotCaptureFlow::start_record_area(state::AppState& app) {
  flow::open_record_bar(app);
  // Once the recording runs only the bar is shown.
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown)
    flow::open_area_picker(app);
}

void ShotCaptureFlow::region_playback_app_active(state::AppState& app, bool active) {
  windows::screenshots::area_picker::playback::apply_region_activation(app, active);
}

void ShotCaptureFlow::hide_idle_capture_bar(state::AppState& app) {
  if (app.phase == state::RecordPhase::Idle) windows::recordings::capture_bar::close(app);
}

void ShotCaptureFlow::close_bar_dropdown(state::AppState& app) {
  windows::recordings::capture_bar::close_dropdown(app);
  app.open_dropdown = state::DropdownKind::None;
}

void ShotCaptureFlow::open_shot_history(state::AppState& app) {
  windows::screenshots::history::open_shot_history(app);
}

void ShotCaptureFlow::restore_latest_shot(state::AppState& app) {
  // Editor work a quit, an update, a crash or a close left behind comes back before any shot.
  if (windows::screenshots::editor::kept_work::restore_kept_work(app)) return;
  const auto& s = app.settings.screenshot;
  shell::in_background([app = AppPtr(&app), folder = s.screenshot_dir(),
                        days = s.history_retention_days]() -> std::function<void()> {
    std::optional<FinishedShot> shot = delivery::load_latest_shot(folder, days);
    if (!shot) return {};
    return [app, shot = std::move(*shot)]() mutable {
      if (!app.isNull()) deliver_shot_result(*app, std::move(shot));
    };
  });
}

void ShotCaptureFlow::open_shot_pin_with(state::AppState& app, flow::ShotImage image) {
  windows::screenshots::pin::open_shot_pin(app, finished_from(std::move(image)));
}

void ShotCaptureFlow::open_shot_annotate_for_image(
    state::AppState& app, flow::ShotImage image, std::shared_ptr<const flow::ShotPackage> package) {
  leave_pickers_for_editor(app);
  const bool has_rect = image.rect.has_value();
  FinishedShot shot = finished_from(std::move(image));
  // Without a rectangle the editor takes the picture as it is.
  if (!has_rect) shot.rect = {};
  // Annotations a picker left behind go to whichever editor opens first.
  auto annotations = std::move(shot_runtime().pending_picker_annotations);
  shot_runtime().pending_picker_annotations.reset();
  shot_runtime().latest_shot = shot;
  // As in present_shot: a picture from a file is remembered by its path, its pixels stay with
  // the editor and go when it closes.
  if (shot.path) shot_runtime().latest_shot->pixels.reset();
  flow::close_bar_dropdown(app);
  windows::screenshots::editor::open_for_image(app, std::move(shot), std::move(package),
                                               std::move(annotations));
}

void ShotCaptureFlow::open_shot_annotate_package(state::AppState& app,
                                                 std::shared_ptr<const flow::ShotPackage> package) {
  if (!package) return;
  leave_pickers_for_editor(app);
  auto annotations = std::move(shot_runtime().pending_picker_annotations);
  shot_runtime().pending_picker_annotations.reset();
  flow::close_bar_dropdown(app);
  windows::screenshots::editor::open_package(app, std::move(package), std::move(annotations));
}

void ShotCaptureFlow::run_append_capture_from(state::AppState& app, const CaptureTarget& target,
                                              flow::PickerStill still) {
  roads::run_append_capture_from(app, target, std::move(still));
}

void ShotCaptureFlow::cancel_annotate_append(state::AppState& app) {
  roads::cancel_annotate_append(app);
}

void ShotCaptureFlow::run_shot_ocr_to_clipboard(state::AppState& app, const CaptureTarget& target,
                                                flow::PickerStill still) {
  if (screen_gate())
    windows::screenshots::ocr::run_shot_ocr_to_clipboard(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_ocr(state::AppState& app, const CaptureTarget& target,
                                   flow::PickerStill still) {
  if (screen_gate()) windows::screenshots::ocr::run_shot_ocr(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_qr(state::AppState& app, const CaptureTarget& target,
                                  flow::PickerStill still) {
  if (screen_gate()) windows::screenshots::ocr::run_shot_qr(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_translate(state::AppState& app, const CaptureTarget& target,
                                         flow::PickerStill still) {
  if (screen_gate()) windows::screenshots::ocr::run_shot_translate(app, target, std::move(still));
}
void ShotCaptureFlow::start_shot_translate(state::AppState& app) {
  windows::screenshots::ocr::start_shot_translate(app);
}
void ShotCaptureFlow::ui_shot_show_pick_badges(state::AppState& app) {
  windows::app::window_snapshot::show_badges(app);
}
void ShotCaptureFlow::ui_shot_capture_picked_window(state::AppState& app, uint8_t badge) {
  windows::app::window_snapshot::save_picked_window(app, badge);
}
void ShotCaptureFlow::ui_shot_cancel_pick(state::AppState& app) {
  windows::app::window_snapshot::end_pick(app);
}

}  // namespace vexil_ui::roads