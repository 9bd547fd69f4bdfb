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
  shell::dlog::log_line(std::string(function) + ": not built yet");
}

std::unique_ptr<CaptureFlow>& installed() {
  static std::unique_ptr<CaptureFlow> flow = [] {
    wire_recording_windows();
    return std::make_unique<CaptureFlow>();
  }();
  return flow;
}

}  // namespace

void CaptureFlow::open_shot_takeover_prompt(state::AppState& /*app*/) {
  not_built("open_shot_takeover_prompt");
}
void CaptureFlow::open_shot_area_picker_with(state::AppState& /*app*/, ShotPickerMode /*mode*/,
                                             const AreaPickerOptions& /*options*/) {
  not_built("open_shot_area_picker_with");
}
void CaptureFlow::run_shot_capture_from(state::AppState& /*app*/,
                                        const vexil_capture::CaptureTarget& /*target*/,
                                        PickerStill /*still*/) {
  not_built("run_shot_capture_from");
}
void CaptureFlow::run_append_capture_from(state::AppState& /*app*/,
                                          const vexil_capture::CaptureTarget& /*target*/,
                                          PickerStill /*still*/) {
  not_built("run_append_capture_from");
}
void CaptureFlow::cancel_annotate_append(state::AppState& /*app*/) {
  not_built("cancel_annotate_append");
}
void CaptureFlow::run_shot_ocr_to_clipboard(state::AppState& /*app*/,
                                            const vexil_capture::CaptureTarget& /*target*/,
                                            PickerStill /*still*/) {
  not_built("run_shot_ocr_to_clipboard");
}
void CaptureFlow::capture_fullscreen_on(state::AppState& /*app*/,
                                        std::optional<uint32_t> /*display*/) {
  not_built("capture_fullscreen_on");
}
void CaptureFlow::open_shot_window_picker(state::AppState& /*app*/) {
  not_built("open_shot_window_picker");
}
void CaptureFlow::start_timed_shot_target(state::AppState& /*app*/, uint32_t /*delay_secs*/,
                                          const TimedTarget& /*target*/, ShotIntent /*intent*/) {
  not_built("start_timed_shot_target");
}
void CaptureFlow::open_shot_scroller_ex(state::AppState& /*app*/,
                                        const vexil_capture::CaptureTarget::Area& /*rect*/,
                                        bool /*start*/, bool /*autoscroll*/) {
  not_built("open_shot_scroller_ex");
}
void CaptureFlow::start_shot_translate(state::AppState& /*app*/) {
  not_built("start_shot_translate");
}
void CaptureFlow::run_shot_ocr(state::AppState& /*app*/,
                               const vexil_capture::CaptureTarget& /*target*/,
                               PickerStill /*still*/) {
  not_built("run_shot_ocr");
}
void CaptureFlow::run_shot_qr(state::AppState& /*app*/,
                              const vexil_capture::CaptureTarget& /*target*/,
                              PickerStill /*still*/) {
  not_built("run_shot_qr");
}
void CaptureFlow::run_shot_translate(state::AppState& /*app*/,
                                     const vexil_capture::CaptureTarget& /*target*/,
                                     PickerStill /*still*/) {
  not_built("run_shot_translate");
}
void CaptureFlow::open_shot_history(state::AppState& /*app*/) { not_built("open_shot_history"); }
void CaptureFlow::restore_latest_shot(state::AppState& /*app*/) {
  not_built("restore_latest_shot");
}
void CaptureFlow::open_shot_pin_with(state::AppState& /*app*/, ShotImage /*image*/) {
  not_built("open_shot_pin_with");
}
void CaptureFlow::open_shot_annotate_for_image(state::AppState& /*app*/, ShotImage /*image*/,
                                               std::shared_ptr<const ShotPackage> /*package*/) {
  not_built("open_shot_annotate_for_image");
}
void CaptureFlow::open_shot_annotate_package(state::AppState& /*app*/,
                                             std::shared_ptr<const ShotPackage> /*package*/) {
  not_built("open_shot_annotate_package");
}
void CaptureFlow::present_shot(state::AppState& /*app*/, ShotImage /*image*/) {
  not_built("present_shot");
}
void CaptureFlow::open_settings_tab(state::AppState& app, std::optional<std::string> tab) {
  open_settings_on_tab(app, tab);
}
void CaptureFlow::open_display_picker(state::AppState& /*app*/) {
  not_built("open_display_picker");
}
void CaptureFlow::open_window_picker(state::AppState& /*app*/) { not_built("open_window_picker"); }
void CaptureFlow::start_record_area(state::AppState& /*app*/) { not_built("start_record_area"); }
void CaptureFlow::start_record_window(state::AppState& /*app*/) {
  not_built("start_record_window");
}
void CaptureFlow::start_record_mobile(state::AppState& /*app*/) {
  not_built("start_record_mobile");
}
void CaptureFlow::start_or_countdown(state::AppState& app) { state::start_or_countdown(app); }
void CaptureFlow::toggle_pause(state::AppState& app) { state::toggle_pause(app); }
void CaptureFlow::begin_save(state::AppState& app) { state::begin_save(app); }
void CaptureFlow::cancel_recording(state::AppState& app) { state::discard_recording(app, false); }
void CaptureFlow::restart_recording(state::AppState& app) { state::discard_recording(app, true); }
void CaptureFlow::switch_to_capture_control_bar(state::AppState& /*app*/) {
  not_built("switch_to_capture_control_bar");
}
void CaptureFlow::hide_idle_capture_bar(state::AppState& /*app*/) {
  not_built("hide_idle_capture_bar");
}
void CaptureFlow::close_speaker_notes(state::AppState& /*app*/) {
  not_built("close_speaker_notes");
}
void CaptureFlow::close_source_pickers(state::AppState& /*app*/) {
  not_built("close_source_pickers");
}
void CaptureFlow::close_bar_dropdown(state::AppState& /*app*/) { not_built("close_bar_dropdown"); }
void CaptureFlow::reveal_project_in_finder(state::AppState& app) { reveal_last_bundle(app); }
void CaptureFlow::ui_shot_show_pick_badges() {
  not_built("ui_shot::show_pick_badges");
}
void CaptureFlow::ui_shot_capture_picked_window(uint8_t /*badge*/) {
  not_built("ui_shot::capture_picked_window");
}
void CaptureFlow::ui_shot_cancel_pick() { not_built("ui_shot::cancel_pick"); }

CaptureFlow& capture_flow() { return *installed(); }

std::unique_ptr<CaptureFlow> install_capture_flow(std::unique_ptr<CaptureFlow> flow) {
  if (!flow) flow = std::make_unique<CaptureFlow>();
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

void CaptureFlow::region_playback_app_active(bool /*active*/) {
  not_built("shot_area_picker::region_playback_app_active");
}

void region_playback_app_active(bool active) { capture_flow().region_playback_app_active(active); }

void ui_shot_show_pick_badges() { capture_flow().ui_shot_show_pick_badges(); }
void ui_shot_capture_picked_window(uint8_t badge) {
  capture_flow().ui_shot_capture_picked_window(badge);
}
void ui_shot_cancel_pick() { capture_flow().ui_shot_cancel_pick(); }

}  // namespace vexil_ui::flow
