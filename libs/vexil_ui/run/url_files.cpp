#include "vexil_ui/run/url_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "vexil_app/library.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/ocr_parallel.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/url_log.h"
#include "vexil_ui/run/url_services.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/opening.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"

namespace vexil_ui::run::url_commands {

namespace {

using state::AppState;
// The state a command was carried out for: guarded, as it may go while a file is read.
using AppRef = QPointer<AppState>;
using vexil_app::shot_image_overlay::picture_error;
using vexil_app::shot_image_overlay::PictureError;
using vexil_app::shot_image_overlay::PictureFault;
namespace editor = windows::screenshots::editor;

constexpr uint64_t kMaxPixels = 256ull * 1000 * 1000;
// A picture still on its way after this long says so: a large one takes seconds to decode
// before its window can show.
constexpr int kOpeningNoticeMs = 300;

// Rows of 8-bit BGRA, packed.
flow::ShotImage to_shot(const QImage& image) {
  // RGBA8888 keeps its bytes in R, G, B, A order; swapping red and blue gives B, G, R, A.
  const QImage bgra = image.convertToFormat(QImage::Format_RGBA8888).rgbSwapped();
  flow::ShotImage shot;
  shot.width = static_cast<uint32_t>(bgra.width());
  shot.height = static_cast<uint32_t>(bgra.height());
  const size_t row = static_cast<size_t>(shot.width) * 4;
  shot.bgra.resize(row * shot.height);
  for (uint32_t y = 0; y < shot.height; ++y)
    std::memcpy(shot.bgra.data() + y * row, bgra.constScanLine(static_cast<int>(y)), row);
  return shot;
}

bool too_many_pixels(int width, int height) {
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels;
}

uint64_t bgra_bytes(uint32_t width, uint32_t height) { return uint64_t{width} * height * 4; }

PictureError too_large(uint64_t width, uint64_t height) {
  return picture_error(PictureFault::TooLarge, "image too large: " + std::to_string(width) + " x " +
                                                   std::to_string(height) + " pixels");
}

// A task of the pool that ended without its answer (it threw something other than an
// allocation failure, which load_image_file answers itself): the picture is not opened.
PictureError lane_failure(const std::string& error) {
  return picture_error(PictureFault::Damaged, error);
}

void toast(const char* key, const i18n::Args& args = {}) { services().toast(key, args); }

// What recognising a picture of this size holds beside its pixels: the engines that read it (the
// calling thread's alone for a small page, the pool's for a large one) and the prepared copy.
uint64_t recognition_bytes(uint32_t width, uint32_t height) {
  namespace op = vexil_capture::ocr_parallel;
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t engines = pixels < op::MIN_PARALLEL_PIXELS ? 1 : op::worker_count();
  return engines * (op::ENGINE_MIB << 20) + pixels * 4;
}

// One log line with the path (escaped) and the reason, and the toast that tells it.
void refuse_picture(const std::string& file, const PictureError& error) {
  shell::dlog::warn("url scheme: picture refused: " + escape_controls(file) + ": " +
                    escape_controls(error.text));
  // Named as stored, with what could turn or hide the text around it left out.
  const std::string name =
      vexil_core::without_reordering(std::filesystem::path(file).filename().string());
  toast(refusal_message_id(error), {{"name", name}});
  shell::return_freed_memory();  // a decode may have come far before it was refused
}

}  // namespace

void image_file_flow(AppState& app, std::optional<std::filesystem::path> path, ImageSink sink) {
  if (!path) {
    // The chooser answers later, never in a nested loop that would block a picker.
    services().choose_file(i18n::manager::t("shot-pick-image"),
                           app.settings.screenshot.screenshot_dir(),
                           [app = AppRef(&app), sink](std::optional<std::string> picked) {
                             if (picked && app)
                               image_file_flow(*app, std::filesystem::path(*picked), sink);
                           });
    return;
  }
  std::string file = path->string();
  auto admitted = picture_budget().admit();
  if (!admitted) {
    refuse_picture(file, vexil_app::shot_image_overlay::too_many_requests());
    return;
  }
  auto lease =
      std::make_shared<vexil_app::shot_image_overlay::DecodeBudget::Lease>(std::move(*admitted));
  auto arrived = std::make_shared<std::atomic<bool>>(false);
  // A picture for the editor shows the editor's place at once; elsewhere a toast tells it.
  const uint64_t opening = sink == annotate_sink ? editor::begin_opening(app) : 0;
  const AppRef guarded(&app);
  if (opening == 0)
    QTimer::singleShot(kOpeningNoticeMs, qApp, [guarded, arrived] {
      if (!arrived->load() && guarded) toast("shot-picture-opening");
    });
  shell::in_lane(
      shell::Lane::Decode,
      [guarded, file, sink, arrived, opening,
       lease = std::move(lease)]() mutable -> std::function<void()> {
        auto image = load_image_file(file, std::move(lease));
        return [guarded, image = std::move(image), file, sink, arrived, opening]() mutable {
          arrived->store(true);
          if (!guarded || !image) {
            editor::end_opening(opening);
            if (guarded) refuse_picture(file, image.error());
            return;
          }
          editor::hand_opening_to_next_editor(opening);
          sink(*guarded, std::move(*image));
        };
      },
      [guarded, file, arrived, opening](const std::string& error) {
        arrived->store(true);
        editor::end_opening(opening);
        if (guarded) refuse_picture(file, lane_failure(error));
      });
}

// A pin or an editor shows the picture for as long as the user keeps it: it is no longer on its
// way, and its request and bytes leave the budget, which counts only the pictures in flight.
void pin_sink(AppState& app, flow::ShotImage image) {
  image.hold.reset();
  flow::open_shot_pin_with(app, std::move(image));
}
void annotate_sink(AppState& app, flow::ShotImage image) {
  image.hold.reset();
  flow::open_shot_annotate_for_image(app, std::move(image));
}
void present_sink(AppState& app, flow::ShotImage image) {
  flow::present_shot(app, std::move(image));
}

void text_from_file(AppState& app, const std::filesystem::path& path, bool keep_linebreaks) {
  std::string file = path.string();
  auto admitted = picture_budget().admit();
  if (!admitted) {
    refuse_picture(file, vexil_app::shot_image_overlay::too_many_requests());
    return;
  }
  auto lease =
      std::make_shared<vexil_app::shot_image_overlay::DecodeBudget::Lease>(std::move(*admitted));
  const AppRef guarded(&app);
  shell::in_background(
      [guarded, file, keep_linebreaks,
       lease = std::move(lease)]() mutable -> std::function<void()> {
        std::optional<std::string> text;
        std::optional<PictureError> refused;
        const auto budget = lease;
        auto image = load_image_file(file, std::move(lease), kMaxTextPixels);
        // Recognition's own memory counts beside the pixels, so that a flood of links waits
        // for room instead of making an engine for each.
        if (image.ok())
          if (auto room =
                  budget->reserve(budget->bytes() + recognition_bytes(image->width, image->height));
              !room.ok())
            image = vexil_core::Err{room.error()};
        if (image.ok()) {
          auto recognised = vexil_capture::recognize_text(image->bgra, image->width, image->height);
          if (recognised.ok()) text = std::move(recognised.value());
        } else {
          refused = image.error();
        }
        image = vexil_core::Err{PictureError{}};  // the pixels and their lease go here, off the
                                                  // main thread
        return [guarded, text = std::move(text), refused, file, keep_linebreaks] {
          if (!guarded) return;
          if (refused) {
            refuse_picture(file, *refused);
            return;
          }
          if (!text) {
            toast("shot-failed");
            return;
          }
          QString out = QString::fromStdString(*text);
          if (!keep_linebreaks) out = single_spaced(out);
          if (out.trimmed().isEmpty()) {
            toast("shot-ocr-empty");
            return;
          }
          QGuiApplication::clipboard()->setText(out);
          toast("shot-text-copied");
        };
      },
      [guarded, file](const std::string& error) {
        if (guarded) refuse_picture(file, lane_failure(error));
      });
}

void image_from_clipboard(AppState& app) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) {
    toast("shot-clipboard-no-image");
    return;
  }
  // Qt hands the clipboard's image over already decoded; converting it runs on the pool.
  QImage image = qvariant_cast<QImage>(data->imageData());
  shell::in_background([guarded = AppRef(&app),
                        image = std::move(image)]() -> std::function<void()> {
    std::optional<flow::ShotImage> shot;
    if (!image.isNull() && !too_many_pixels(image.width(), image.height())) shot = to_shot(image);
    const bool too_large = !image.isNull() && !shot;
    const std::string size = std::to_string(image.width()) + " x " + std::to_string(image.height());
    return [guarded, shot = std::move(shot), too_large, size]() mutable {
      if (!guarded) return;
      if (too_large)
        shell::dlog::warn("url scheme: clipboard picture refused: image too large: " + size +
                          " pixels");
      if (!shot) {
        toast("shot-clipboard-no-image");
        return;
      }
      flow::open_shot_annotate_for_image(*guarded, std::move(*shot));
    };
  });
}

bool is_shot_package(const std::filesystem::path& path) {
  const QString lower = QString::fromStdString(path.extension().string()).toLower();
  return lower == QStringLiteral(".glim") || lower == QStringLiteral(".annot");
}

void package_flow(AppState& app, const std::filesystem::path& path) {
  const uint64_t opening = editor::begin_opening(app);
  shell::in_background(
      [guarded = AppRef(&app), path, opening]() -> std::function<void()> {
        auto loaded = vexil_app::shot_package::load_shot_package(path);
        std::shared_ptr<const flow::ShotPackage> package;
        vexil_app::shot_package::PackageError error;
        if (loaded.ok())
          package = std::make_shared<const flow::ShotPackage>(std::move(loaded.value()));
        else
          error = loaded.error();
        return [guarded, package, error, path, opening] {
          if (!guarded || !package) editor::end_opening(opening);
          if (!guarded) return;
          if (!package) {
            shell::dlog::warn("url scheme: shot-package-open-failed " +
                              escape_controls(path.string()) +
                              ": err=" + escape_controls(error.text));
            const auto message = windows::package_open_failure(error, path);
            toast(message.id.c_str(), message.args);
            return;
          }
          editor::hand_opening_to_next_editor(opening);
          flow::open_shot_annotate_package(*guarded, package);
        };
      },
      [opening](const std::string&) { editor::end_opening(opening); });
}

void open_file(AppState& app, const std::filesystem::path& path) {
  if (vexil_app::library::is_project_bundle_name(path.filename().string())) return;
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  const bool no_extension = dot == std::string::npos || dot == 0 || name == "..";
  std::error_code ec;
  if (no_extension && std::filesystem::is_directory(path, ec)) return;
  if (is_shot_package(path)) return package_flow(app, path);
  const QString ext = QString::fromStdString(path.extension().string()).toLower();
  static const QStringList kImages = {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".webp"};
  if (kImages.contains(ext)) image_file_flow(app, path, annotate_sink);
}

vexil_app::shot_image_overlay::DecodeBudget& picture_budget() {
  return vexil_app::shot_image_overlay::picture_budget();
}

const char* refusal_message_id(const PictureError& error) {
  switch (error.fault) {
    case PictureFault::TooLarge:
    case PictureFault::OutOfMemory:
      return "shot-picture-too-large";
    case PictureFault::Busy:
      return "shot-picture-busy";
    case PictureFault::Crowded:
      return "shot-picture-crowded";
    case PictureFault::NotAPicture:
      return "shot-open-failed-not-a-picture";
    case PictureFault::Damaged:
      return "shot-open-failed-damaged";
    case PictureFault::Unreadable:
      break;
  }
  const auto is = [&error](std::errc code) { return error.io == code; };
  if (is(std::errc::no_such_file_or_directory) || is(std::errc::not_a_directory))
    return "shot-open-failed-missing";
  if (is(std::errc::permission_denied) || is(std::errc::operation_not_permitted))
    return "shot-open-failed-no-access";
  if (is(std::errc::invalid_argument) || is(std::errc::is_a_directory) ||
      is(std::errc::too_many_symbolic_link_levels))
    return "shot-open-failed-not-a-file";
  return "shot-open-failed-damaged";
}

vexil_core::Result<flow::ShotImage, PictureError> load_image_file(
    const std::string& path,
    std::shared_ptr<vexil_app::shot_image_overlay::DecodeBudget::Lease> lease,
    uint64_t max_pixels) try {
  namespace overlay = vexil_app::shot_image_overlay;
  using vexil_core::Err;
  // Regular files only (a FIFO or a device would block or never end), refused from their size.
  auto bytes = overlay::read_image_file(path);
  if (!bytes.ok()) return Err{bytes.error()};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()),
                                      bytes->size());
  flow::ShotImage shot;
  shot.path = path;
  // Checked before any wait for room: a picture its data cannot hold is refused at once.
  auto size = overlay::claimed_image_size(data);
  if (size.ok() && *size && uint64_t{(*size)->width} * (*size)->height > max_pixels)
    return Err{too_large((*size)->width, (*size)->height)};
  if (size.ok()) {
    if (lease && *size) {
      auto room = lease->reserve(bgra_bytes((*size)->width, (*size)->height));
      if (!room.ok()) return Err{room.error()};
    }
    auto image = overlay::decode_image_bgra(data);
    *bytes = std::string();
    if (!image.ok()) return Err{image.error()};
    shot.width = image->width;
    shot.height = image->height;
    shot.bgra = std::move(image->pixels);
  } else if (!overlay::known_image_format(data)) {
    // Formats the decoder does not know (BMP and the like) go through Qt, within the same limit.
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return Err{size.error()};
    const QSize claimed = reader.size();
    if (claimed.isValid() && (too_many_pixels(claimed.width(), claimed.height()) ||
                              uint64_t(claimed.width()) * uint64_t(claimed.height()) > max_pixels))
      return Err{too_large(static_cast<uint64_t>(claimed.width()),
                           static_cast<uint64_t>(claimed.height()))};
    if (lease && claimed.isValid()) {
      auto room = lease->reserve(bgra_bytes(static_cast<uint32_t>(claimed.width()),
                                            static_cast<uint32_t>(claimed.height())));
      if (!room.ok()) return Err{room.error()};
    }
    QImage image = reader.read();
    if (image.isNull())
      return Err{picture_error(PictureFault::Damaged, reader.errorString().toStdString())};
    if (too_many_pixels(image.width(), image.height()))
      return Err{
          too_large(static_cast<uint64_t>(image.width()), static_cast<uint64_t>(image.height()))};
    shot = to_shot(image);
    shot.path = path;
  } else {
    return Err{size.error()};
  }
  if (lease) {
    // A picture whose header gave no size is counted now that it is decoded.
    if (lease->bytes() == 0) {
      auto room = lease->reserve(shot.bgra.size());
      if (!room.ok()) return Err{room.error()};
    }
    shot.hold = std::move(lease);
  }
  return shot;
} catch (const std::bad_alloc&) {
  return vexil_core::Err{picture_error(PictureFault::OutOfMemory, "out of memory")};
}

QString single_spaced(const QString& text) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  return text.split(kSpace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

}  // namespace vexil_ui::run::url_commands
