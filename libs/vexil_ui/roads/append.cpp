#include "vexil_ui/roads/append.h"

#include <QPointer>
#include <QTimer>
#include <string>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::roads {

namespace {

namespace screenshot = vexil_app::screenshot;
using AppPtr = QPointer<state::AppState>;
using CaptureResult = vexil_core::Result<screenshot::CapturedShot, screenshot::ScreenshotError>;

// Append captures handed over by the picker and not yet delivered.
int& captures_running() {
  static int running = 0;
  return running;
}

FinishedShot to_shot(screenshot::CapturedShot captured) {
  FinishedShot shot;
  shot.cursor = captured.cursor;
  shot.width = captured.still.width;
  shot.height = captured.still.height;
  shot.rect = {captured.still.rect.x, captured.still.rect.y, captured.still.rect.width,
               captured.still.rect.height};
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(captured.still.pixels));
  shot.mode = screenshot::ShotCaptureMode::Area;
  return shot;
}

void append_failed(state::AppState& app, const std::string& text) {
  shell::dlog::warn("shot append capture: err=" + text);
  cancel_annotate_append(app);
  windows::open_shot_toast(i18n::manager::t("shot-failed"));
}

// The shot reached no editor: the one waiting went away, or none was waiting.
void deliver_elsewhere(state::AppState& app, FinishedShot shot, bool had_target) {
  windows::screenshots::editor::front_annotate_window(app);
  if (had_target)
    windows::screenshots::editor::open_for_image(app, std::move(shot));
  else
    deliver_shot_result(app, std::move(shot));
}

void finish_append(state::AppState& app, FinishedShot shot, std::optional<uint64_t> at_start) {
  std::optional<uint64_t> target = at_start;
  if (!target) target = std::exchange(app.append_target, std::nullopt);
  if (!target) {
    deliver_elsewhere(app, std::move(shot), false);
    return;
  }
  app.append_target.reset();
  if (append_capture_to_annotate(app, *target, shot)) return;
  // The editor may not answer during this very event (it is opening or closing): once more
  // after it, then a new editor.
  QTimer::singleShot(0, &app,
                     [app = AppPtr(&app), shot = std::move(shot), seq = *target]() mutable {
                       if (app.isNull()) return;
                       if (append_capture_to_annotate(*app, seq, shot)) return;
                       deliver_elsewhere(*app, std::move(shot), true);
                     });
}

}  // namespace

vexil_app::settings::Settings append_settings(const vexil_app::settings::Settings& settings) {
  vexil_app::settings::Settings copy = settings;
  copy.screenshot.retina_1x = false;
  copy.screenshot.auto_save_to_file = false;
  return copy;
}

void start_annotate_append(state::AppState& app, uint64_t seq) {
  windows::screenshots::editor::adopt_annotate_windows(app);
  app.append_target = seq;
  hide_annotate_window(app, seq, 2);
  flow::open_shot_area_picker_with(app, state::ShotPickerMode::Append);
}

void hide_annotate_window(state::AppState& app, uint64_t seq, uint8_t retries) {
  windows::screenshots::editor::adopt_annotate_windows(app);
  bool matched = false;
  for (auto* view : windows::screenshots::editor::editor_windows(app)) {
    if (view == nullptr || view->annotate_seq() != seq) continue;
    view->window()->hide();
    matched = true;
  }
  if (matched || retries == 0) return;
  QTimer::singleShot(0, &app, [app = AppPtr(&app), seq, retries] {
    if (!app.isNull()) hide_annotate_window(*app, seq, uint8_t(retries - 1));
  });
}

bool append_capture_to_annotate(state::AppState& app, uint64_t seq, const FinishedShot& shot) {
  windows::screenshots::editor::adopt_annotate_windows(app);
  bool matched = false;
  for (auto* view : windows::screenshots::editor::editor_windows(app)) {
    if (view == nullptr || view->annotate_seq() != seq) continue;
    matched = true;
    QWidget* window = view->window();
    window->show();
    window->raise();
    window->activateWindow();
    const auto effects =
        windows::screenshots::editor::captures::append_capture(view->record(), shot);
    if (effects.refresh) view->refresh_picture();
    view->sync();
  }
  return matched;
}

void give_back_abandoned_append(state::AppState& app) {
  if (app.append_target && captures_running() == 0) cancel_annotate_append(app);
}

void cancel_annotate_append(state::AppState& app) {
  const auto target = std::exchange(app.append_target, std::nullopt);
  if (!target) return;
  for (auto* view : windows::screenshots::editor::editor_windows(app))
    if (view != nullptr && view->annotate_seq() == *target) view->window()->show();
  windows::screenshots::editor::front_annotate_window(app);
}

void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             flow::PickerStill still) {
  if (!windows::shot_services().screen_available()) {
    cancel_annotate_append(app);
    shell::dlog::warn("shot append capture: err=screen capture is not available");
    return;
  }
  app.sharing.include_own_windows.store(app.settings.screenshot.include_vexil,
                                        std::memory_order_release);
  windows::apply_window_sharing();
  auto settings = append_settings(app.settings);
  const std::optional<uint64_t> at_start = app.append_target;
  const auto* area = std::get_if<vexil_capture::CaptureTarget::Area>(&target.value);
  const bool from_still = still != nullptr;
  // A fresh capture keeps our windows off the screen until it is done.
  auto guard = std::make_shared<windows::StillExclusion>();
  auto work = [app = AppPtr(&app), target, still = std::move(still), settings = std::move(settings),
               area = area ? std::optional(*area) : std::nullopt, from_still, at_start,
               guard]() -> std::function<void()> {
    CaptureResult result = [&]() -> CaptureResult {
      if (from_still) {
        vexil_capture::StillImage image;
        image.pixels = still->bgra;
        image.width = still->width;
        image.height = still->height;
        image.rect = area ? vexil_capture::Rect{double(area->x), double(area->y),
                                                double(area->width), double(area->height)}
                          : vexil_capture::Rect{0, 0, 1, 1};
        return screenshot::finish_capture(std::move(image), screenshot::ShotCaptureMode::Area,
                                          settings);
      }
      return windows::shot_services().capture(target, settings);
    }();
    return [app, result = std::move(result), at_start, guard]() mutable {
      --captures_running();
      guard->release();
      if (app.isNull()) return;
      if (!result) {
        append_failed(*app, result.error().message());
        return;
      }
      finish_append(*app, to_shot(std::move(*result)), at_start);
    };
  };
  auto failed = [app = AppPtr(&app), guard](const std::string& text) {
    --captures_running();
    guard->release();
    if (!app.isNull()) append_failed(*app, text);
  };
  ++captures_running();
  if (from_still) {
    shell::in_lane(shell::Lane::Capture, std::move(work), std::move(failed));
    return;
  }
  // The grab waits, by the server's events, until the picker and our windows are off the screen
  // and what lay under them is drawn again: no fixed pause.
  windows::shot_services().after(
      std::chrono::milliseconds(0), &app,
      [work = std::move(work), failed = std::move(failed), guard]() mutable {
        *guard = windows::hide_excluded_for_still();
        shell::in_lane(shell::Lane::Capture, std::move(work), std::move(failed));
      });
}

}  // namespace vexil_ui::roads
