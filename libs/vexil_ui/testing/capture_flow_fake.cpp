#include "vexil_ui/testing/capture_flow_fake.h"

#include <variant>

#include "vexil_ui/state/state.h"

namespace vexil_ui::testing {

namespace {

std::string describe(const vexil_capture::CaptureTarget& target) {
  using T = vexil_capture::CaptureTarget;
  if (const auto* a = std::get_if<T::Area>(&target.value))
    return "area " + std::to_string(a->x) + " " + std::to_string(a->y) + " " +
           std::to_string(a->width) + " " + std::to_string(a->height);
  if (const auto* d = std::get_if<T::Display>(&target.value))
    return "display " + std::to_string(d->id);
  if (const auto* w = std::get_if<T::Window>(&target.value))
    return "window " + std::to_string(w->id);
  return "device";
}

std::string opt(std::optional<uint32_t> v) { return v ? std::to_string(*v) : "none"; }

}  // namespace

using AppState = state::AppState;

void RecordingCaptureFlow::open_shot_takeover_prompt(AppState&) {
  note("open_shot_takeover_prompt");
}
void RecordingCaptureFlow::open_shot_area_picker_with(AppState& app, flow::ShotPickerMode mode,
                                                      const flow::AreaPickerOptions& options) {
  app.shot_picker_mode = mode;
  last_area_options = options;
  note("open_shot_area_picker_with " + std::to_string(static_cast<int>(mode)));
}
void RecordingCaptureFlow::run_shot_capture_from(AppState& app, const Target& target,
                                                 flow::PickerStill still) {
  last_still = std::move(still);
  note("run_shot_capture_from " + describe(target) + " intent " +
       std::to_string(static_cast<int>(app.shot_intent)));
}
void RecordingCaptureFlow::run_shot_ocr_to_clipboard(AppState& app, const Target& target,
                                                     flow::PickerStill) {
  note("run_shot_ocr_to_clipboard " + describe(target) + " linebreaks " +
       (app.ocr_keep_linebreaks ? "1" : "0"));
}
void RecordingCaptureFlow::capture_fullscreen_on(AppState& app, std::optional<uint32_t> display) {
  note("capture_fullscreen_on " + opt(display) + " intent " +
       std::to_string(static_cast<int>(app.shot_intent)));
}
void RecordingCaptureFlow::open_shot_window_picker(AppState&) { note("open_shot_window_picker"); }
void RecordingCaptureFlow::start_timed_shot_target(AppState&, uint32_t delay_secs,
                                                   const flow::TimedTarget& target,
                                                   flow::ShotIntent intent) {
  note("start_timed_shot_target " + std::to_string(delay_secs) + " " +
       (target ? describe(*target) : std::string("none")) + " " +
       std::to_string(static_cast<int>(intent)));
}
void RecordingCaptureFlow::open_shot_scroller_ex(AppState&, const Target::Area& rect, bool start,
                                                 bool autoscroll) {
  note("open_shot_scroller_ex " + describe(rect) + " " + (start ? "1" : "0") + " " +
       (autoscroll ? "1" : "0"));
}
void RecordingCaptureFlow::start_shot_translate(AppState&) { note("start_shot_translate"); }
namespace {
std::string still_of(const flow::PickerStill& still) {
  return still ? " still " + std::to_string(still->width) + "x" + std::to_string(still->height)
               : std::string(" no still");
}
}  // namespace
void RecordingCaptureFlow::run_shot_ocr(AppState&, const Target& target, flow::PickerStill still) {
  note("run_shot_ocr " + describe(target) + still_of(still));
}
void RecordingCaptureFlow::run_shot_qr(AppState&, const Target& target, flow::PickerStill still) {
  note("run_shot_qr " + describe(target) + still_of(still));
}
void RecordingCaptureFlow::run_shot_translate(AppState&, const Target& target,
                                              flow::PickerStill still) {
  note("run_shot_translate " + describe(target) + still_of(still));
}
void RecordingCaptureFlow::open_shot_history(AppState&) { note("open_shot_history"); }
void RecordingCaptureFlow::restore_latest_shot(AppState&) { note("restore_latest_shot"); }
void RecordingCaptureFlow::open_shot_pin_with(AppState&, flow::ShotImage image) {
  note("open_shot_pin_with " + std::to_string(image.width) + "x" + std::to_string(image.height));
  *last_image = std::move(image);
}
void RecordingCaptureFlow::open_shot_annotate_for_image(AppState&, flow::ShotImage image,
                                                        std::shared_ptr<const flow::ShotPackage>) {
  note("open_shot_annotate_for_image " + std::to_string(image.width) + "x" +
       std::to_string(image.height));
  annotate_image_times.push_back(std::chrono::steady_clock::now());
  *last_image = std::move(image);
}
void RecordingCaptureFlow::open_shot_annotate_package(AppState&,
                                                      std::shared_ptr<const flow::ShotPackage>) {
  note("open_shot_annotate_package");
}
void RecordingCaptureFlow::present_shot(AppState&, flow::ShotImage image) {
  note("present_shot " + std::to_string(image.width) + "x" + std::to_string(image.height));
  *last_image = std::move(image);
}
void RecordingCaptureFlow::open_settings_tab(AppState&, std::optional<std::string> tab) {
  note("open_settings_tab " + tab.value_or("none"));
}
void RecordingCaptureFlow::open_display_picker(AppState&) { note("open_display_picker"); }
void RecordingCaptureFlow::open_window_picker(AppState&) { note("open_window_picker"); }
void RecordingCaptureFlow::start_record_area(AppState&) { note("start_record_area"); }
void RecordingCaptureFlow::start_record_window(AppState&) { note("start_record_window"); }
void RecordingCaptureFlow::start_record_mobile(AppState&) { note("start_record_mobile"); }
void RecordingCaptureFlow::start_or_countdown(AppState&) { note("start_or_countdown"); }
void RecordingCaptureFlow::toggle_pause(AppState&) { note("toggle_pause"); }
void RecordingCaptureFlow::begin_save(AppState&) { note("begin_save"); }
void RecordingCaptureFlow::cancel_recording(AppState&) { note("cancel_recording"); }
void RecordingCaptureFlow::restart_recording(AppState&) { note("restart_recording"); }
void RecordingCaptureFlow::switch_to_capture_control_bar(AppState& app) {
  note(std::string("switch_to_capture_control_bar ") +
       (app.capture_bar_mode == state::CaptureBarMode::Screenshot ? "screenshot" : "recording"));
}
void RecordingCaptureFlow::hide_idle_capture_bar(AppState&) { note("hide_idle_capture_bar"); }
void RecordingCaptureFlow::close_speaker_notes(AppState&) { note("close_speaker_notes"); }
void RecordingCaptureFlow::close_source_pickers(AppState&) { note("close_source_pickers"); }
// Housekeeping of open windows, not a capture: nothing to record.
void RecordingCaptureFlow::close_bar_dropdown(AppState&) {}
void RecordingCaptureFlow::region_playback_app_active(AppState&, bool) {}
void RecordingCaptureFlow::run_append_capture_from(AppState&, const Target& target,
                                                   flow::PickerStill still) {
  last_still = std::move(still);
  note("run_append_capture_from " + describe(target));
}
void RecordingCaptureFlow::cancel_annotate_append(AppState&) { note("cancel_annotate_append"); }
void RecordingCaptureFlow::reveal_project_in_finder(AppState&) { note("reveal_project_in_finder"); }
void RecordingCaptureFlow::ui_shot_show_pick_badges(AppState&) {
  note("ui_shot::show_pick_badges");
}
void RecordingCaptureFlow::ui_shot_capture_picked_window(AppState&, uint8_t badge) {
  note("ui_shot::capture_picked_window " + std::to_string(badge));
}
void RecordingCaptureFlow::ui_shot_cancel_pick(AppState&) { note("ui_shot::cancel_pick"); }

ScopedCaptureFlow::ScopedCaptureFlow() {
  auto flow = std::make_unique<RecordingCaptureFlow>();
  flow_ = flow.get();
  flow::install_capture_flow(std::move(flow));
}

ScopedCaptureFlow::~ScopedCaptureFlow() { flow::install_capture_flow(nullptr); }

}  // namespace vexil_ui::testing
