// The screenshot road from a target to the user: the capture run and its background job, the
// delivery of the finished shot (clipboard, file, the windows that ask for it), the timed shot
// with its countdown, and GIF files put on the clipboard. `ShotCaptureFlow` fills the capture
// flow's entry points with them. Main thread only, except where a function says otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/windows/capture/flow.h"

class QObject;

namespace vexil_ui::windows {

using FinishedShot = vexil_app::shot_delivery::ShotImage;

// What the road works with; tests replace any of them.
struct ShotServices {
  // A fresh capture of a target (blocking: runs in the background job).
  std::function<vexil_core::Result<vexil_app::screenshot::CapturedShot,
                                   vexil_app::screenshot::ScreenshotError>(
      const vexil_capture::CaptureTarget&, const vexil_app::settings::Settings&)>
      capture;
  // The permission gate: true while the screen can be captured.
  std::function<bool()> screen_available;
  // The pointer in global points and the display rectangles in list order.
  std::function<std::optional<vexil_capture::Point>()> pointer;
  std::function<std::vector<vexil_capture::Rect>()> displays;
  // The default look of finished shots (of the opening background preset).
  std::function<vexil_app::shot_delivery::ShotLook()> look;
  // Runs `fn` after `delay` on the main thread unless `context` is gone: the 120 ms pause and
  // the countdown's seconds.
  std::function<void(std::chrono::milliseconds delay, const QObject* context,
                     std::function<void()> fn)>
      after;
  // The screenshot's desktop stage (blocking: runs on the worker pool), and putting back a stage
  // applied for a shot (returns at once).
  std::function<void(const vexil_app::settings::StageOptions&)> stage_desktop;
  std::function<void()> restore_desktop;
  // The picker opener (the picker's own code fills it); empty: no picker.
  std::function<void(state::AppState&, ShotPickerMode, const AreaPickerOptions&)> open_area_picker;
  static ShotServices system();
};
ShotServices& shot_services();

// The road's own state beside `AppState`.
struct ShotRuntime {
  std::optional<FinishedShot> latest_shot;
  // Raised by every start and every cancel of a timed shot.
  uint64_t timed_shot_seq = 0;
  // The annotations drawn on the picker of a session, for that session's shot.
  std::optional<vexil_app::shot_delivery::PickerAnnotations> pending_picker_annotations;
  uint64_t picker_session = 0;
  // Raised by every clipboard copy; a copy whose job ends after a later one was started drops.
  uint64_t clipboard_generation = 0;
};
ShotRuntime& shot_runtime();

// The capture: the annotate fast path with a picker's still, or a capture job (from the still,
// or after 120 ms afresh) whose shot is presented or whose error says "Screenshot failed".
void run_shot_capture(state::AppState& app, const vexil_capture::CaptureTarget& target,
                      PickerStill still);
// Display `display` (from 1) or the one under the pointer (edges inside; the earlier display
// wins; none: the first).
void capture_fullscreen(state::AppState& app, std::optional<uint32_t> display);
uint32_t display_under(std::optional<vexil_capture::Point> pointer,
                       const std::vector<vexil_capture::Rect>& displays);

// Opens the editor for a finished shot with the picker annotations of its session.
void open_annotate_for_shot(state::AppState& app, FinishedShot shot);

// The intent decides, then the after-capture settings.
void deliver_shot_result(state::AppState& app, FinishedShot shot);
// Puts the shot's PNG on the clipboard (encoded in the background); "Copied to clipboard" when
// `toast` is set.
void copy_shot_to_clipboard(state::AppState& app, FinishedShot shot, bool toast);
// Saves into the screenshot folder in the background; `done` gets the path, or none after the
// failure was logged and shown.
void save_shot(state::AppState& app, FinishedShot shot,
               std::function<void(std::optional<std::filesystem::path>)> done);

// The countdown of `delay_secs` (1 to 60), then the shot of `target` delivered by `intent`.
// No target: the display under the pointer when the countdown ends.
void start_timed_shot(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                      ShotIntent intent);
// Stops a counting timed shot: its number moves on and its countdown closes.
void cancel_timed_shot(state::AppState& app);

// Puts a GIF file on the clipboard as image/gif with its URI; the file is read in the
// background. `done` (may be empty) gets the error text or an empty string.
void copy_gif_file(const std::filesystem::path& path, std::function<void(std::string)> done);

// The capture flow with these entry points; the others keep the logging default.
class ShotCaptureFlow : public CaptureFlow {
 public:
  void open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                  const AreaPickerOptions& options) override;
  void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             PickerStill still) override;
  void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) override;
  void open_shot_window_picker(state::AppState& app) override;
  void start_timed_shot_target(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                               ShotIntent intent) override;
  void present_shot(state::AppState& app, ShotImage image) override;
  void open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                    std::shared_ptr<const ShotPackage> package) override;
  void open_shot_annotate_package(state::AppState& app,
                                  std::shared_ptr<const ShotPackage> package) override;
  void open_shot_pin_with(state::AppState& app, ShotImage image) override;
  // The newest shot of the history, read on the worker pool, presented as after a capture.
  void restore_latest_shot(state::AppState& app) override;
  void open_shot_takeover_prompt(state::AppState& app) override;
  void open_shot_scroller_ex(state::AppState& app, const vexil_capture::CaptureTarget::Area& rect,
                             bool start, bool autoscroll) override;
  // Text, QR codes and translation: the runs of the text window.
  void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                                 PickerStill still) override;
  void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                    PickerStill still) override;
  void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                   PickerStill still) override;
  void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                          PickerStill still) override;
  void start_shot_translate(state::AppState& app) override;
  // The badges over the program's own windows and the saving of the picked one.
  void ui_shot_show_pick_badges() override;
  void ui_shot_capture_picked_window(uint8_t badge) override;
  void ui_shot_cancel_pick() override;
  void region_playback_app_active(bool active) override;
  void open_shot_history(state::AppState& app) override;
  void switch_to_capture_control_bar(state::AppState& app) override;
  void close_source_pickers(state::AppState& app) override;
  void close_speaker_notes(state::AppState& app) override;
  void open_display_picker(state::AppState& app) override;
  void open_window_picker(state::AppState& app) override;
  void start_record_window(state::AppState& app) override;
  void start_record_mobile(state::AppState& app) override;
  void start_record_area(state::AppState& app) override;
  void hide_idle_capture_bar(state::AppState& app) override;
  void close_bar_dropdown(state::AppState& app) override;
};

// The windows' image as a finished shot (the rectangle {0, 0, w, h} when it has none).
FinishedShot finished_from(ShotImage image);

}  // namespace vexil_ui::windows
