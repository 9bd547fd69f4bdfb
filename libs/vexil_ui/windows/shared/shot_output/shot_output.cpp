#include "vexil_ui/windows/shared/shot_output/shot_output.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/shot_delivery/gif.h"
#include "vexil_capture/content.h"
#include "vexil_core/log_text.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/desktop.h"

namespace vexil_ui::windows {

namespace {

namespace delivery = vexil_app::shot_delivery;
namespace screenshot = vexil_app::screenshot;
using vexil_app::settings::Settings;
using vexil_capture::CaptureTarget;
using AppPtr = QPointer<state::AppState>;

// Pictures from this size on hand their memory back to the system when they go.
constexpr size_t kLargePixels = size_t{16} << 20;

// Why a save failed: the log's text and the message the user reads (empty: it failed, reason
// unknown).
struct SaveFailure {
  std::string text;
  QString message;
};
using SaveResult = vexil_core::Result<std::filesystem::path, SaveFailure>;

SaveFailure save_failure(const screenshot::ScreenshotError& error,
                         const std::filesystem::path& folder) {
  if (error.kind() != screenshot::ScreenshotError::Kind::Io) return {error.message(), {}};
  return {error.message(), save_failure_text(error.io_error(), folder)};
}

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
      if (!written) return vexil_core::Err(save_failure(written.error(), folder));
      auto library = screenshot::ScreenshotLibrary::open(
          folder, std::max<uint32_t>(settings.screenshot.history_retention_days, 1));
      library.update_entry(*target, shot.width, shot.height, false);
      return *target;
    }
  }
  auto saved = screenshot::ScreenshotPipeline::save(*shot.pixels, shot.width, shot.height,
                                                    shot.mode, rect, settings);
  if (!saved) return vexil_core::Err(save_failure(saved.error(), folder));
  if (shot.baked) {
    auto library = screenshot::ScreenshotLibrary::open(
        folder, std::max<uint32_t>(settings.screenshot.history_retention_days, 1));
    library.update_entry(*saved, shot.width, shot.height, true);
  }
  return *saved;
}

}  // namespace

const char* save_failure_message(std::error_code error) {
  if (error.category() != std::generic_category() && error.category() != std::system_category())
    return "shot-failed";
  switch (error.value()) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return "shot-save-failed-disk-full";
    case EROFS:
    case EACCES:
    case EPERM:
      return "shot-save-failed-read-only";
    case ENOENT:
      return "shot-save-failed-no-folder";
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case EEXIST:
    case ENXIO:
      return "shot-save-failed-not-a-file";
    case EBUSY:
    case EAGAIN:
      return "shot-save-failed-locked";
    default:
      return "shot-failed";
  }
}

QString save_failure_text(std::error_code error, const std::filesystem::path& folder) {
  const char* id = save_failure_message(error);
  if (std::string_view(id) == "shot-failed") return i18n::manager::t(id);
  return i18n::manager::t_arg(id, "path", vexil_core::without_reordering(folder.string()));
}

void report_shot_failure(const char* step, const std::string& text, const QString& toast) {
  shell::dlog::warn(std::string(step) + ": err=" + vexil_core::escape_controls(text));
  open_shot_toast(toast.isEmpty() ? i18n::manager::t("shot-failed") : toast);
}

delivery::Pixels share_pixels(std::vector<uint8_t> pixels, std::shared_ptr<const void> hold) {
  if (pixels.size() < kLargePixels && !hold)
    return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
  return delivery::Pixels(new std::vector<uint8_t>(std::move(pixels)),
                          [hold = std::move(hold)](const std::vector<uint8_t>* p) {
                            const bool large = p->size() >= kLargePixels;
                            delete p;
                            if (large) shell::return_freed_memory();
                          });
}

flow::ShotImage handed_image(const FinishedShot& shot) {
  flow::ShotImage image;
  image.path = shot.path;
  image.saved_by_capture = shot.path_from_capture;
  image.width = shot.width;
  image.height = shot.height;
  if (shot.pixels) image.bgra = *shot.pixels;
  image.rect =
      CaptureTarget::Area{static_cast<int32_t>(std::lround(shot.rect.x)),
                          static_cast<int32_t>(std::lround(shot.rect.y)),
                          static_cast<uint32_t>(std::lround(std::max(shot.rect.width, 0.0))),
                          static_cast<uint32_t>(std::lround(std::max(shot.rect.height, 0.0)))};
  image.mode = shot.mode;
  image.baked = shot.baked;
  image.unbaked = shot.unbaked;
  image.drawn = shot.drawn;
  return image;
}

std::optional<delivery::PickerAnnotations> take_picker_annotations(const FinishedShot& shot) {
  auto& pending = shot_runtime().pending_picker_annotations;
  if (!pending || shot.picker_session == 0 || pending->session != shot.picker_session)
    return std::nullopt;
  auto taken = std::move(pending);
  pending.reset();
  return taken;
}

ShotServices ShotServices::system() {
  ShotServices services;
  services.capture = [](const CaptureTarget& target, const Settings& settings) {
    return screenshot::ScreenshotPipeline::capture(target, settings);
  };
  // Open while our X display answers; a lost connection cannot capture anything.
  services.screen_available = [] { return x11::app_connection_alive(); };
  services.pointer = [] { return vexil_capture::default_backend().provider.pointer_location(); };
  services.displays = [] {
    auto displays = vexil_capture::cached_displays();
    return displays.ok() ? std::move(displays).value()
                         : std::vector<vexil_capture::ContentDisplay>{};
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

void copy_shot_to_clipboard(state::AppState& app, FinishedShot shot, bool toast,
                            std::optional<delivery::PickerAnnotations> annotations) {
  const uint64_t generation = ++shot_runtime().clipboard_generation;
  auto work = [app = AppPtr(&app), shot = std::move(shot), annotations = std::move(annotations),
               settings = app.settings, look = shot_services().look(), toast,
               generation]() mutable -> std::function<void()> {
    if (annotations) shot = delivery::burn_picker_annotations(std::move(shot), annotations);
    auto png = delivery::encode_shot_for_clipboard(shot, settings, look);
    return [app, png = std::move(png), toast, generation] {
      if (app.isNull()) return;
      if (!png) {
        report_shot_failure("shot copy", "png encoding failed");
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
  shell::in_lane(shell::Lane::Capture, std::move(work),
                 [](const std::string& text) { report_shot_failure("shot copy", text); });
}

void save_shot(state::AppState& app, FinishedShot shot,
               std::function<void(std::optional<std::filesystem::path>)> done,
               std::optional<delivery::PickerAnnotations> annotations) {
  const delivery::Pixels pixels = shot.pixels;
  auto failed = [done](const std::string& text) {
    report_shot_failure("shot persist", text);
    if (done) done(std::nullopt);
  };
  auto work = [app = AppPtr(&app), shot = std::move(shot), annotations = std::move(annotations),
               settings = app.settings, pixels,
               done = std::move(done)]() mutable -> std::function<void()> {
    SaveResult saved = write_shot(std::move(shot), std::move(annotations), settings);
    return [app, saved = std::move(saved), pixels, done = std::move(done)] {
      if (app.isNull()) return;
      if (!saved) {
        report_shot_failure("shot persist", saved.error().text, saved.error().message);
        if (done) done(std::nullopt);
        return;
      }
      auto& latest = shot_runtime().latest_shot;
      if (latest && !latest->path && latest->pixels == pixels) latest->path = *saved;
      emit app->shots_changed();
      if (done) done(*saved);
    };
  };
  shell::in_lane(shell::Lane::Capture, std::move(work), std::move(failed));
}

void copy_gif_file(const std::filesystem::path& path, std::function<void(std::string)> done) {
  auto* qapp = QCoreApplication::instance();
  if (qapp == nullptr || QThread::currentThread() != qapp->thread()) {
    if (done) done("copy_gif_file: not on the main thread");
    return;
  }
  shell::in_background([path, done = std::move(done)]() mutable -> std::function<void()> {
    auto bytes = delivery::read_gif_file(path);
    return [path, bytes = std::move(bytes), done = std::move(done)] {
      auto finish = [&](std::string error) {
        if (!error.empty()) shell::dlog::warn("copy gif: err=" + error);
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

}  // namespace vexil_ui::windows
