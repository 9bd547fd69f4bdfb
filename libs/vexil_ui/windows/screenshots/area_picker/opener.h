// Opening and closing the area pickers: every display's still is taken in the background, then
// one frozen panel per display is mapped over it, and the panel under the pointer takes the
// keyboard.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QWidget;

namespace vexil_app::settings {
struct Settings;
struct StageOptions;
}  // namespace vexil_app::settings

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::area_picker {

// What opening needs of the system; tests replace any of them.
struct PickerServices {
  struct DisplayStill {
    uint32_t display_id = 0;
    double x = 0, y = 0, width = 0, height = 0;  // global points
    std::optional<Still> still;                  // none: the still failed
  };
  // Every display with its still (blocking: runs on the worker pool).
  std::function<std::vector<DisplayStill>(bool include_own_windows)> stills;
  // The screenshot's desktop stage: tidies the desktop (true when it applied), and puts a
  // desktop tidied for a shot back in the background.
  std::function<bool(const vexil_app::settings::StageOptions&)> stage_desktop;
  std::function<void()> restore_desktop;
  // Waits on the worker before the stills.
  std::function<void(std::chrono::milliseconds)> pause;
  // Makes the panel of one display; false when it could not be shown.
  std::function<bool(QWidget*)> show_panel;
  static PickerServices system();
};
PickerServices& picker_services();

// The wait before the stills: the stage settling, 300 ms when the desktop is cleaned for a
// shot in `mode` (text recognition, translation and codes take the desktop as it is), else none.
std::chrono::milliseconds still_delay(state::ShotPickerMode mode, bool clean_desktop);
// The stills of an opening, on the worker: stage, wait, every display's still, then the stage
// goes back in the background (the panels show the stills, not the desktop).
std::vector<PickerServices::DisplayStill> take_stills(PickerServices& services,
                                                      const vexil_app::settings::Settings& settings,
                                                      state::ShotPickerMode mode);

// Whether a picker holds an area clip being made or played back, which a new picker must not
// throw away; a clip waiting behind the mini window comes back to the screen.
bool keep_area_clip(state::AppState& app);
// Opens the pickers in `mode`; pickers already open close first (but a kept clip: then nothing
// opens). Every picker is handed
// `pending_rect`; the one whose display holds its centre takes it. Logs
// "shot area picker: opened <n> overlay(s)".
void open_shot_area_picker(state::AppState& app, state::ShotPickerMode mode,
                           std::optional<state::PendingRect> pending_rect = std::nullopt);
// Makes the hidden panels of the current displays ahead of the first opening (the agent calls it
// once it has started), so that the first hotkey opens as fast as a later one.
void prepare_panels(state::AppState& app);
// Closes every open area picker; their panels stay hidden for the next opening on the same
// display.
void close_area_pickers(state::AppState& app);
// Deletes the kept panels (at quit, and when the displays change under them).
void discard_parked_panels();
// The capture run takes the hand-over (the area picker's mode decides which one).
void hand_over(state::AppState& app, Handover handover);
// `area` (root pixels) cut from the stills of every open panel, for a selection that crossed
// from one display to another.
std::optional<Crop> crop_over_panels(const state::AppState& app, const Area& area);
// Fills the screenshot road's picker opener with `open_shot_area_picker`.
void install();

}  // namespace vexil_ui::windows::screenshots::area_picker
