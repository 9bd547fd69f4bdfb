// The capture flow as the shell sees it: the pickers, captures, timed and scrolling shots, text
// recognition, translation, the windows an image flow ends in, the recording-side openers and
// the UI-snapshot mode. Every function here forwards to the installed `CaptureFlow`; the one
// installed by default logs "<function>: not built yet" for each call, so the tray, the hotkeys,
// the actions and the URL commands all run up to this point. Tests install a recording fake.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/shortfall.h"
#include "vexil_capture/target.h"
#include "vexil_ui/state/flow_state.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_app::shot_package {
struct LoadedShotPackage;
}

namespace vexil_app::shot_delivery {
struct ShotImage;
}

namespace vexil_ui::flow {

using state::ShotIntent;
using state::ShotPickerMode;

// Options of the area picker that callers preset: the rectangle it opens with.
struct AreaPickerOptions {
  std::optional<state::PendingRect> pending_rect;
};

// The tallest shot the editor opens: a scrolling capture's whole length. A shot taller than the
// picture it shows is worked on at a lower scale, its full pixels kept for what it saves.
inline constexpr uint32_t kMaxAnnotateHeight = 32768;

// An image handed to the windows: BGRA pixels, the file it came from and the rectangle it was
// captured from (global points), when known.
struct ShotImage {
  std::optional<std::filesystem::path> path;
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
  std::optional<vexil_capture::CaptureTarget::Area> rect;
  // How a stored shot was taken and whether its look is drawn into it (none: a fresh image).
  std::optional<vexil_app::screenshot::ShotCaptureMode> mode;
  bool baked = false;
  // The shot before its look was drawn into it, when the window handing it on has it.
  std::shared_ptr<const vexil_app::shot_delivery::ShotImage> unbaked;
  // The pixels hold an editor's drawings besides the look (an editor opens them as they are).
  bool drawn = false;
  // Keeps what the pixels count against (the budget of decoded pictures) until they are let go.
  std::shared_ptr<const void> hold;
  // Whether `path` is the capture's own automatic save.
  bool saved_by_capture = false;
  // What the shot lacks of its page (a scrolling capture that ended early).
  vexil_app::screenshot::ShotShortfall shortfall = vexil_app::screenshot::ShotShortfall::None;
};

// A still frozen by a picker before the capture; the shell never has one.
using PickerStill = std::shared_ptr<const ShotImage>;
// What a timed shot takes; none: the display under the pointer when the countdown ends.
using TimedTarget = std::optional<vexil_capture::CaptureTarget>;

// A loaded screenshot package.
using ShotPackage = vexil_app::shot_package::LoadedShotPackage;

// What every flow must give: a flow that leaves one out does not build. The recording side's
// commands and the previous area have their one way of running here; a flow may replace them.
class CaptureFlow {
 public:
  virtual ~CaptureFlow() = default;

  // The prompt that offers to take over the system screenshot shortcuts.
  virtual void open_shot_takeover_prompt(state::AppState& app) = 0;
  // The area picker over all displays in `mode`; open pickers of another mode close first.
  virtual void open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                          const AreaPickerOptions& options) = 0;
  // The screenshot of `target` at once, delivered by the pending shot intent.
  virtual void run_shot_capture_from(state::AppState& app,
                                     const vexil_capture::CaptureTarget& target,
                                     PickerStill still) = 0;
  // Captures `target` at full size and stacks it below the shot of the editor waiting for it
  // (`append_target`); cancelling the append brings the editor back unchanged.
  virtual void run_append_capture_from(state::AppState& app,
                                       const vexil_capture::CaptureTarget& target,
                                       PickerStill still) = 0;
  virtual void cancel_annotate_append(state::AppState& app) = 0;
  // Captures `target`, recognises its text and copies it (line breaks by the state's flag).
  virtual void run_shot_ocr_to_clipboard(state::AppState& app,
                                         const vexil_capture::CaptureTarget& target,
                                         PickerStill still) = 0;
  // The full screen of display `display` (counted from 1), or of the display under the pointer.
  virtual void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display) = 0;
  virtual void open_shot_window_picker(state::AppState& app) = 0;
  // The countdown of `delay_secs`, then the shot of `target`, delivered by `intent`.
  virtual void start_timed_shot_target(state::AppState& app, uint32_t delay_secs,
                                       const TimedTarget& target, ShotIntent intent) = 0;
  // The scrolling-capture bar on `rect` (global points).
  virtual void open_shot_scroller_ex(state::AppState& app,
                                     const vexil_capture::CaptureTarget::Area& rect, bool start,
                                     bool autoscroll) = 0;
  virtual void start_shot_translate(state::AppState& app) = 0;
  // Recognises the text of `target` into the text window; QR codes likewise.
  virtual void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                            PickerStill still) = 0;
  virtual void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                           PickerStill still) = 0;
  // Captures `target` and opens the text window translating it.
  virtual void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                                  PickerStill still) = 0;
  virtual void open_shot_history(state::AppState& app) = 0;
  // `screenshot.last_area` captured at once when set, else the plain area picker.
  virtual void shot_previous_area(state::AppState& app);
  virtual void restore_latest_shot(state::AppState& app) = 0;
  virtual void open_shot_pin_with(state::AppState& app, ShotImage image) = 0;
  // Images taller than kMaxAnnotateHeight are refused with the toast "shot-annotate-too-tall".
  virtual void open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                            std::shared_ptr<const ShotPackage> package) = 0;
  virtual void open_shot_annotate_package(state::AppState& app,
                                          std::shared_ptr<const ShotPackage> package) = 0;
  // Presents an image as after a capture (saved with a toast, overlay or pin).
  virtual void present_shot(state::AppState& app, ShotImage image) = 0;
  // The settings window on the page `tab` names.
  virtual void open_settings_tab(state::AppState& app, std::optional<std::string> tab);

  // Recording side.
  virtual void open_display_picker(state::AppState& app) = 0;
  virtual void open_window_picker(state::AppState& app) = 0;
  virtual void start_record_area(state::AppState& app) = 0;
  virtual void start_record_window(state::AppState& app) = 0;
  virtual void start_record_mobile(state::AppState& app) = 0;
  // Starts a recording of the settings' last source, with its countdown.
  virtual void start_or_countdown(state::AppState& app);
  virtual void toggle_pause(state::AppState& app);
  // Ends the running recording and saves it.
  virtual void begin_save(state::AppState& app);
  virtual void cancel_recording(state::AppState& app);
  virtual void restart_recording(state::AppState& app);
  virtual void switch_to_capture_control_bar(state::AppState& app) = 0;
  virtual void hide_idle_capture_bar(state::AppState& app) = 0;
  virtual void close_speaker_notes(state::AppState& app) = 0;
  virtual void close_source_pickers(state::AppState& app) = 0;
  virtual void close_bar_dropdown(state::AppState& app) = 0;
  virtual void reveal_project_in_finder(state::AppState& app);

  // Fronts or hides an open area-recording playback as the program becomes active or not.
  virtual void region_playback_app_active(state::AppState& app, bool active) = 0;

  // The UI-snapshot mode: badges over the program's windows, the picked one saved.
  virtual void ui_shot_show_pick_badges(state::AppState& app) = 0;
  virtual void ui_shot_capture_picked_window(state::AppState& app, uint8_t badge) = 0;
  virtual void ui_shot_cancel_pick(state::AppState& app) = 0;
};

// The installed flow (until another is installed, one that logs "<function>: not built yet" for
// each screenshot-side call).
CaptureFlow& capture_flow();
// Installs `flow` and answers the one it replaces; null puts the default back.
std::unique_ptr<CaptureFlow> install_capture_flow(std::unique_ptr<CaptureFlow> flow);

// The functions of the capture flow, each forwarding to `capture_flow()`.
void open_shot_takeover_prompt(state::AppState& app);
// Opens the takeover prompt unless `screenshot.takeover_prompted` is set.
void maybe_shot_takeover_prompt(state::AppState& app);
void open_shot_area_picker_with(state::AppState& app, ShotPickerMode mode,
                                const AreaPickerOptions& options = {});
void run_shot_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                           PickerStill still = nullptr);
void run_append_capture_from(state::AppState& app, const vexil_capture::CaptureTarget& target,
                             PickerStill still = nullptr);
void cancel_annotate_append(state::AppState& app);
void run_shot_ocr_to_clipboard(state::AppState& app, const vexil_capture::CaptureTarget& target,
                               PickerStill still = nullptr);
// `screenshot.last_area` captured at once when set, else the plain area picker.
void shot_previous_area(state::AppState& app);
void capture_fullscreen_on(state::AppState& app, std::optional<uint32_t> display);
void open_shot_window_picker(state::AppState& app);
void start_timed_shot_target(state::AppState& app, uint32_t delay_secs, const TimedTarget& target,
                             ShotIntent intent);
void open_shot_scroller_ex(state::AppState& app, const vexil_capture::CaptureTarget::Area& rect,
                           bool start, bool autoscroll);
void start_shot_translate(state::AppState& app);
void run_shot_ocr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                  PickerStill still = nullptr);
void run_shot_qr(state::AppState& app, const vexil_capture::CaptureTarget& target,
                 PickerStill still = nullptr);
void run_shot_translate(state::AppState& app, const vexil_capture::CaptureTarget& target,
                        PickerStill still = nullptr);
void open_shot_history(state::AppState& app);
void restore_latest_shot(state::AppState& app);
void open_shot_pin_with(state::AppState& app, ShotImage image);
void open_shot_annotate_for_image(state::AppState& app, ShotImage image,
                                  std::shared_ptr<const ShotPackage> package = nullptr);
void open_shot_annotate_package(state::AppState& app, std::shared_ptr<const ShotPackage> package);
void present_shot(state::AppState& app, ShotImage image);
void open_settings_tab(state::AppState& app, std::optional<std::string> tab);
void open_display_picker(state::AppState& app);
void open_window_picker(state::AppState& app);
void start_record_area(state::AppState& app);
void start_record_window(state::AppState& app);
void start_record_mobile(state::AppState& app);
void start_or_countdown(state::AppState& app);
void toggle_pause(state::AppState& app);
void begin_save(state::AppState& app);
void cancel_recording(state::AppState& app);
void restart_recording(state::AppState& app);
void switch_to_capture_control_bar(state::AppState& app);
void hide_idle_capture_bar(state::AppState& app);
void close_speaker_notes(state::AppState& app);
void close_source_pickers(state::AppState& app);
void close_bar_dropdown(state::AppState& app);
void reveal_project_in_finder(state::AppState& app);

// Fronts or hides an open area-recording playback as the program becomes active or not.
void region_playback_app_active(state::AppState& app, bool active);

// The snapshot mode of the program's own windows.
void ui_shot_show_pick_badges(state::AppState& app);
void ui_shot_capture_picked_window(state::AppState& app, uint8_t badge);
void ui_shot_cancel_pick(state::AppState& app);

}  // namespace vexil_ui::flow
