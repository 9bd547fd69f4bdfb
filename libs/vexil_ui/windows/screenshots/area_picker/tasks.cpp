#include "vexil_ui/windows/screenshots/area_picker/tasks.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <system_error>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/settings.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

namespace screenshot = vexil_app::screenshot;
using AppPtr = QPointer<state::AppState>;

constexpr std::chrono::milliseconds kSaveDialogPause{120};
constexpr int kHandoverMs = 32;

void fail(const std::string& step, const std::string& text) {
  shell::dlog::warn(step + ": err=" + text);
  open_shot_toast(i18n::manager::t("shot-failed"));
}

screenshot::CaptureRect capture_rect(const Area& a) {
  return {double(a.x), double(a.y), double(a.width), double(a.height)};
}

// The crop with its layers drawn in; the error text when that could not be done.
vexil_core::Result<std::vector<uint8_t>, std::string> burnt(AnnotatedShot& shot) {
  if (shot.layers.empty()) return std::move(shot.crop.bgra);
  auto pixels =
      annotate::burn_annotations(shot.crop.bgra, shot.crop.width, shot.crop.height, shot.layers);
  if (!pixels) return vexil_core::Err(std::string("no memory for the annotations"));
  return std::move(*pixels);
}

}  // namespace

SaveChooser file_dialog_chooser() {
  return [](const std::filesystem::path& folder, const std::string& name,
            std::function<void(std::optional<std::filesystem::path>)> answer) {
    choosers::choose({choosers::Kind::SaveShot, QString(), {}, QString::fromStdString(name)},
                     folder, std::move(answer));
  };
}

SaveChooser& save_chooser() {
  static SaveChooser chooser = file_dialog_chooser();
  return chooser;
}

void copy_annotated_shot(state::AppState& app, AnnotatedShot shot) {
  shell::in_background(
      [app = AppPtr(&app), shot = std::move(shot)]() mutable -> std::function<void()> {
        auto pixels = burnt(shot);
        return [app, pixels = std::move(pixels), width = shot.crop.width, height = shot.crop.height,
                rect = shot.rect]() mutable {
          if (app.isNull()) return;
          if (!pixels) return fail("shot copy", pixels.error());
          windows::FinishedShot finished;
          finished.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(*pixels));
          finished.width = width;
          finished.height = height;
          finished.rect = capture_rect(rect);
          windows::copy_shot_to_clipboard(*app, std::move(finished), true);
        };
      });
}

void save_annotated_shot_task(state::AppState& app, AnnotatedShot shot) {
  const std::filesystem::path folder = app.settings.screenshot.screenshot_dir();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string name = screenshot::next_shot_path(folder).filename().string();
  if (name.empty()) name = "screenshot.png";
  auto chosen = [app = AppPtr(&app), shot = std::move(shot),
                 folder](std::optional<std::filesystem::path> path) mutable {
    if (app.isNull() || !path) return;
    shell::in_background([app, shot = std::move(shot), folder, path = std::move(*path),
                          settings = app->settings]() mutable -> std::function<void()> {
      auto pixels = burnt(shot);
      vexil_core::Result<std::filesystem::path, std::string> saved =
          vexil_core::Err(pixels ? std::string() : pixels.error());
      if (pixels) {
        auto written = screenshot::ScreenshotPipeline::save_to(
            *pixels, shot.crop.width, shot.crop.height, screenshot::ShotCaptureMode::Area,
            capture_rect(shot.rect), settings, path);
        if (written) {
          auto library = screenshot::ScreenshotLibrary::open_limited(
              folder, std::max<uint32_t>(settings.screenshot.history_retention_days, 1),
              std::nullopt);
          library.update_entry(*written, shot.crop.width, shot.crop.height, true);
          saved = std::move(*written);
        } else {
          saved = vexil_core::Err(written.error().message());
        }
      }
      return [app, saved = std::move(saved)] {
        if (app.isNull()) return;
        if (!saved) return fail("shot persist", saved.error());
        screenshots::history::reload_shot_history(*app);
        open_shot_toast(i18n::manager::t("shot-saved"));
      };
    });
  };
  windows::shot_services().after(kSaveDialogPause, &app,
                                 [folder, name, chosen = std::move(chosen)]() mutable {
                                   save_chooser()(folder, name, std::move(chosen));
                                 });
}

void timed_area_shot_task(state::AppState& app, TimedArea timed) {
  QTimer::singleShot(kHandoverMs, &app, [app = AppPtr(&app), timed] {
    if (app.isNull()) return;
    close_area_pickers(*app);
    const Area& a = timed.area;
    flow::start_timed_shot_target(*app, timed.delay_secs,
                                  vexil_capture::CaptureTarget::Area{a.x, a.y, a.width, a.height},
                                  state::ShotIntent::Default);
  });
}

}  // namespace vexil_ui::windows::screenshots::area_picker
