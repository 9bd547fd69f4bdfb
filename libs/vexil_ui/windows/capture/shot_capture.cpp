#include "vexil_ui/windows/capture/shot_capture.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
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
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/area_frame/opener.h"
#include "vexil_ui/windows/area_picker/opener.h"
#include "vexil_ui/windows/core/openers.h"
#include "vexil_ui/windows/pickers/monitors.h"
#include "vexil_ui/windows/core/defer.h"
#include "vexil_ui/windows/core/exclusion.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/pickers/watch.h"
#include "vexil_ui/windows/shot_annotate/open.h"
#include "vexil_ui/windows/shot_area_picker/region_mini.h"
#include "vexil_ui/windows/shot_countdown/countdown.h"
#include "vexil_ui/windows/shot_ocr/recognize.h"
#include "vexil_ui/windows/capture_bar/menu.h"
#include "vexil_ui/windows/capture_bar/opener.h"
#include "vexil_ui/windows/display_picker/opener.h"
#include "vexil_ui/windows/shot_history/opener.h"
#include "vexil_ui/windows/shot_overlay/opener.h"
#include "vexil_ui/windows/shot_pin/opener.h"
#include "vexil_ui/windows/shot_scrolling/scroller.h"
#include "vexil_ui/windows/shot_takeover/view.h"
#include "vexil_ui/windows/shot_toast/toast.h"
#include "vexil_ui/windows/shot_window_picker/view.h"
#include "vexil_ui/windows/speaker_notes/opener.h"
#include "vexil_ui/windows/ui_shot/snapshot.h"
#include "vexil_ui/windows/window_picker/opener.h"

namespace vexil_ui::windows {

namespace {

namespace delivery = vexil_app::shot_delivery;
namespace screenshot = vexil_app::screenshot;
using vexil_app::settings::Settings;
using vexil_capture::CaptureTarget;
using AppPtr = QPointer<state::AppState>;
using CaptureResult = vexil_core::Result<screenshot::CapturedShot, screenshot::ScreenshotError>;

constexpr std::chrono::milliseconds kCapturePause{120};
// The capture the user asked for last starts before deliveries already queued on its lane.
constexpr int kCapturePriority = 1;
constexpr std::chrono::milliseconds kCountdownStep{1000};

void show_failure() { open_shot_toast(i18n::manager::t("shot-failed")); }

// One diagnostic line "<step>: err=<text>" and the failure toast.
void fail(const char* step, const std::string& text) {
  shell::dlog::log_line(std::string(step) + ": err=" + text);
  show_failure();
}

// Pictures from this size on hand their memory back to the system when they go.
constexpr size_t kLargePixels = size_t{16} << 20;

// Shared pixels; `hold` (may be empty) lives as long as they do.
delivery::Pixels share(std::vector<uint8_t> pixels, std::shared_ptr<const void> hold = nullptr) {
  if (pixels.size() < kLargePixels && !hold)
    return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
  return delivery::Pixels(new std::vector<uint8_t>(std::move(pixels)),
                          [hold = std::move(hold)](const std::vector<uint8_t>* p) {
                            const bool large = p->size() >= kLargePixels;
                            delete p;
                            if (large) return_freed_memory();
                          });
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

// The annotations of `shot`'s picker session, taken out of the runtime; none for another
// session's shot.
std::optional<delivery::PickerAnnotations> take_annotations(const FinishedShot& shot) {
  auto& pending = shot_runtime().pending_picker_annotations;
  if (!pending || shot.picker_session == 0 || pending->session != shot.picker_session)
    return std::nullopt;
  auto taken = std::move(pending);
  pending.reset();
  return taken;
}

FinishedShot to_finished(screenshot::CapturedShot captured, screenshot::ShotCaptureMode mode,
                         uint64_t session) {
  FinishedShot shot;
  shot.cursor = captured.cursor;
  shot.width = captured.still.width;
  shot.height = captured.still.height;
  shot.rect = {captured.still.rect.x, captured.still.rect.y, captured.still.rect.width,
               captured.still.rect.height};
  shot.pixels = share(std::move(captured.still.pixels));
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
  if (!written) shell::dlog::log_line("shot 1x rewrite: err=" + written.error().message());
}

// Guards that keep the program's own windows off the screen while a fresh capture runs, by run.
std::map<uint64_t, StillExclusion>& held_exclusions() {
  static std::map<uint64_t, StillExclusion> held;
  return held;
}

void start_capture_job(state::AppState& app, CaptureTarget target, PickerStill still,
                       Settings settings, bool user_retina) {
  const auto mode = screenshot::mode_of(target);
  const bool from_still = still && std::holds_alternative<CaptureTarget::Area>(target.value);
  const uint64_t session = from_still ? shot_runtime().picker_session : 0;
  static uint64_t next_run = 0;
  const uint64_t run = ++next_run;
  // Picker annotations are drawn in the shot's own pixels: such a shot keeps its plain look.
  const auto& pending = shot_runtime().pending_picker_annotations;
  const bool annotated = session != 0 && pending && pending->session == session;
  auto work = [app = AppPtr(&app), target = std::move(target), still = std::move(still),
               settings = std::move(settings), user_retina, mode, from_still, session, run,
               annotated]() -> std::function<void()> {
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
        finished = delivery::save_final_shot(std::move(*finished), shot_services().look(),
                                             &settings);
    }
    vexil_core::timeline::mark("capture done");
    return [app, result = std::move(result), finished = std::move(finished), run]() mutable {
      held_exclusions().erase(run);
      vexil_core::timeline::mark("windows shown");
      if (app.isNull()) return;
      if (!result) {
        const std::string text = result.error().message();
        app->last_error = text;
        fail("shot capture", text);
        return;
      }
      deliver_shot_result(*app, std::move(*finished));
    };
  };
  // A capture that throws (memory ran out) fails like any other.
  auto failed = [app = AppPtr(&app), run](const std::string& text) {
    held_exclusions().erase(run);
    if (app.isNull()) return;
    app->last_error = text;
    fail("shot capture", text);
  };
  if (from_still) {
    in_lane(Lane::Capture, std::move(work), std::move(failed), kCapturePriority);
    return;
  }
  // A fresh capture waits for the picker to leave the screen, and keeps our own windows off it;
  // with none of them on the screen there is nothing to wait for.
  vexil_core::timeline::mark("capture job started");
  const auto pause = own_window_may_show() ? kCapturePause : std::chrono::milliseconds(0);
  shot_services().after(
      pause, &app, [run, work = std::move(work), failed = std::move(failed)]() mutable {
        held_exclusions().emplace(run, hide_excluded_for_still());
        vexil_core::timeline::mark("own windows hidden");
        in_lane(Lane::Capture, std::move(work), std::move(failed), kCapturePriority);
      });
}

bool screen_gate() {
  if (shot_services().screen_available()) return true;
  fail("shot capture", "screen capture is not available");
  return false;
}

void copy_with(state::AppState& app, FinishedShot shot,
               std::optional<delivery::PickerAnnotations> annotations, bool toast) {
  const uint64_t generation = ++shot_runtime().clipboard_generation;
  auto work = [app = AppPtr(&app), shot = std::move(shot), annotations = std::move(annotations),
               settings = app.settings, look = shot_services().look(), toast,
               generation]() mutable -> std::function<void()> {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    auto png = delivery::encode_shot_for_clipboard(shot, settings, look);
    return [app, png = std::move(png), toast, generation] {
      if (app.isNull()) return;
      if (!png) {
        fail("shot copy", "png encoding failed");
        return;
      }
      // Copies are not ordered: one that ends after a later copy was written keeps out.
      static uint64_t written = 0;
      if (generation < written) return;
      written = generation;
      auto* mime = new QMimeData;
      mime->setData(QStringLiteral("image/png"),
                    QByteArray(reinterpret_cast<const char*>(png->data()),
                               static_cast<qsizetype>(png->size())));
      QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
      if (toast) open_shot_toast(i18n::manager::t("shot-copied"));
    };
  };
  in_lane(Lane::Capture, std::move(work), [](const std::string& text) { fail("shot copy", text); });
}

using SaveResult = vexil_core::Result<std::filesystem::path, std::string>;

// Writes the shot: a shot that already has its file keeps it, unless burning changed the
// pixels, when the file this capture wrote is replaced (or a new one written beside any other).
SaveResult write_shot(FinishedShot shot, std::optional<delivery::PickerAnnotations> annotations,
                      const Settings& settings) {
  const delivery::Pixels before = shot.pixels;
  if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
  const bool burnt = shot.pixels != before;
  const std::filesystem::path folder = settings.screenshot.screenshot_dir();
  std::optional<screenshot::CaptureRect> rect;
  if (shot.rect.width > 0 && shot.rect.height > 0) rect = shot.rect;
  if (shot.path && !shot.path->empty() && !burnt) return *shot.path;
  if (shot.path && burnt) {
    if (auto target = delivery::rebake_target(shot, folder)) {
      auto written = screenshot::save_image(*target, *shot.pixels, shot.width, shot.height,
                                            vexil_app::settings::ShotExportFormat::Png, 90);
      if (!written) return vexil_core::Err(written.error().message());
      auto library = screenshot::ScreenshotLibrary::open(
          folder, std::max<uint32_t>(settings.screenshot.history_retention_days, 1));
      library.update_entry(*target, shot.width, shot.height, false);
      return *target;
    }
  }
  auto saved = screenshot::ScreenshotPipeline::save(*shot.pixels, shot.width, shot.height,
                                                    shot.mode, rect, settings);
  if (!saved) return vexil_core::Err(saved.error().message());
  if (shot.baked) {
    auto library = screenshot::ScreenshotLibrary::open(
        folder, std::max<uint32_t>(settings.screenshot.history_retention_days, 1));
    library.update_entry(*saved, shot.width, shot.height, true);
  }
  return *saved;
}

void save_with(state::AppState& app, FinishedShot shot,
               std::optional<delivery::PickerAnnotations> annotations,
               std::function<void(std::optional<std::filesystem::path>)> done) {
  const delivery::Pixels pixels = shot.pixels;
  auto failed = [done](const std::string& text) {
    fail("shot persist", text);
    if (done) done(std::nullopt);
  };
  auto work = [app = AppPtr(&app), shot = std::move(shot), annotations = std::move(annotations),
               settings = app.settings, pixels,
               done = std::move(done)]() mutable -> std::function<void()> {
    SaveResult saved = write_shot(std::move(shot), std::move(annotations), settings);
    return [app, saved = std::move(saved), pixels, done = std::move(done)] {
      if (app.isNull()) return;
      if (!saved) {
        fail("shot persist", saved.error());
        if (done) done(std::nullopt);
        return;
      }
      auto& latest = shot_runtime().latest_shot;
      if (latest && !latest->path && latest->pixels == pixels) latest->path = *saved;
      shot_history::reload_shot_history(*app);
      if (done) done(*saved);
    };
  };
  in_lane(Lane::Capture, std::move(work), std::move(failed));
}

void timed_step(AppPtr app, std::shared_ptr<delivery::TimedShot> timed, TimedTarget target,
                ShotIntent intent) {
  if (app.isNull()) return;
  switch (timed->tick(shot_runtime().timed_shot_seq)) {
    case delivery::TimedShot::Step::Stale:
      return;
    case delivery::TimedShot::Step::Show:
      if (auto* view = find_window<ShotCountdownView>(app->shot_countdown))
        view->set_seconds(timed->remaining());
      shot_services().after(kCountdownStep, app.data(), [app, timed, target, intent] {
        timed_step(app, timed, target, intent);
      });
      return;
    case delivery::TimedShot::Step::Fire:
      close_shot_countdown(*app);
      area_frame::close_shot_area_frame(*app);
      app->shot_intent = intent;
      if (target)
        windows::run_shot_capture_from(*app, *target);
      else
        windows::capture_fullscreen_on(*app, std::nullopt);
      return;
  }
}

}  // namespace

ShotServices ShotServices::system() {
  ShotServices services;
  services.capture = [](const CaptureTarget& target, const Settings& settings) {
    return screenshot::ScreenshotPipeline::capture(target, settings);
  };
  // Open while our X display answers; a lost connection cannot capture anything.
  services.screen_available = [] {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr && x11->connection() != nullptr &&
           xcb_connection_has_error(x11->connection()) == 0;
  };
  services.pointer = [] { return vexil_capture::default_backend().provider.pointer_location(); };
  services.displays = [] {
    std::vector<vexil_capture::Rect> rects;
    if (auto content = vexil_capture::cached_shareable_content())
      for (const auto& display : (*content)->displays) rects.push_back(display.bounds);
    return rects;
  };
  // The default preset's look; the look last used in the editor is for the editor only.
  services.look = [] {
    const auto opening = vexil_app::shot_bg_preset::opening_background();
    delivery::ShotLook look;
    look.transform = opening.transform;
    look.canvas_radius = opening.canvas_radius;
    look.watermark = opening.watermark;
    look.bg = opening.bg;
    look.out_size = opening.out_size;
    look.three_d = opening.three_d;
    return look;
  };
  services.stage_desktop = [](const vexil_app::settings::StageOptions& options) {
    vexil_app::recording_stage::apply_for_screenshot(options);
  };
  services.restore_desktop = [] { vexil_app::recording_stage::restore_if_shot_owned(); };
  services.after = [](std::chrono::milliseconds delay, const QObject* context,
                      std::function<void()> fn) {
    QTimer::singleShot(delay, context, std::move(fn));
  };
  return services;
}

ShotServices& shot_services() {
  static ShotServices services = ShotServices::system();
  return services;
}

ShotRuntime& shot_runtime() {
  static ShotRuntime runtime;
  return runtime;
}

void run_shot_capture(state::AppState& app, const CaptureTarget& target, PickerStill still) {
  const bool area = std::holds_alternative<CaptureTarget::Area>(target.value);
  if (app.shot_intent == ShotIntent::Annotate && still && area) {
    // The editor takes the still as it is.
    app.shot_intent = ShotIntent::Default;
    const auto& rect = std::get<CaptureTarget::Area>(target.value);
    FinishedShot shot;
    shot.pixels = share(still->bgra);
    shot.width = still->width;
    shot.height = still->height;
    shot.rect = {double(rect.x), double(rect.y), double(rect.width), double(rect.height)};
    shot.picker_session = shot_runtime().picker_session;
    shot_runtime().latest_shot = shot;
    if (app.settings.screenshot.auto_save_to_file) save_with(app, shot, std::nullopt, {});
    open_annotate_for_shot(app, std::move(shot));
    return;
  }
  if (!screen_gate()) return;
  state::INCLUDE_OWN_WINDOWS.store(app.settings.screenshot.include_vexil,
                                   std::memory_order_release);
  apply_window_sharing();
  Settings settings = app.settings;
  const bool user_retina = settings.screenshot.retina_1x;
  settings.screenshot.retina_1x = false;
  std::optional<screenshot::CaptureRect> rect;
  if (const auto* a = std::get_if<CaptureTarget::Area>(&target.value))
    rect = screenshot::CaptureRect{double(a->x), double(a->y), double(a->width), double(a->height)};
  shell::dlog::log_line(std::string("window mode of shot is mode=") +
                        mode_name(screenshot::mode_of(target)) + ", rect=" + describe(rect));
  start_capture_job(app, target, std::move(still), std::move(settings), user_retina);
}

uint32_t display_under(std::optional<vexil_capture::Point> pointer,
                       const std::vector<vexil_capture::Rect>& displays) {
  if (!pointer) return 0;
  const auto x = static_cast<float>(pointer->x);
  const auto y = static_cast<float>(pointer->y);
  for (size_t i = 0; i < displays.size(); ++i) {
    const auto& d = displays[i];
    const auto left = static_cast<float>(d.x), top = static_cast<float>(d.y);
    if (left <= x && x <= left + static_cast<float>(d.width) && top <= y &&
        y <= top + static_cast<float>(d.height))
      return static_cast<uint32_t>(i);
  }
  return 0;
}

void capture_fullscreen(state::AppState& app, std::optional<uint32_t> display) {
  if (!screen_gate()) return;
  uint32_t position = 0;
  if (display && *display >= 1)
    position = *display - 1;
  else
    position = display_under(shot_services().pointer(), shot_services().displays());
  windows::run_shot_capture_from(app, CaptureTarget::Display{position});
}

void deliver_shot_result(state::AppState& app, FinishedShot shot) {
  const auto intent = static_cast<uint8_t>(app.shot_intent);
  app.shot_intent = ShotIntent::Default;
  const auto& s = app.settings.screenshot;
  const delivery::DeliveryPlan plan =
      delivery::delivery_plan(intent, s.auto_copy_to_clipboard, s.overlay_enabled);
  shot_runtime().latest_shot = shot;
  shot_history::reload_shot_history(app);
  auto annotations = plan.burn ? take_annotations(shot) : std::nullopt;
  if (plan.save) {
    save_with(app, std::move(shot), std::move(annotations),
              [](std::optional<std::filesystem::path> path) {
                if (!path) return;
                open_shot_toast(i18n::manager::t("shot-saved"));
                vexil_core::timeline::mark("toast shown");
              });
    return;
  }
  if (plan.annotate) {
    if (plan.copy) copy_with(app, shot, std::nullopt, false);
    open_annotate_for_shot(app, std::move(shot));
    return;
  }
  if (plan.pin) {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    if (plan.copy) copy_with(app, shot, std::nullopt, false);
    shot_pin::open_shot_pin(app, std::move(shot));
    return;
  }
  if (plan.overlay) {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    if (plan.copy) copy_with(app, shot, std::nullopt, plan.copy_toast);
    shot_overlay::open_shot_overlay(app, std::move(shot));
    return;
  }
  if (plan.copy) copy_with(app, std::move(shot), std::move(annotations), plan.copy_toast);
}

void open_annotate_for_shot(state::AppState& app, FinishedShot shot) {
  auto annotations = take_annotations(shot);
  close_bar_dropdown(app);
  shot_annotate::open_for_image(app, std::move(shot), nullptr, std::move(annotations));
}

void copy_shot_to_clipboard(state::AppState& app, FinishedShot shot, bool toast) {
  copy_with(app, std::move(shot), std::nullopt, toast);
}

void save_shot(state::AppState& app, FinishedShot shot,
               std::function<void(std::optional<std::filesystem::path>)> done) {
  save_with(app, std::move(shot), std::nullopt, std::move(done));
}

void start_timed_shot(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                      ShotIntent intent) {
  if (!screen_gate()) return;
  const uint64_t seq = ++shot_runtime().timed_shot_seq;
  close_shot_toast(app);
  close_shot_countdown(app);
  auto timed = std::make_shared<delivery::TimedShot>(delay_secs, seq);
  auto* view = new ShotCountdownView(timed->remaining(), theme::is_dark(app.settings.general.theme),
                                     [app = AppPtr(&app)] {
    defer([app] {
      if (!app.isNull()) cancel_timed_shot(*app);
    });
  });
  show_new_window(view);
  view->activateWindow();
  view->setFocus();
  app.shot_countdown = view;
  area_frame::close_shot_area_frame(app);
  if (target)
    if (const auto* a = std::get_if<vexil_capture::CaptureTarget::Area>(&target->value))
      area_frame::open_shot_area_frame(app, {a->x, a->y, a->width, a->height});
  shot_services().after(kCountdownStep, &app, [app = AppPtr(&app), timed, target, intent] {
    timed_step(app, timed, target, intent);
  });
}

void cancel_timed_shot(state::AppState& app) {
  ++shot_runtime().timed_shot_seq;
  close_shot_countdown(app);
  area_frame::close_shot_area_frame(app);
}

void copy_gif_file(const std::filesystem::path& path, std::function<void(std::string)> done) {
  auto* qapp = QCoreApplication::instance();
  if (qapp == nullptr || QThread::currentThread() != qapp->thread()) {
    if (done) done("copy_gif_file: not on the main thread");
    return;
  }
  in_background([path, done = std::move(done)]() mutable -> std::function<void()> {
    auto bytes = delivery::read_gif_file(path);
    return [path, bytes = std::move(bytes), done = std::move(done)] {
      auto finish = [&](std::string error) {
        if (!error.empty()) shell::dlog::log_line("copy gif: err=" + error);
        if (done) done(std::move(error));
      };
      if (!bytes) return finish(bytes.error());
      const QByteArray uri = QByteArray::fromStdString(delivery::file_uri(path));
      auto* mime = new QMimeData;
      mime->setData(QStringLiteral("image/gif"),
                    QByteArray(reinterpret_cast<const char*>(bytes->data()),
                               static_cast<qsizetype>(bytes->size())));
      mime->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
      mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->setMimeData(mime, QClipboard::Clipboard);
      finish(clipboard->ownsClipboard() ? std::string() : "could not put gif on the clipboard");
    };
  });
}

void ShotCaptureFlow::open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                                 const AreaPickerOptions& options) {
  if (shot_services().open_area_picker) {
    shot_services().open_area_picker(app, mode, options);
    return;
  }
  fail("open_shot_area_picker_with", "the area picker is not available");
}

void ShotCaptureFlow::run_shot_capture_from(state::AppState& app, const CaptureTarget& target,
                                            PickerStill still) {
  run_shot_capture(app, target, std::move(still));
}

void ShotCaptureFlow::capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) {
  capture_fullscreen(app, display);
}

void ShotCaptureFlow::open_shot_window_picker(state::AppState& app) {
  if (!screen_gate()) return;
  hide_home_for_shot(app);
  // The desktop is tidied as the settings ask while the user picks; the capture, or the cancel,
  // puts it back.
  if (auto stage = shot_services().stage_desktop)
    in_background([stage, options = vexil_app::screenshot::shot_stage_options(app.settings)] {
      stage(options);
      return std::function<void()>();
    });
  shot_window_picker::open_window_picker_panels(app);
  if (!app.shot_window_pickers.empty()) picker_watch::prepare_shot_pickers(app);
}

void ShotCaptureFlow::start_timed_shot_target(state::AppState& app, uint32_t delay_secs,
                                              const TimedTarget& target, ShotIntent intent) {
  start_timed_shot(app, delay_secs, target, intent);
}

FinishedShot finished_from(ShotImage image) {
  FinishedShot shot;
  shot.path = std::move(image.path);
  shot.path_from_capture = image.saved_by_capture && shot.path.has_value();
  shot.width = image.width;
  shot.height = image.height;
  shot.pixels = share(std::move(image.bgra), std::move(image.hold));
  if (image.mode) shot.mode = *image.mode;
  shot.baked = image.baked;
  if (image.rect)
    shot.rect = {double(image.rect->x), double(image.rect->y), double(image.rect->width),
                 double(image.rect->height)};
  else
    shot.rect = {0, 0, double(image.width), double(image.height)};
  return shot;
}

void ShotCaptureFlow::present_shot(state::AppState& app, ShotImage image) {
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
  shot_scrolling::open_shot_scroller_ex(app, rect, start, autoscroll);
}

void ShotCaptureFlow::open_shot_takeover_prompt(state::AppState& app) {
  shot_takeover::open_shot_takeover_prompt_after_capture(app);
}

void ShotCaptureFlow::switch_to_capture_control_bar(state::AppState& app) {
  if (app.phase != state::RecordPhase::Idle) return;
  capture_bar::open(app);
}

void ShotCaptureFlow::close_source_pickers(state::AppState& app) {
  // The monitors go with the recording pickers; shot pickers keep theirs.
  if (area_picker::close_recording_pickers(app)) picker_monitors::remove_event_monitors();
}

void ShotCaptureFlow::close_speaker_notes(state::AppState& app) { speaker_notes::close(app); }

void ShotCaptureFlow::open_display_picker(state::AppState& app) { display_picker::open(app); }

void ShotCaptureFlow::open_window_picker(state::AppState& app) { window_picker::open(app); }

void ShotCaptureFlow::start_record_window(state::AppState& app) {
  open_record_bar(app);
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown)
    open_window_picker(app);
}

void ShotCaptureFlow::start_record_mobile(state::AppState& app) {
  const auto camera = app.permissions.camera;
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown) {
    app.settings.last_source = vexil_app::settings::RecordSource::IosDevice;
    app.write_settings();
  }
  open_record_bar(app);
  // Capturing a device goes through the camera.
  if (camera != vexil_capture::permissions::PermissionState::Granted) open_permissions(app, false);
}

void ShotCaptureFlow::start_record_area(state::AppState& app) {
  open_record_bar(app);
  // Once the recording runs only the bar is shown.
  if (app.phase == state::RecordPhase::Idle || app.phase == state::RecordPhase::Countdown)
    open_area_picker(app);
}

void ShotCaptureFlow::region_playback_app_active(bool active) {
  if (state::has_app_state()) shot_area_picker::apply_region_activation(state::app_state(), active);
}

void ShotCaptureFlow::hide_idle_capture_bar(state::AppState& app) {
  if (app.phase == state::RecordPhase::Idle) capture_bar::close(app);
}

void ShotCaptureFlow::close_bar_dropdown(state::AppState& app) {
  capture_bar::close_dropdown(app);
  app.open_dropdown = 0;
}

void ShotCaptureFlow::open_shot_history(state::AppState& app) {
  shot_history::open_shot_history(app);
}

void ShotCaptureFlow::restore_latest_shot(state::AppState& app) {
  const auto& s = app.settings.screenshot;
  in_background([app = AppPtr(&app), folder = s.screenshot_dir(),
                 days = s.history_retention_days]() -> std::function<void()> {
    std::optional<FinishedShot> shot = delivery::load_latest_shot(folder, days);
    if (!shot) return {};
    return [app, shot = std::move(*shot)]() mutable {
      if (!app.isNull()) deliver_shot_result(*app, std::move(shot));
    };
  });
}

void ShotCaptureFlow::open_shot_pin_with(state::AppState& app, ShotImage image) {
  shot_pin::open_shot_pin(app, finished_from(std::move(image)));
}

void ShotCaptureFlow::open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                                   std::shared_ptr<const ShotPackage> package) {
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
  close_bar_dropdown(app);
  shot_annotate::open_for_image(app, std::move(shot), std::move(package), std::move(annotations));
}

void ShotCaptureFlow::open_shot_annotate_package(state::AppState& app,
                                                 std::shared_ptr<const ShotPackage> package) {
  if (!package) return;
  auto annotations = std::move(shot_runtime().pending_picker_annotations);
  shot_runtime().pending_picker_annotations.reset();
  close_bar_dropdown(app);
  shot_annotate::open_package(app, std::move(package), std::move(annotations));
}

void ShotCaptureFlow::run_shot_ocr_to_clipboard(state::AppState& app, const CaptureTarget& target,
                                                PickerStill still) {
  if (screen_gate()) shot_ocr::run_shot_ocr_to_clipboard(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_ocr(state::AppState& app, const CaptureTarget& target,
                                   PickerStill still) {
  if (screen_gate()) shot_ocr::run_shot_ocr(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_qr(state::AppState& app, const CaptureTarget& target,
                                  PickerStill still) {
  if (screen_gate()) shot_ocr::run_shot_qr(app, target, std::move(still));
}
void ShotCaptureFlow::run_shot_translate(state::AppState& app, const CaptureTarget& target,
                                         PickerStill still) {
  if (screen_gate()) shot_ocr::run_shot_translate(app, target, std::move(still));
}
void ShotCaptureFlow::start_shot_translate(state::AppState& app) {
  shot_ocr::start_shot_translate(app);
}
void ShotCaptureFlow::ui_shot_show_pick_badges() { ui_shot::show_badges(); }
void ShotCaptureFlow::ui_shot_capture_picked_window(uint8_t badge) {
  ui_shot::save_picked_window(badge);
}
void ShotCaptureFlow::ui_shot_cancel_pick() { ui_shot::end_pick(); }

}  // namespace vexil_ui::windows
