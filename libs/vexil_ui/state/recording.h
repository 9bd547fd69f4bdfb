// A full recording from the record button to the saved bundle, as operations on the state: the
// checks before a start, the countdown, the start off the main thread, pause and resume, the tick
// with elapsed time, telemetry and free-space warnings, stop and save, a retake into the same
// bundle, discarding a take or the whole bundle, and the interrupted recording offered at launch.
// Main thread only; starting, joining and deleting run on the worker pool and come back through
// queued updates.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "vexil_capture/error.h"

namespace vexil_app::live {
struct CaptureServices;
}

namespace vexil_ui::state {

class AppState;

using Clock = std::chrono::steady_clock;

void start_or_countdown(AppState& app, Clock::time_point now = Clock::now());
void cancel_countdown(AppState& app);
void begin_recording(AppState& app);
void toggle_pause(AppState& app, Clock::time_point now = Clock::now());
void tick_recording(AppState& app, Clock::time_point now = Clock::now());
// While no take runs: the free-space and microphone warnings follow the disk and the devices as
// they are now. True when a warning came, went or changed.
bool tick_idle(AppState& app);
// Stops the session and saves the bundle; without a session back to idle.
void begin_save(AppState& app);
// Recording: the running segment is added first; Paused: begin_save; other phases nothing.
void stop_sequence(AppState& app, Clock::time_point now = Clock::now());
bool request_rerecord(AppState& app, Clock::time_point now = Clock::now());
void discard_recording(AppState& app, bool restart);
bool request_discard_project(AppState& app);
void reset_to_idle(AppState& app);

// The interrupted recording offered at launch: restored (and shown) or removed.
void recover_incomplete(AppState& app);
void discard_incomplete(AppState& app);

// A display take with "Hide Capture Bar" keeps the record bar and the speaker notes off the
// recorded display, when the tray gives the way back to them.
bool display_take_hides_bars(const AppState& app);

// The rate a running take shows, with a quarter more for margin, once it has run ten seconds;
// `configured` before that.
uint64_t measured_bytes_per_second(uint64_t bytes, uint64_t active_ms, uint64_t configured);

// The message shown when a write failure ended a take early (the bundle was kept): a full disk in
// the user's words, else the failure's text after a sentence.
std::string ended_early_message(const vexil_capture::CaptureError& failure);

// The message shown when the capture could not start a take: a cause this system knows (the X
// server showed no screen) in the user's words, else its text after a sentence.
std::string start_failed_message(const vexil_capture::CaptureError& failure);

// The message that refuses a start when `free` bytes are fewer than `need`, or none.
std::optional<std::string> not_enough_disk_message(uint64_t need, uint64_t free);

// "mm:ss" up to 59:59, then "h:mm:ss".
std::string format_elapsed_ms(uint64_t ms);
std::string format_elapsed(const AppState& app, Clock::time_point now = Clock::now());
// The active milliseconds: finished segments plus the running one.
uint64_t elapsed_ms(const AppState& app, Clock::time_point now = Clock::now());

// The 250 ms timer that ticks the recording while its phase is Countdown to Saving.
void recording_tick_task(AppState& app);

// The window steps a recording takes. The state knows no windows: the capture flow fills these
// (`flow::wire_recording_windows`); unset steps are skipped.
struct RecordingWindows {
  std::function<void(AppState&)> close_speaker_notes;
  std::function<void(AppState&)> close_source_pickers;
  std::function<void(AppState&)> close_bar_dropdown;
  std::function<void(AppState&)> switch_to_capture_control_bar;
  std::function<void(AppState&)> reveal_bundle;
  // Escape, wherever the keyboard is, cancels the countdown that starts now.
  std::function<void(AppState&)> watch_countdown_keys;
  // The record bar, the area guide and the camera bubble that accompany a take.
  std::function<void(AppState&)> open_record_bar;
  // Closes the record bar and the speaker notes while the take goes on (`bars_hidden`).
  std::function<void(AppState&)> hide_record_bar;
  // Whether the bar may leave the screen: the tray icon is there to stop the take or bring the
  // bar back. Unset: it may not.
  std::function<bool()> bars_can_hide;
  std::function<void(AppState&)> sync_area_guide;
  std::function<void(AppState&)> close_area_guide;
  std::function<void(AppState&)> close_camera_pip;
  std::function<void(AppState&)> reveal_editor_loading;
  // Tells the user something about the running take (a short notice, already translated).
  std::function<void(AppState&, const std::string&)> tell;
  // Marks the program's windows shown or kept out of captures after a change of phase.
  std::function<void(AppState&)> sync_capture_exclusion;
};
RecordingWindows& recording_windows();

// What the sessions are started with (the system's capturers unless a test installs others).
void install_capture_services(std::function<vexil_app::live::CaptureServices()> make);

}  // namespace vexil_ui::state
