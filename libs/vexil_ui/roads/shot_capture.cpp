#include "vexil_ui/roads/shot_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QRect>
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
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_capture/content.h"
#include "vexil_core/timeline.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/capture_line.h"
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
#include "vexil_ui/windows/screenshots/area_picker/playback/mini.h"
#include "vexil_ui/windows/screenshots/card/opener.h"
#include "vexil_ui/windows/screenshots/countdown/countdown.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/ocr/recognize.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/scrolling/scroller.h"
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::roads {

namespace {

namespace delivery = vexil_app::shot_delivery;
namespace screenshot = vexil_app::screenshot;
using vexil_app::settings::Settings;
using vexil_capture::CaptureTarget;
using AppPtr = QPointer<state::AppState>;
using CaptureResult = vexil_core::Result<screenshot::CapturedShot, screenshot::ScreenshotError>;
using windows::shot_runtime;
using windows::shot_services;

// The capture the user asked for last starts before deliveries already queued on its lane.
constexpr int kCapturePriority = 1;
constexpr std::chrono::milliseconds kCountdownStep{1000};

void fail(const char* step, const std::string& text) { windows::report_shot_failure(step, text); }

// The toast of a failed capture, in the user's words: a window that closed says so.
QString failure_toast(const screenshot::ScreenshotError& error,
                      const std::filesystem::path& folder) {
  const auto* capture = error.capture_error();
  if (capture && capture->kind() == vexil_capture::CaptureError::Kind::TargetUnavailable)
    return i18n::manager::t("shot-failed-target-gone");
  // A file that could not be written says why and where, whichever step of the save it was.
  if (error.kind() == screenshot::ScreenshotError::Kind::Io)
    return windows::save_failure_text(error.io_error(), folder);
  return i18n::manager::t("shot-failed");
}

const char* mode_name(screenshot::ShotCaptureMode mode) {
  switch (mode) {
    case screenshot::ShotCaptureMode::Display:
      return "Display";
    case screenshot::ShotCaptureMode::Window:
      return "Window";
    case screenshot::ShotCaptureMode::Area:
      return "Area";
    case screenshot::ShotCaptureMode::Scrolling:
      break;
  }
  return "Scrolling";
}

std::string describe(const std::optional<screenshot::CaptureRect>& rect) {
  if (!rect) return "None";
  std::ostringstream out;
  out << "Some(" << rect->x << ", " << rect->y << ", " << rect->width << ", " << rect->height
      << ")";
  return out.str();
}

FinishedShot to_finished(screenshot::CapturedShot captured, screenshot::ShotCaptureMode mode,
                         uint64_t session) {
  FinishedShot shot;
  shot.cursor = captured.cursor;
  shot.width = captured.still.width;
  shot.height = captured.still.height;
  shot.rect = {captured.still.rect.x, captured.still.rect.y, captured.still.rect.width,
               captured.still.rect.height};
  shot.pixels = windows::share_pixels(std::move(captured.still.pixels));
  shot.path = std::move(captured.saved_path);
  shot.path_from_capture = shot.path.has_value();
  shot.mode = mode;
  shot.picker_session = session;
  return shot;
}

// With the user's 1x setting a shot saved by the capture is rewritten at 1x; the shot itself
// keeps its pixels.
void rewrite_saved_at_1x(const screenshot::CapturedShot& shot) {
  if (!shot.saved_path) return;
  const double factor = delivery::scale_factor(shot.still.width, shot.still.rect.width);
  if (!delivery::wants_1x(factor)) return;
  auto scaled =
      screenshot::downscale_to_1x(shot.still.pixels, shot.still.width, shot.still.height, factor);
  auto written =
      screenshot::save_image(*shot.saved_path, scaled.pixels, scaled.width, scaled.height,
                             vexil_app::settings::ShotExportFormat::Png, 90);
  if (!written) shell::dlog::warn("shot 1x rewrite: err=" + written.error().message());
}

// Guards that keep the program's own windows off the screen while a fresh capture runs, by run.
std::map<uint64_t, windows::StillExclusion>& held_exclusions() {
  static std::map<uint64_t, windows::StillExclusion> held;
  return held;
}

void start_capture_job(state::AppState& app, CaptureTarget target, flow::PickerStill still,
                       Settings settings, bool user_retina, state::ShotIntent intent,
                       CaptureLine::Turn turn) {
  const auto mode = screenshot::mode_of(target);
  const bool from_still = still && std::holds_alternative<CaptureTarget::Area>(target.value);
  const uint64_t session = from_still ? shot_runtime().picker_session : 0;
  // An area capture takes only what lies over its area off the screen (a pin beside it stays).
  std::optional<QRect> taken;
  if (const auto* area = std::get_if<CaptureTarget::Area>(&target.value))
    taken = QRect(area->x, area->y, int(area->width), int(area->height));
  // The capture's pixels count in the picture budget until they go (with the card or the editor
  // that shows them), without waiting: the user's shot never waits for pictures held elsewhere,
  // while pictures brought in wait for it. Captures are paced by their line, not by admissions.
  auto lease = std::make_shared<vexil_app::shot_image_overlay::DecodeBudget::Lease>(
      vexil_app::shot_image_overlay::picture_budget().hold());
  static uint64_t next_run = 0;
  const uint64_t run = ++next_run;
  // The windows hidden for the picker stay hidden until the job below ends.
  windows::hold_home_hidden();
  // Picker annotations are drawn in the shot's own pixels: such a shot keeps its plain look.
  const auto& pending = shot_runtime().pending_picker_annotations;
  const bool annotated = session != 0 && pending && pending->session == session;
  auto work = [app = AppPtr(&app), target = std::move(target), still = std::move(still),
               settings = std::move(settings), user_retina, mode, from_still, session, run,
               annotated, lease, intent,
               turn = std::move(turn)]() mutable -> std::function<void()> {
    CaptureResult result = [&]() -> CaptureResult {
      if (from_still) {
        const auto& area = std::get<CaptureTarget::Area>(target.value);
        vexil_capture::StillImage image;
        image.pixels = still->bgra;
        image.width = still->width;
        image.height = still->height;
        image.rect = {double(area.x), double(area.y), double(area.width), double(area.height)};
        return screenshot::finish_capture(std::move(image), mode, settings);
      }
      return shot_services().capture(target, settings);
    }();
    if (result && user_retina) rewrite_saved_at_1x(*result);
    // The default look (background, 3D, corners, ...) is applied here, off the main thread.
    std::optional<FinishedShot> finished;
    if (result) {
      finished = to_finished(std::move(*result), mode, session);
      if (!annotated)
        finished =
            delivery::save_final_shot(std::move(*finished), shot_services().look(), &settings);
      if (const delivery::Pixels pixels = finished->pixels) {
        lease->count(pixels->size());
        // The lease goes with the last holder of the pixels.
        auto owner = std::make_shared<std::pair<delivery::Pixels, std::shared_ptr<const void>>>(
            pixels, lease);
        finished->pixels = delivery::Pixels(owner, owner->first.get());
      }
    }
    vexil_core::timeline::mark("capture done");
    // The capture's turn in its line ends once its shot is delivered.
    return [app, result = std::move(result), finished = std::move(finished), run, intent,
            folder = settings.screenshot.screenshot_dir(), turn = std::move(turn)]() mutable {
      held_exclusions().erase(run);
      windows::release_home_hidden();
      vexil_core::timeline::mark("windows shown");
      if (app.isNull()) return;
      if (!result) {
        const std::string text = result.error().message();
        shot_runtime().last_error = text;
        windows::report_shot_failure("shot capture", text, failure_toast(result.error(), folder));
        return;
      }
      shot_runtime().last_error.reset();
      deliver_shot_result(*app, std::move(*finished), intent);
    };
  };
  // A capture that throws (memory ran out) fails like any other.
  auto failed = [app = AppPtr(&app), run](const std::string& text) {
    held_exclusions().erase(run);
    windows::release_home_hidden();
    if (app.isNull()) return;
    shot_runtime().last_error = text;
    fail("shot capture", text);
  };
  if (from_still) {
    shell::in_lane(shell::Lane::Capture, std::move(work), std::move(failed), kCapturePriority);
    return;
  }
  // A fresh capture keeps our own windows off the screen; its grab waits, by the server's events,
  // until they (and a picker closed a moment ago) are gone and what lay under them is drawn again.
  vexil_core::timeline::mark("capture job started");
  shot_services().after(std::chrono::milliseconds(0), &app,
                        [run, taken, work = std::move(work), failed = std::move(failed)]() mutable {
                          held_exclusions().emplace(run, windows::hide_excluded_over(taken, {}));
                          vexil_core::timeline::mark("own windows hidden");
                          shell::in_lane(shell::Lane::Capture, std::move(work), std::move(failed),
                                         kCapturePriority);
                        });
}

// The picker's layers of `shot`, left in place for the editor that takes them over: the copy on
// the clipboard shows them as the picker did.
std::optional<delivery::PickerAnnotations> picker_layers_of(const FinishedShot& shot) {
  const auto& pending = shot_runtime().pending_picker_annotations;
  if (!pending || shot.picker_session == 0 || pending->session != shot.picker_session)
    return std::nullopt;
  return *pending;
}

bool screen_gate() {
  if (shot_services().screen_available()) return true;
  fail("shot capture", "screen capture is not available");
  return false;
}

void timed_step(AppPtr app, std::shared_ptr<delivery::TimedShot> timed, flow::TimedTarget target,
                state::ShotIntent intent) {
  if (app.isNull()) return;
  switch (timed->tick(shot_runtime().timed_shot_seq)) {
    case delivery::TimedShot::Step::Stale:
      return;
    case delivery::TimedShot::Step::Show:
      if (auto* view = windows::find_window<windows::screenshots::countdown::ShotCountdownView>(
              app->shot_countdown))
        view->set_seconds(timed->remaining());
      shot_services().after(kCountdownStep, app.data(), [app, timed, target, intent] {
        timed_step(app, timed, target, intent);
      });
      return;
    case delivery::TimedShot::Step::Fire:
      windows::close_shot_countdown(*app);
      windows::recordings::area_frame::close_shot_area_frame(*app);
      app->shot_intent = intent;
      if (target)
        flow::run_shot_capture_from(*app, *target);
      else
        flow::capture_fullscreen_on(*app, std::nullopt);
      return;
  }
}

}  // namespace

void run_shot_capture(state::AppState& app, const CaptureTarget& target, flow::PickerStill still) {
  const bool area = std::holds_alternative<CaptureTarget::Area>(target.value);
  if (app.shot_intent == state::ShotIntent::Annotate && still && area) {
    // The editor takes the still as it is.
    app.shot_intent = state::ShotIntent::Default;
    const auto& rect = std::get<CaptureTarget::Area>(target.value);
    FinishedShot shot;
    shot.pixels = windows::share_pixels(still->bgra);
    shot.width = still->width;
    shot.height = still->height;
    shot.rect = {double(rect.x), double(rect.y), double(rect.width), double(rect.height)};
    shot.picker_session = shot_runtime().picker_session;
    shot_runtime().latest_shot = shot;
    if (app.settings.screenshot.auto_save_to_file) windows::save_shot(app, shot, {});
    if (app.settings.screenshot.auto_copy_to_clipboard)
      windows::copy_shot_to_clipboard(app, shot, false, picker_layers_of(shot));
    open_annotate_for_shot(app, std::move(shot));
    return;
  }
  if (!screen_gate()) return;
  Settings settings = app.settings;
  const bool user_retina = settings.screenshot.retina_1x;
  settings.screenshot.retina_1x = false;
  std::optional<screenshot::CaptureRect> rect;
  if (const auto* a = std::get_if<CaptureTarget::Area>(&target.value))
    rect = screenshot::CaptureRect{double(a->x), double(a->y), double(a->width), double(a->height)};
  shell::dlog::log_line(std::string("window mode of shot is mode=") +
                        mode_name(screenshot::mode_of(target)) + ", rect=" + describe(rect));
  // The intent goes with its capture, which may wait in line behind others asked differently.
  const state::ShotIntent intent = app.shot_intent;
  app.shot_intent = state::ShotIntent::Default;
  // A capture framed in a picker a moment ago goes before captures waiting in line.
  const bool framed = static_cast<bool>(still);
  auto start = [app = AppPtr(&app), target, still = std::move(still),
                settings = std::move(settings), user_retina,
                intent](CaptureLine::Turn turn) mutable {
    if (app.isNull()) return;
    app->sharing.include_own_windows.store(settings.screenshot.include_vexil,
                                           std::memory_order_release);
    windows::apply_window_sharing();
    start_capture_job(*app, std::move(target), std::move(still), std::move(settings), user_retina,
                      intent, std::move(turn));
  };
  if (!capture_line().push(std::move(start), framed)) {
    shell::dlog::log_line("shot capture: refused: busy: " +
                          std::to_string(capture_line().waiting()) + " captures are waiting");
    windows::open_shot_toast(i18n::manager::t("shot-capture-busy"));
  }
}

uint32_t display_under(std::optional<vexil_capture::Point> pointer,
                       const std::vector<vexil_capture::ContentDisplay>& displays) {
  const auto id = [&](size_t i) { return displays[i].id.value_or(uint32_t(i)); };
  if (displays.empty()) return 0;
  if (!pointer) return id(0);
  const auto x = static_cast<float>(pointer->x);
  const auto y = static_cast<float>(pointer->y);
  for (size_t i = 0; i < displays.size(); ++i) {
    const auto& d = displays[i].bounds;
    const auto left = static_cast<float>(d.x), top = static_cast<float>(d.y);
    if (left <= x && x <= left + static_cast<float>(d.width) && top <= y &&
        y <= top + static_cast<float>(d.height))
      return id(i);
  }
  return id(0);
}

void capture_fullscreen(state::AppState& app, std::optional<uint32_t> display) {
  if (!screen_gate()) return;
  uint32_t id = 0;
  if (display && *display >= 1)
    id = *display - 1;
  else
    id = display_under(shot_services().pointer(), shot_services().displays());
  flow::run_shot_capture_from(app, CaptureTarget::Display{id});
}

void deliver_shot_result(state::AppState& app, FinishedShot shot) {
  const state::ShotIntent intent = app.shot_intent;
  app.shot_intent = state::ShotIntent::Default;
  deliver_shot_result(app, std::move(shot), intent);
}

void deliver_shot_result(state::AppState& app, FinishedShot shot, state::ShotIntent intent) {
  const auto& s = app.settings.screenshot;
  const delivery::DeliveryPlan plan =
      delivery::delivery_plan(intent, s.auto_copy_to_clipboard, s.overlay_enabled);
  shot_runtime().latest_shot = shot;
  windows::screenshots::history::reload_shot_history(app);
  auto annotations = plan.burn ? windows::take_picker_annotations(shot) : std::nullopt;
  if (plan.save) {
    windows::save_shot(
        app, std::move(shot),
        [](std::optional<std::filesystem::path> path) {
          if (!path) return;
          windows::open_shot_toast(i18n::manager::t("shot-saved"));
          vexil_core::timeline::mark("toast shown");
        },
        std::move(annotations));
    return;
  }
  if (plan.annotate) {
    if (plan.copy) windows::copy_shot_to_clipboard(app, shot, false, picker_layers_of(shot));
    open_annotate_for_shot(app, std::move(shot));
    return;
  }
  if (plan.pin) {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    if (plan.copy) windows::copy_shot_to_clipboard(app, shot, false);
    windows::screenshots::pin::open_shot_pin(app, std::move(shot));
    return;
  }
  if (plan.overlay) {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    if (plan.copy) windows::copy_shot_to_clipboard(app, shot, plan.copy_toast);
    windows::screenshots::card::open_shot_overlay(app, std::move(shot));
    return;
  }
  if (plan.copy)
    windows::copy_shot_to_clipboard(app, std::move(shot), plan.copy_toast, std::move(annotations));
}

void open_annotate_for_shot(state::AppState& app, FinishedShot shot) {
  auto annotations = windows::take_picker_annotations(shot);
  flow::close_bar_dropdown(app);
  windows::screenshots::editor::open_for_image(app, std::move(shot), nullptr,
                                               std::move(annotations));
}

void start_timed_shot(state::AppState& app, uint32_t delay_secs, const flow::TimedTarget& target,
                      state::ShotIntent intent) {
  if (!screen_gate()) return;
  const uint64_t seq = ++shot_runtime().timed_shot_seq;
  windows::close_shot_toast(app);
  windows::close_shot_countdown(app);
  auto timed = std::make_shared<delivery::TimedShot>(delay_secs, seq);
  auto* view = new windows::screenshots::countdown::ShotCountdownView(
      timed->remaining(), theme::is_dark(app.settings.general.theme), [app = AppPtr(&app)] {
        shell::defer([app] {
          if (!app.isNull()) cancel_timed_shot(*app);
        });
      });
  windows::show_new_window(view);
  view->activateWindow();
  view->setFocus();
  app.shot_countdown = view;
  windows::recordings::area_frame::close_shot_area_frame(app);
  if (target)
    if (const auto* a = std::get_if<vexil_capture::CaptureTarget::Area>(&target->value))
      windows::recordings::area_frame::open_shot_area_frame(app, {a->x, a->y, a->width, a->height});
  shot_services().after(kCountdownStep, &app, [app = AppPtr(&app), timed, target, intent] {
    timed_step(app, timed, target, intent);
  });
}

void cancel_timed_shot(state::AppState& app) {
  ++shot_runtime().timed_shot_seq;
  windows::close_shot_countdown(app);
  windows::recordings::area_frame::close_shot_area_frame(app);
}

}  // namespace vexil_ui::roads
