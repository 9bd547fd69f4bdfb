#include "vexil_ui/flow/flow.h"

#include <string>
#include <utility>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::flow {

namespace {

void not_built(const char* function) {
  shell::dlog::warn(std::string(function) + ": not built yet");
}

// The flow before the program installs its own: each screenshot-side call is logged, so the tray,
// the hotkeys, the actions and the URL commands run up to this point.
class UnwiredFlow final : public CaptureFlow {
 public:
  void open_shot_takeover_prompt(state::AppState& app) override;
  void open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                  const AreaPickerOptions& options) override;
  void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             PickerStill still) override;
  void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                               PickerStill still) override;
  void cancel_annotate_append(state::AppState& app) override;
  void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                                 PickerStill still) override;
  void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) override;
  void open_shot_window_picker(state::AppState& app) override;
  void start_timed_shot_target(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                               ShotIntent intent) override;
  void open_shot_scroller_ex(state::AppState& app, const vexil_capture::CaptureTarget::Area& rect,
                             bool start, bool autoscroll) override;
  void start_shot_translate(state::AppState& app) override;
  void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                    PickerStill still) override;
  void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                   PickerStill still) override;
  void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                          PickerStill still) override;
  void open_shot_history(state::AppState& app) override;
  void restore_latest_shot(state::AppState& app) override;
  void open_shot_pin_with(state::AppState& app, ShotImage image) override;
  void open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                    std::shared_ptr<const ShotPackage> package) override;
  void open_shot_annotate_package(state::AppState& app,
                                  std::shared_ptr<const ShotPackage> package) override;
  void present_shot(state::AppState& app, ShotImage image) override;
  void open_display_picker(state::AppState& app) override;
  void open_window_picker(state::AppState& app) override;
  void start_record_area(state::AppState& app) override;
  void start_record_window(state::AppState& app) override;
  void start_record_mobile(state::AppState& app) override;
  void switch_to_capture_control_bar(state::AppState& app) override;
  void hide_idle_capture_bar(state::AppState& app) override;
  void close_speaker_notes(state::AppState& app) override;
  void close_source_pickers(state::AppState& app) override;
  void close_bar_dropdown(state::AppState& app) override;
  void region_playback_app_active(state::AppState& app, bool active) override;
  void ui_shot_show_pick_badges(state::AppState& app) override;
  void ui_shot_capture_picked_window(state::AppState& app, uint8_t badge) override;
  void ui_shot_cancel_pick(state::AppState& app) override;
};

std::unique_ptr<CaptureFlow>& installed() {
  static std::unique_ptr<CaptureFlow> flow = [] {
    wire_recording_windows();
    return std::make_unique<UnwiredFlow>();
  }();
  return flow;
}

}  // namespace

void UnwiredFlow::open_shot_takeover_prompt(state::AppState& /*app*/) {
  not_built("open_shot_takeover_prompt");
}
void UnwiredFlow::open_shot_area_picker_with(state::AppState& /*app*/, ShotPickerMode /*mode*/,
                                             const AreaPickerOptions& /*options*/) {
  not_built("open_shot_area_picker_with");
}
void UnwiredFlow::run_shot_capture_from(state::AppState& /*app*/,
                                        const vexil_capture::CaptureTarget& /*target*/,
                                        PickerStill /*still*/) {
  not_built("run_shot_capture_from");
}
void UnwiredFlow::run_append_capture_from(state::AppState& /*app*/,
                                          const vexil_capture::CaptureTarget& /*target*/,
                                          PickerStill /*still*/) {
  not_built("run_append_capture_from");
}
void UnwiredFlow::cancel_annotate_append(state::AppState& /*app*/) {
  not_built("cancel_annotate_append");
}
void UnwiredFlow::run_shot_ocr_to_clipboard(state::AppState& /*app*/,
                                            const vexil_capture::CaptureTarget& /*target*/,
                                            PickerStill /*still*/) {
  not_built("run_shot_ocr_to_clipboard");
}
void UnwiredFlow::capture_fullscreen_on(state::AppState& /*app*/,
                                        std::optional<uint32_t> /*display*/) {
  not_built("capture_fullscreen_on");
}
void UnwiredFlow::open_shot_window_picker(state::AppState& /*app*/) {
  not_built("open_shot_window_picker");
}
void UnwiredFlow::start_timed_shot_target(state::AppState& /*app*/, uint32_t /*delay_secs*/,
                                          const TimedTarget& /*target*/, ShotIntent /*intent*/) {
  not_built("start_timed_shot_target");
}
void UnwiredFlow::open_shot_scroller_ex(state::AppState& /*app*/,
                                        const vexil_capture::CaptureTarget::Area& /*rect*/,
                                        bool /*start*/, bool /*autoscroll*/) {
  not_built("open_shot_scroller_ex");
}
void UnwiredFlow::start_shot_translate(state::AppState& /*app*/) {
  not_built("start_shot_translate");
}
void UnwiredFlow::run_shot_ocr(state::AppState& /*app*/,
                               const vexil_capture::CaptureTarget& /*target*/,
                               PickerStill /*still*/) {
  not_built("run_shot_ocr");
}
void UnwiredFlow::run_shot_qr(state::AppState& /*app*/,
                              const vexil_capture::CaptureTarget& /*target*/,
                              PickerStill /*still*/) {
  not_built("run_shot_qr");
}
void UnwiredFlow::run_shot_translate(state::AppState& /*app*/,
                                     const vexil_capture::CaptureTarget& /*target*/,
                                     PickerStill /*still*/) {
  not_built("run_shot_translate");
}
void UnwiredFlow::open_shot_history(state::AppState& /*app*/) { not_built("open_shot_history"); }
void UnwiredFlow::restore_latest_shot(state::AppState& /*app*/) {
  not_built("restore_latest_shot");
}
void UnwiredFlow::open_shot_pin_with(state::AppState& /*app*/, ShotImage /*image*/) {
  not_built("open_shot_pin_with");
}
void UnwiredFlow::open_shot_annotate_for_image(state::AppState& /*app*/, ShotImage /*image*/,
                                               std::shared_ptr<const ShotPackage> /*package*/) {
  not_built("open_shot_annotate_for_image");
}
void UnwiredFlow::open_shot_annotate_package(state::AppState& /*app*/,
                                             std::shared_ptr<const ShotPackage> /*package*/) {
  not_built("open_shot_annotate_package");
}
void UnwiredFlow::present_shot(state::AppState& /*app*/, ShotImage /*image*/) {
  not_built("present_shot");
}
void CaptureFlow::open_settings_tab(state::AppState& app, std::optional<std::string> tab) {
  open_settings_on_tab(app, tab);
}
void UnwiredFlow::open_display_picker(state::AppState& /*app*/) {
  not_built("open_display_picker");
}
void UnwiredFlow::open_window_picker(state::AppState& /*app*/) { not_built("open_window_picker"); }
void UnwiredFlow::start_record_area(state::AppState& /*app*/) { not_built("start_record_area"); }
void UnwiredFlow::start_record_window(state::AppState& /*app*/) {
  not_built("start_record_window");
}
void UnwiredFlow::start_record_mobile(state::AppState& /*app*/) {
  not_built("start_record_mobile");
}
void CaptureFlow::start_or_countdown(state::AppState& app) { state::start_or_countdown(app); }
void CaptureFlow::toggle_pause(state::AppState& app) { state::toggle_pause(app); }
void CaptureFlow::begin_save(state::AppState& app) { state::begin_save(app); }
void CaptureFlow::cancel_recording(state::AppState& app) { state::discard_recording(app, false); }
void CaptureFlow::restart_recording(state::AppState& app) { state::discard_recording(app, true); }
void UnwiredFlow::switch_to_capture_control_bar(state::AppState& /*app*/) {
  not_built("switch_to_capture_control_bar");
}
void UnwiredFlow::hide_idle_capture_bar(state::AppState& /*app*/) {
  not_built("hide_idle_capture_bar");
}
void UnwiredFlow::close_speaker_notes(state::AppState& /*app*/) {
  not_built("close_speaker_notes");
}
void UnwiredFlow::close_source_pickers(state::AppState& /*app*/) {
  not_built("close_source_pickers");
}
void UnwiredFlow::close_bar_dropdown(state::AppState& /*app*/) { not_built("close_bar_dropdown"); }
void CaptureFlow::reveal_project_in_finder(state::AppState& app) { reveal_last_bundle(app); }
void UnwiredFlow::ui_shot_show_pick_badges(state::AppState& /*app*/) {
  not_built("ui_shot::show_pick_badges");
}
void UnwiredFlow::ui_shot_capture_picked_window(state::AppState& /*app*/, uint8_t /*badge*/) {
  not_built("ui_shot::capture_picked_window");
}
void UnwiredFlow::ui_shot_cancel_pick(state::AppState& /*app*/) {
  not_built("ui_shot::cancel_pick");
}

CaptureFlow& capture_flow() { return *installed(); }

std::unique_ptr<CaptureFlow> install_capture_flow(std::unique_ptr<CaptureFlow> flow) {
  if (!flow) flow = std::make_unique<UnwiredFlow>();
  std::swap(flow, installed());
  return flow;
}

void open_shot_takeover_prompt(state::AppState& app) {
  capture_flow().open_shot_takeover_prompt(app);
}
void open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                const AreaPickerOptions& options) {
  capture_flow().open_shot_area_picker_with(app, mode, options);
}
void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                           PickerStill still) {
  capture_flow().run_shot_capture_from(app, target, std::move(still));
}
void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             PickerStill still) {
  capture_flow().run_append_capture_from(app, target, std::move(still));
}
void cancel_annotate_append(state::AppState& app) { capture_flow().cancel_annotate_append(app); }
void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                               PickerStill still) {
  capture_flow().run_shot_ocr_to_clipboard(app, target, std::move(still));
}
void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) {
  capture_flow().capture_fullscreen_on(app, display);
}
void open_shot_window_picker(state::AppState& app) { capture_flow().open_shot_window_picker(app); }
void start_timed_shot_target(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                             ShotIntent intent) {
  capture_flow().start_timed_shot_target(app, delay_secs, target, intent);
}
void open_shot_scroller_ex(state::AppState& app, const vexil_capture::CaptureTarget::Area& rect,
                           bool start, bool autoscroll) {
  capture_flow().open_shot_scroller_ex(app, rect, start, autoscroll);
}
void start_shot_translate(state::AppState& app) { capture_flow().start_shot_translate(app); }
void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                  PickerStill still) {
  capture_flow().run_shot_ocr(app, target, std::move(still));
}
void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                 PickerStill still) {
  capture_flow().run_shot_qr(app, target, std::move(still));
}
void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                        PickerStill still) {
  capture_flow().run_shot_translate(app, target, std::move(still));
}
void open_shot_history(state::AppState& app) { capture_flow().open_shot_history(app); }
void restore_latest_shot(state::AppState& app) { capture_flow().restore_latest_shot(app); }
void open_shot_pin_with(state::AppState& app, ShotImage image) {
  capture_flow().open_shot_pin_with(app, std::move(image));
}
void open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                  std::shared_ptr<const ShotPackage> package) {
  capture_flow().open_shot_annotate_for_image(app, std::move(image), std::move(package));
}
void open_shot_annotate_package(state::AppState& app, std::shared_ptr<const ShotPackage> package) {
  capture_flow().open_shot_annotate_package(app, std::move(package));
}
void present_shot(state::AppState& app, ShotImage image) {
  capture_flow().present_shot(app, std::move(image));
}
void open_settings_tab(state::AppState& app, std::optional<std::string> tab) {
  capture_flow().open_settings_tab(app, std::move(tab));
}
void open_display_picker(state::AppState& app) { capture_flow().open_display_picker(app); }
void open_window_picker(state::AppState& app) { capture_flow().open_window_picker(app); }
void start_record_area(state::AppState& app) { capture_flow().start_record_area(app); }
void start_record_window(state::AppState& app) { capture_flow().start_record_window(app); }
void start_record_mobile(state::AppState& app) { capture_flow().start_record_mobile(app); }
void start_or_countdown(state::AppState& app) { capture_flow().start_or_countdown(app); }
void toggle_pause(state::AppState& app) { capture_flow().toggle_pause(app); }
void begin_save(state::AppState& app) { capture_flow().begin_save(app); }
void cancel_recording(state::AppState& app) { capture_flow().cancel_recording(app); }
void restart_recording(state::AppState& app) { capture_flow().restart_recording(app); }
void switch_to_capture_control_bar(state::AppState& app) {
  capture_flow().switch_to_capture_control_bar(app);
}
void hide_idle_capture_bar(state::AppState& app) { capture_flow().hide_idle_capture_bar(app); }
void close_speaker_notes(state::AppState& app) { capture_flow().close_speaker_notes(app); }
void close_source_pickers(state::AppState& app) { capture_flow().close_source_pickers(app); }
void close_bar_dropdown(state::AppState& app) { capture_flow().close_bar_dropdown(app); }
void reveal_project_in_finder(state::AppState& app) {
  capture_flow().reveal_project_in_finder(app);
}

void maybe_shot_takeover_prompt(state::AppState& app) {
  if (!app.settings.screenshot.takeover_prompted) open_shot_takeover_prompt(app);
}

void shot_previous_area(state::AppState& app) { capture_flow().shot_previous_area(app); }

void CaptureFlow::shot_previous_area(state::AppState& app) {
  if (const auto& area = app.settings.screenshot.last_area) {
    flow::run_shot_capture_from(
        app, vexil_capture::CaptureTarget::Area{area->x, area->y, area->width, area->height});
  } else {
    flow::open_shot_area_picker_with(app, ShotPickerMode::Area);
  }
}

void UnwiredFlow::region_playback_app_active(state::AppState& /*app*/, bool /*active*/) {
  not_built("shot_area_picker::region_playback_app_active");
}

void region_playback_app_active(state::AppState& app, bool active) {
  capture_flow().region_playback_app_active(app, active);
}

void ui_shot_show_pick_badges(state::AppState& app) {
  capture_flow().ui_shot_show_pick_badges(app);
}
void ui_shot_capture_picked_window(state::AppState& app, uint8_t badge) {
  capture_flow().ui_shot_capture_picked_window(app, badge);
}
void ui_shot_cancel_pick(state::AppState& app) { capture_flow().ui_shot_cancel_pick(app); }

}  // namespace vexil_ui::flow
