// The screenshot pipeline: turns a capture target into a finished still (the desktop tidied as
// the settings ask, the pointer position, the automatic save into the screenshot folder, scaling
// to one pixel per point), saves shots made elsewhere under generated names, records every saved
// shot in the history of the screenshot folder, and pairs a fresh still with text or QR
// recognition. It keeps no state. Every operation blocks (screen capture, file writes, child
// processes): call it from background threads, never from the main thread.
//
// A saved shot never replaces another file: it is created under a name that is still free,
// moving on to "-2", "-3", ... before the extension.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/still.h"

namespace vexil_app::settings {
struct Settings;
struct StageOptions;
}  // namespace vexil_app::settings
namespace vexil_app::recording_stage {
class DesktopStage;
}

namespace vexil_app::screenshot {

struct CapturedShot {
  // After scaling to 1x the pixels and pixel size are the scaled ones; the rectangle stays.
  vexil_capture::StillImage still;
  // The pointer in global points, when the settings ask for it and it could be read.
  std::optional<std::pair<double, double>> cursor;
  // The file of the automatic save.
  std::optional<std::filesystem::path> saved_path;
};

// What a capture works with.
struct PipelineServices {
  vexil_capture::CaptureBackend backend;
  recording_stage::DesktopStage& stage;
  // The pause after the stage changed the screen, so that it has settled before the capture.
  std::chrono::milliseconds settle{300};
};
// The process-wide capture backend and desktop stage.
PipelineServices default_services();

// The mode a fresh capture of `target` records (an iOS device counts as a display).
ShotCaptureMode mode_of(const vexil_capture::CaptureTarget& target);
// What the desktop stage tidies for a screenshot: nothing unless `clean_desktop` is set, then
// the recording's stage options with the desktop icons hidden.
settings::StageOptions shot_stage_options(const settings::Settings& settings);
// The capture options of every still taken here.
vexil_capture::CaptureFilterOptions capture_options(const settings::Settings& settings);

using ShotPath = vexil_core::Result<std::filesystem::path, ScreenshotError>;
using StillAndLayout =
    vexil_core::Result<std::pair<vexil_capture::StillImage, vexil_capture::OcrLayout>,
                       ScreenshotError>;

class ScreenshotPipeline {
 public:
  ScreenshotPipeline() = delete;

  // Tidies the desktop when `clean_desktop` is set (waiting for it to settle), captures, finishes
  // the capture and, in every outcome, puts back a desktop it tidied (in the background).
  static vexil_core::Result<CapturedShot, ScreenshotError> capture(
      const vexil_capture::CaptureTarget& target, const settings::Settings& settings);
  static vexil_core::Result<CapturedShot, ScreenshotError> capture(
      const vexil_capture::CaptureTarget& target, const settings::Settings& settings,
      PipelineServices& services);

  // Saves into the screenshot folder (created when missing) under "Glimmet-<stamp>.png" or the
  // next free "-N" name; the path written.
  static ShotPath save(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                       ShotCaptureMode mode, std::optional<CaptureRect> rect,
                       const settings::Settings& settings);
  // Saves as PNG at `path` (its extension made "png"; the next free "-N" name when it is taken),
  // scaled to 1x when `retina_1x` is set and `rect` has a size, and records it in the history of
  // the screenshot folder; the path written. A history that cannot be written fails no save: the
  // shot stays (told to the log) and the next start lists it; a history held by another program
  // is waited for only a moment here and the listing finishes in the background.
  static ShotPath save_to(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                          ShotCaptureMode mode, std::optional<CaptureRect> rect,
                          const settings::Settings& settings, std::filesystem::path path);
  // Adds a saved file to the history of the screenshot folder (wherever the file is). A history
  // file that cannot be written is an error (the file stays).
  static ShotPath record_saved(std::filesystem::path path, uint32_t width, uint32_t height,
                               ShotCaptureMode mode, std::optional<CaptureRect> rect,
                               const settings::Settings& settings);

  // Puts back into the history of the screenshot folder the shots a killed process left
  // unlisted or under temporary names (ScreenshotLibrary::adopt_unlisted); how many. For the
  // start of the program, off the main thread.
  static size_t adopt_unlisted_shots(const settings::Settings& settings);

  // A still with its recognised text or QR codes; the desktop is not tidied.
  static StillAndLayout capture_text_layout(const vexil_capture::CaptureTarget& target,
                                            const settings::Settings& settings);
  static StillAndLayout capture_text_layout(const vexil_capture::CaptureTarget& target,
                                            const settings::Settings& settings,
                                            vexil_capture::CaptureBackend backend);
  static StillAndLayout capture_qr_layout(const vexil_capture::CaptureTarget& target,
                                          const settings::Settings& settings);
  static StillAndLayout capture_qr_layout(const vexil_capture::CaptureTarget& target,
                                          const settings::Settings& settings,
                                          vexil_capture::CaptureBackend backend);
};

// The pointer position, the automatic save and the scaling to 1x, as the settings ask. An error
// of the save ends it. The pointer is read from `pointer` (the default backend's provider when
// not given).
vexil_core::Result<CapturedShot, ScreenshotError> finish_capture(
    vexil_capture::StillImage still, ShotCaptureMode mode, const settings::Settings& settings);
vexil_core::Result<CapturedShot, ScreenshotError> finish_capture(
    vexil_capture::StillImage still, ShotCaptureMode mode, const settings::Settings& settings,
    vexil_capture::ContentProvider& pointer);

// folder / "Glimmet-<stamp>.png", or "-2", "-3", ... before ".png" while a file of that name is
// there.
std::filesystem::path next_shot_path(const std::filesystem::path& folder);
// The same with "vexil-<stamp>" (shots dragged out of pinned shots).
std::filesystem::path next_pin_drag_path(const std::filesystem::path& folder);
// The local date and time for file names, "2026-12-13-18-03-12"; never fails (UTC when the
// local time cannot be had).
std::string local_timestamp();
// The same layout for `unix_seconds` in UTC (year with at least four digits).
std::string utc_timestamp(uint64_t unix_seconds);
// Whole seconds since 1970-01-01 00:00 UTC; 0 when the clock reads earlier.
uint64_t unix_now();
// The path with the extension "png" (kept when it is "png" in any letter case).
std::filesystem::path with_png_extension(std::filesystem::path path);

}  // namespace vexil_app::screenshot
