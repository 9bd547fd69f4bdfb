#include "vexil_app/screenshot/pipeline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/cursor.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/ascii.h"
#include "vexil_core/diag.h"
#include "vexil_core/fs.h"
#include "vexil_core/thread.h"
#include "vexil_core/timeline.h"

namespace vexil_app::screenshot {

namespace {

namespace stdfs = std::filesystem;
using vexil_capture::CaptureTarget;
using vexil_capture::StillImage;
using vexil_core::Err;

constexpr const char* kShotPrefix = "Glimmet-";
constexpr const char* kPinDragPrefix = "vexil-";
constexpr uint8_t kPngQuality = 90;
// Candidates tried before giving up on a free name.
constexpr int kMaxNameAttempts = 100000;

bool entry_present(const stdfs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

stdfs::path numbered(const stdfs::path& folder, const std::string& stem, int n,
                     const std::string& ext) {
  return folder / (n < 2 ? stem + ext : stem + "-" + std::to_string(n) + ext);
}

stdfs::path next_free_path(const stdfs::path& folder, const std::string& stem) {
  for (int n = 1;; ++n) {
    stdfs::path candidate = numbered(folder, stem, n, ".png");
    if (!entry_present(candidate) || n >= kMaxNameAttempts) return candidate;
  }
}

// Creates `first` (or the next free "-N" name beside it) with `bytes`; the path written.
ShotPath write_under_free_name(const stdfs::path& first, std::span<const uint8_t> bytes) {
  const stdfs::path folder = first.parent_path();
  const std::string stem = first.stem().native();
  const std::string ext = first.extension().native();
  for (int n = 1; n <= kMaxNameAttempts; ++n) {
    stdfs::path candidate = n == 1 ? first : numbered(folder, stem, n, ext);
    auto written = vexil_core::fs::write_new_file(candidate, bytes);
    if (written.ok()) return candidate;
    if (written.error() != std::errc::file_exists) return Err{ScreenshotError::io(written.error())};
  }
  return Err{ScreenshotError::io(std::make_error_code(std::errc::file_exists))};
}

// Creates a folder and its missing parents (0777 before the umask); an existing one is fine.
vexil_core::Result<void, ScreenshotError> make_folder(const stdfs::path& folder) {
  std::error_code ec;
  stdfs::create_directories(folder, ec);
  if (ec) return Err{ScreenshotError::io(ec)};
  return {};
}

// Encodes as PNG (scaled to 1x when asked) and writes under a free name; the path and the size
// written.
struct Written {
  stdfs::path path;
  uint32_t width;
  uint32_t height;
};
vexil_core::Result<Written, ScreenshotError> write_shot(std::span<const uint8_t> pixels,
                                                        uint32_t width, uint32_t height,
                                                        const std::optional<CaptureRect>& rect,
                                                        const settings::Settings& settings,
                                                        stdfs::path path) {
  path = with_png_extension(std::move(path));
  BgraImage scaled;
  if (settings.screenshot.retina_1x && rect && rect->width > 0 && rect->height > 0) {
    scaled = downscale_to_1x(pixels, width, height,
                             std::max(static_cast<double>(width) / rect->width, 1.0));
    pixels = scaled.pixels;
    width = scaled.width;
    height = scaled.height;
  }
  if (const stdfs::path parent = path.parent_path(); !parent.empty()) {
    VEXIL_TRY(make_folder(parent));
  }
  vexil_core::timeline::mark("encode start");
  VEXIL_TRY_ASSIGN(
      std::vector<uint8_t> bytes,
      encode_image(pixels, width, height, settings::ShotExportFormat::Png, kPngQuality));
  vexil_core::timeline::mark("encode end");
  VEXIL_TRY_ASSIGN(stdfs::path written, write_under_free_name(path, bytes));
  vexil_core::timeline::mark("file written");
  return Written{std::move(written), width, height};
}

StillAndLayout capture_and_recognize(
    const CaptureTarget& target, const settings::Settings& settings,
    vexil_capture::CaptureBackend backend,
    vexil_core::Result<vexil_capture::OcrLayout, vexil_capture::CaptureError> (*recognize)(
        std::span<const uint8_t>, uint32_t, uint32_t)) {
  auto still = vexil_capture::capture_still(backend, target, capture_options(settings));
  if (!still.ok()) return Err{ScreenshotError::capture(std::move(still).error())};
  auto layout = recognize(still->pixels, still->width, still->height);
  if (!layout.ok()) return Err{ScreenshotError::capture(std::move(layout).error())};
  return std::pair{std::move(still).value(), std::move(layout).value()};
}

}  // namespace

PipelineServices default_services() {
  return PipelineServices{vexil_capture::default_backend(), recording_stage::stage()};
}

ShotCaptureMode mode_of(const CaptureTarget& target) {
  if (std::holds_alternative<CaptureTarget::Window>(target.value)) return ShotCaptureMode::Window;
  if (std::holds_alternative<CaptureTarget::Area>(target.value)) return ShotCaptureMode::Area;
  return ShotCaptureMode::Display;
}

settings::StageOptions shot_stage_options(const settings::Settings& settings) {
  settings::StageOptions options;
  if (settings.screenshot.clean_desktop) {
    options = settings.recording.stage_options();
    options.hide_desktop_icons = true;
  }
  return options;
}

vexil_capture::CaptureFilterOptions capture_options(const settings::Settings& settings) {
  vexil_capture::CaptureFilterOptions o;
  o.include_menu_bar = settings.recording.include_menu_bar;
  o.exclude_own_windows = !settings.screenshot.include_vexil;
  o.window_only = true;
  return o;
}

namespace {

// How long a save on the capture road waits for another hold on the history.
constexpr std::chrono::milliseconds kCaptureRoadLockWait{150};
// How often the background listing waits out a hold (each wait ScreenshotLibrary::kLockWait).
constexpr int kBackgroundTries = 8;

// Lists a saved shot once the history is free, off the capture road. Given up after a few
// waits (or when no thread can start): the shot stays unlisted, and the next start lists it.
void record_in_background(stdfs::path folder, uint32_t retention, ShotEntry entry) {
  auto started = vexil_core::spawn_named(
      "vexil-shot-history", [folder = std::move(folder), retention, entry = std::move(entry)] {
        std::error_code last;
        for (int i = 0; i < kBackgroundTries; ++i) {
          auto recorded =
              ScreenshotLibrary::read(folder, retention, std::nullopt).try_record(entry);
          if (recorded.ok()) return;
          last = recorded.error();
          if (last != std::errc::device_or_resource_busy) break;
        }
        vexil_core::diag::SINK.warn("history: " + entry.path.string() +
                                    " is kept but not listed: " + last.message());
      });
  if (!started.ok())
    vexil_core::diag::SINK.warn("history: " + entry.path.string() +
                                " is kept but not listed: " + started.error());
}

}  // namespace

vexil_core::Result<CapturedShot, ScreenshotError> ScreenshotPipeline::capture(
    const CaptureTarget& target, const settings::Settings& settings) {
  PipelineServices services = default_services();
  return capture(target, settings, services);
}

vexil_core::Result<CapturedShot, ScreenshotError> ScreenshotPipeline::capture(
    const CaptureTarget& target, const settings::Settings& settings, PipelineServices& services) {
  const bool applied = services.stage.apply_for_screenshot(shot_stage_options(settings));
  // In every outcome, once the capture is finished: put back a desktop tidied for this shot.
  struct Restore {
    recording_stage::DesktopStage& stage;
    ~Restore() { stage.restore_if_shot_owned(); }
  } restore{services.stage};
  if (applied) std::this_thread::sleep_for(services.settle);

  auto still = vexil_capture::capture_still(services.backend, target, capture_options(settings));
  if (!still.ok()) return Err{ScreenshotError::capture(std::move(still).error())};
  vexil_core::timeline::mark("still taken");
  return finish_capture(std::move(still).value(), mode_of(target), settings,
                        services.backend.provider);
}

vexil_core::Result<CapturedShot, ScreenshotError> finish_capture(
    StillImage still, ShotCaptureMode mode, const settings::Settings& settings) {
  return finish_capture(std::move(still), mode, settings,
                        vexil_capture::default_backend().provider);
}

vexil_core::Result<CapturedShot, ScreenshotError> finish_capture(
    StillImage still, ShotCaptureMode mode, const settings::Settings& settings,
    vexil_capture::ContentProvider& pointer) {
  CapturedShot shot;
  if (settings.screenshot.include_cursor) {
    // The pointer is drawn into the pixels that are saved and shown.
    if (auto image = pointer.cursor_image()) {
      shot.cursor = std::pair{image->at.x, image->at.y};
      draw_cursor(still, *image);
    } else if (auto p = pointer.pointer_location()) {
      shot.cursor = std::pair{p->x, p->y};
    }
  }
  if (settings.screenshot.auto_save_to_file) {
    const CaptureRect rect{still.rect.x, still.rect.y, still.rect.width, still.rect.height};
    VEXIL_TRY_ASSIGN(
        stdfs::path saved,
        ScreenshotPipeline::save(still.pixels, still.width, still.height, mode, rect, settings));
    shot.saved_path = std::move(saved);
  }
  if (settings.screenshot.retina_1x) {
    const double factor =
        std::max(static_cast<double>(still.width) / std::max(still.rect.width, 1.0), 1.0);
    BgraImage scaled = downscale_to_1x(still.pixels, still.width, still.height, factor);
    still.pixels = std::move(scaled.pixels);
    still.width = scaled.width;
    still.height = scaled.height;
  }
  shot.still = std::move(still);
  return shot;
}

ShotPath ScreenshotPipeline::save(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                  ShotCaptureMode mode, std::optional<CaptureRect> rect,
                                  const settings::Settings& settings) {
  const stdfs::path folder = settings.screenshot.screenshot_dir();
  VEXIL_TRY(make_folder(folder));
  // The first free name of the series, taken at the moment of writing.
  return save_to(pixels, width, height, mode, rect, settings,
                 folder / (kShotPrefix + local_timestamp() + ".png"));
}

ShotPath ScreenshotPipeline::save_to(std::span<const uint8_t> pixels, uint32_t width,
                                     uint32_t height, ShotCaptureMode mode,
                                     std::optional<CaptureRect> rect,
                                     const settings::Settings& settings, stdfs::path path) {
  VEXIL_TRY_ASSIGN(Written written,
                   write_shot(pixels, width, height, rect, settings, std::move(path)));
  // The picture is the user's whatever becomes of its listing: a history that cannot be written
  // keeps it unlisted (the next start lists it). The capture road waits on the history only a
  // moment; a longer hold by another program is waited out in the background.
  const stdfs::path folder = settings.screenshot.screenshot_dir();
  (void)make_folder(folder);  // without it the listing below fails and says so
  const uint32_t retention = std::max<uint32_t>(settings.screenshot.history_retention_days, 1);
  ShotEntry entry{written.path, unix_now(), written.width, written.height, mode, rect, false};
  auto recorded = ScreenshotLibrary::read(folder, retention, std::nullopt)
                      .try_record(entry, kCaptureRoadLockWait);
  if (recorded.ok()) {
    vexil_core::timeline::mark("history written");
  } else if (recorded.error() == std::errc::device_or_resource_busy) {
    record_in_background(folder, retention, std::move(entry));
  } else {
    vexil_core::diag::SINK.warn("history: " + written.path.string() +
                                " is kept but not listed: " + recorded.error().message());
  }
  return written.path;
}

ShotPath ScreenshotPipeline::record_saved(stdfs::path path, uint32_t width, uint32_t height,
                                          ShotCaptureMode mode, std::optional<CaptureRect> rect,
                                          const settings::Settings& settings) {
  const stdfs::path folder = settings.screenshot.screenshot_dir();
  VEXIL_TRY(make_folder(folder));
  const uint32_t retention = std::max<uint32_t>(settings.screenshot.history_retention_days, 1);
  ScreenshotLibrary library = ScreenshotLibrary::read(folder, retention, std::nullopt);
  if (auto recorded =
          library.try_record(ShotEntry{path, unix_now(), width, height, mode, rect, false});
      !recorded.ok())
    return Err{ScreenshotError::io(recorded.error())};
  vexil_core::timeline::mark("history written");
  return path;
}

size_t ScreenshotPipeline::adopt_unlisted_shots(const settings::Settings& settings) {
  const uint32_t retention = std::max<uint32_t>(settings.screenshot.history_retention_days, 1);
  return ScreenshotLibrary::read(settings.screenshot.screenshot_dir(), retention, std::nullopt)
      .adopt_unlisted();
}

StillAndLayout ScreenshotPipeline::capture_text_layout(const CaptureTarget& target,
                                                       const settings::Settings& settings) {
  return capture_text_layout(target, settings, vexil_capture::default_backend());
}

StillAndLayout ScreenshotPipeline::capture_text_layout(const CaptureTarget& target,
                                                       const settings::Settings& settings,
                                                       vexil_capture::CaptureBackend backend) {
  return capture_and_recognize(target, settings, backend, &vexil_capture::recognize_layout);
}

StillAndLayout ScreenshotPipeline::capture_qr_layout(const CaptureTarget& target,
                                                     const settings::Settings& settings) {
  return capture_qr_layout(target, settings, vexil_capture::default_backend());
}

StillAndLayout ScreenshotPipeline::capture_qr_layout(const CaptureTarget& target,
                                                     const settings::Settings& settings,
                                                     vexil_capture::CaptureBackend backend) {
  return capture_and_recognize(target, settings, backend, &vexil_capture::recognize_qr_layout);
}

stdfs::path next_shot_path(const stdfs::path& folder) {
  return next_free_path(folder, kShotPrefix + local_timestamp());
}

stdfs::path next_pin_drag_path(const stdfs::path& folder) {
  return next_free_path(folder, kPinDragPrefix + local_timestamp());
}

uint64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

std::string local_timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  if (now >= 0 && ::localtime_r(&now, &tm) != nullptr) {
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M-%S", &tm);
    if (n > 0) return std::string(buf, n);
  }
  return utc_timestamp(unix_now());
}

std::string utc_timestamp(uint64_t s) {
  // The civil date of a day number, 1970-01-01 being day 0 (proleptic Gregorian calendar).
  const uint64_t days = s / 86400;
  const uint64_t secs = s % 86400;
  const uint64_t z = days + 719468;
  const uint64_t era = z / 146097;
  const uint64_t doe = z - era * 146097;
  const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const uint64_t mp = (5 * doy + 2) / 153;
  const uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[96];
  std::snprintf(buf, sizeof buf,
                "%04" PRIu64 "-%02" PRIu64 "-%02" PRIu64 "-%02" PRIu64 "-%02" PRIu64 "-%02" PRIu64,
                year, month, day, secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

stdfs::path with_png_extension(stdfs::path path) {
  // The last component, ignoring trailing separators.
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return path;
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot != 0;
  if (has_ext) {
    if (vexil_core::ascii::lower(name.substr(dot + 1)) == "png") return path;
    text.resize(text.size() - (name.size() - dot));
  }
  return stdfs::path(text + ".png");
}

}  // namespace vexil_app::screenshot
