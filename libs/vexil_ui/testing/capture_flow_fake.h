// A capture flow that records every call as one line ("open_shot_area_picker_with 0",
// "run_shot_capture_from area 1930 20 300 200"), installed while the fake lives.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "vexil_ui/flow/flow.h"

namespace vexil_ui::testing {

class RecordingCaptureFlow : public flow::CaptureFlow {
 public:
  using AppState = state::AppState;
  using Target = vexil_capture::CaptureTarget;

  void open_shot_takeover_prompt(AppState& app) override;
  void open_shot_area_picker_with(AppState& app, flow::ShotPickerMode mode,
                                  const flow::AreaPickerOptions& options) override;
  void run_shot_capture_from(AppState& app, const Target& target, flow::PickerStill still) override;
  void run_append_capture_from(AppState& app, const Target& target,
                               flow::PickerStill still) override;
  void cancel_annotate_append(AppState& app) override;
  void run_shot_ocr_to_clipboard(AppState& app, const Target& target,
                                 flow::PickerStill still) override;
  void capture_fullscreen_on(AppState& app, std::optional<uint32_t> display) override;
  void open_shot_window_picker(AppState& app) override;
  void start_timed_shot_target(AppState& app, uint32_t delay_secs, const flow::TimedTarget& target,
                               flow::ShotIntent intent) override;
  void open_shot_scroller_ex(AppState& app, const Target::Area& rect, bool start,
                             bool autoscroll) override;
  void start_shot_translate(AppState& app) override;
  void run_shot_ocr(AppState& app, const Target& target, flow::PickerStill still) override;
  void run_shot_qr(AppState& app, const Target& target, flow::PickerStill still) override;
  void run_shot_translate(AppState& app, const Target& target, flow::PickerStill still) override;
  void open_shot_history(AppState& app) override;
  void restore_latest_shot(AppState& app) override;
  void open_shot_pin_with(AppState& app, flow::ShotImage image) override;
  void open_shot_annotate_for_image(AppState& app, flow::ShotImage image,
                                    std::shared_ptr<const flow::ShotPackage> package) override;
  void open_shot_annotate_package(AppState& app,
                                  std::shared_ptr<const flow::ShotPackage> package) override;
  void present_shot(AppState& app, flow::ShotImage image) override;
  void open_settings_tab(AppState& app, std::optional<std::string> tab) override;
  void open_display_picker(AppState& app) override;
  void open_window_picker(AppState& app) override;
  void start_record_area(AppState& app) override;
  void start_record_window(AppState& app) override;
  void start_record_mobile(AppState& app) override;
  void start_or_countdown(AppState& app) override;
  void toggle_pause(AppState& app) override;
  void begin_save(AppState& app) override;
  void cancel_recording(AppState& app) override;
  void restart_recording(AppState& app) override;
  void switch_to_capture_control_bar(AppState& app) override;
  void hide_idle_capture_bar(AppState& app) override;
  void close_speaker_notes(AppState& app) override;
  void close_source_pickers(AppState& app) override;
  void close_bar_dropdown(AppState& app) override;
  void reveal_project_in_finder(AppState& app) override;
  void region_playback_app_active(AppState& app, bool active) override;
  void ui_shot_show_pick_badges(AppState& app) override;
  void ui_shot_capture_picked_window(AppState& app, uint8_t badge) override;
  void ui_shot_cancel_pick(AppState& app) override;

  std::vector<std::string>& calls() { return *calls_; }
  // The frozen still of the last capture run.
  flow::PickerStill last_still;
  // The options the area picker was last opened with.
  flow::AreaPickerOptions last_area_options;
  // The last image handed to a window.
  std::shared_ptr<flow::ShotImage> last_image = std::make_shared<flow::ShotImage>();
  // When each image was handed to the editor, taken as the call came (a test polling the calls
  // sees them later on a loaded machine).
  std::vector<std::chrono::steady_clock::time_point> annotate_image_times;

 private:
  void note(std::string line) { calls_->push_back(std::move(line)); }
  std::shared_ptr<std::vector<std::string>> calls_ = std::make_shared<std::vector<std::string>>();
};

// Installs a RecordingCaptureFlow for the lifetime of the guard and puts the default back.
class ScopedCaptureFlow {
 public:
  ScopedCaptureFlow();
  ~ScopedCaptureFlow();
  ScopedCaptureFlow(const ScopedCaptureFlow&) = delete;
  ScopedCaptureFlow& operator=(const ScopedCaptureFlow&) = delete;

  RecordingCaptureFlow& operator*() { return *flow_; }
  RecordingCaptureFlow* operator->() { return flow_; }
  std::vector<std::string>& calls() { return flow_->calls(); }

 private:
  RecordingCaptureFlow* flow_;
};

}  // namespace vexil_ui::testing
