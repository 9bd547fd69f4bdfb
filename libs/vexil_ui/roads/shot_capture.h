// The screenshot road from a target to the user: the capture run and its background job, the
// delivery of the finished shot to the windows that ask for it (the clipboard and the file go
// through windows/shared/shot_output/shot_output.h), and the timed shot with its countdown.
// `ShotCaptureFlow` (shot_capture_flow.cpp) fills the capture flow's entry points with them.
// Main thread only, except where a function says otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

class QObject;

namespace vexil_ui::roads {

using windows::FinishedShot;

// The capture: the annotate fast path with a picker's still, or a capture job (from the still,
// or afresh once our windows are off the screen) whose shot is presented or whose error says
// "Screenshot failed". Jobs wait their turn in the capture line (capture_line.h) with the pending
// intent they took; a request the full line turns away says "busy".
void run_shot_capture(state::AppState& app, const vexil_capture::CaptureTarget& target,
                      flow::PickerStill still);
// Display `display` (from 1) or the one under the pointer (edges inside; the earlier display
// wins; none: the first).
void capture_fullscreen(state::AppState& app, std::optional<uint32_t> display);
// The session's number of the display under the pointer, as above (0 without displays).
uint32_t display_under(std::optional<vexil_capture::Point> pointer,
                       const std::vector<vexil_capture::ContentDisplay>& displays);

// Opens the editor for a finished shot with the picker annotations of its session.
void open_annotate_for_shot(state::AppState& app, FinishedShot shot);

// The intent decides, then the after-capture settings: the pending intent (taken and set back to
// the default), or the one a capture took with it when it was asked for.
void deliver_shot_result(state::AppState& app, FinishedShot shot);
void deliver_shot_result(state::AppState& app, FinishedShot shot, state::ShotIntent intent);

// The countdown of `delay_secs` (1 to 60), then the shot of `target` delivered by `intent`.
// No target: the display under the pointer when the countdown ends.
void start_timed_shot(state::AppState& app, uint32_t delay_secs, const flow::TimedTarget& target,
                      state::ShotIntent intent);
// Stops a counting timed shot: its number moves on and its countdown closes.
void cancel_timed_shot(state::AppState& app);

// The capture flow with these entry points; the others keep the logging default.
class ShotCaptureFlow : public flow::CaptureFlow {
 public:
  void open_shot_area_picker_with(state::AppState& app, state::ShotPickerMode mode,
                                  const flow::AreaPickerOptions& options) override;
  void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             flow::PickerStill still) override;
  void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) override;
  void open_shot_window_picker(state::AppState& app) override;
  // A previous area the screens no longer hold whole says so instead of a clipped picture.
  void shot_previous_area(state::AppState& app) override;
  void start_timed_shot_target(state::AppState& app, uint32_t delay_secs,
                               const flow::TimedTarget& target, state::ShotIntent intent) override;
  void present_shot(state::AppState& app, flow::ShotImage image) override;
  void open_shot_annotate_for_image(state::AppState& app, flow::ShotImage image,
                                    std::shared_ptr<const flow::ShotPackage> package) override;
  void open_shot_annotate_package(state::AppState& app,
                                  std::shared_ptr<const flow::ShotPackage> package) override;
  void open_shot_pin_with(state::AppState& app, flow::ShotImage image) override;
  // The newest shot of the history, read on the worker pool, presented as after a capture.
  void restore_latest_shot(state::AppState& app) override;
  void open_shot_takeover_prompt(state::AppState& app) override;
  void open_shot_scroller_ex(state::AppState& app, const vexil_capture::CaptureTarget::Area& rect,
                             bool start, bool autoscroll) override;
  // Text, QR codes and translation: the runs of the text window.
  void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                                 flow::PickerStill still) override;
  // Appending a capture to an open editor (append.h).
  void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                               flow::PickerStill still) override;
  void cancel_annotate_append(state::AppState& app) override;
  void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                    flow::PickerStill still) override;
  void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                   flow::PickerStill still) override;
  void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                          flow::PickerStill still) override;
  void start_shot_translate(state::AppState& app) override;
  // The badges over the program's own windows and the saving of the picked one.
  void ui_shot_show_pick_badges(state::AppState& app) override;
  void ui_shot_capture_picked_window(state::AppState& app, uint8_t badge) override;
  void ui_shot_cancel_pick(state::AppState& app) override;
  void region_playback_app_active(state::AppState& app, bool active) override;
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
FinishedShot finished_from(flow::ShotImage image);

}  // namespace vexil_ui::roads
