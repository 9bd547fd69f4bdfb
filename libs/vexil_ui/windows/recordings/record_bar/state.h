// The record bar's arithmetic, without Qt: the size estimate from the clock text, the storage
// meter, the frame-rate text, which controls each phase shows and what each 50 ms tick of the
// bar's watch asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexil_ui::windows::recordings::record_bar {

// The recording phase as the bar reads it (the state's phase by value; 6 is a review the bar
// treats as idle).
enum class BarPhase : uint8_t { Idle, Countdown, Starting, Recording, Paused, Saving, Review };

struct BarSize {
  double width = 0;
  double height = 0;
  bool operator==(const BarSize&) const = default;
};

// 0.7 for each character below U+0080, 1.0 for any other (UTF-8, by scalar value).
float text_units(std::string_view utf8);
// Width (rounded up) and height of the bar for a clock text, the disk-warning row and the style;
// `preparing` is the translated "Preparing…" (the only label that widens the bar).
BarSize estimate_record_bar_size(std::string_view clock, bool warning_row, bool labeled,
                                 std::string_view preparing);

inline constexpr double kBottomGap = 28;

// The share of the estimated recording time used so far: 0.02..1.0, 0.15 without an estimate.
float meter_fraction(uint64_t shown_ms, uint64_t estimated_minutes);
enum class MeterTone : uint8_t { Accent, Warning, Recording };
// Accent up to 0.8, warning above, recording above 0.95.
MeterTone meter_tone(float fraction);

// "60 fps", "59.94 fps", "35.9 fps": the value in its shortest decimal form.
std::string fps_text(float fps);
// The rate and, once the writer had to drop frames, how many: "58.2 fps · 14 dropped"; while
// the rate is lowered to keep up, from which: "29.9 fps · lowered from 60 fps".
std::string fps_line(float fps, uint64_t dropped, std::optional<uint32_t> lowered_from = {});
// Why the rate is lowered (`lowered` frames a second of `configured`); empty while it is not.
std::string fps_tip(std::optional<uint32_t> lowered, uint32_t configured);
// Below 36 frames a second the rate shows in the warning colour.
bool fps_low(float fps);

// The disk-warning row shows while starting, recording or paused.
bool disk_row_shown(BarPhase phase, bool has_warning);
// The meter shows while recording or paused.
bool meter_shown(BarPhase phase);

// What the bar shows for a phase.
struct BarControls {
  bool left_is_hide = false;     // "bar-left": Hide, else Cancel
  bool cancel_start = false;     // "bar-cancel-start" alone
  bool take_controls = false;    // pause, stop, rerecord, discard
  bool pause_continues = false;  // the pause button reads Continue
  bool operator==(const BarControls&) const = default;
};
BarControls controls_for(BarPhase phase);

// Ordered front once on entering starting, recording or paused.
bool fronting_phase(BarPhase phase);

// What one tick of the watch reads.
struct WatchInput {
  BarPhase phase = BarPhase::Idle;
  bool show_speaker_notes = false;
  bool session_camera = false;
  bool hide_camera_preview = false;
  bool camera_pip_open = false;
};

// What one tick of the watch asks for.
struct WatchEffects {
  bool tick_recording = false;
  bool sync_area_guide = false;
  bool close_helpers = false;  // area guide, camera picture-in-picture and speaker notes, once
  bool open_speaker_notes = false;
  bool close_speaker_notes = false;
  bool open_camera_pip = false;
  bool close_camera_pip = false;
  bool rerender = false;
  bool hand_over = false;  // back to the capture bar, once per return to idle
  bool operator==(const WatchEffects&) const = default;
};

// The record bar's 50 ms watch: counts down and ticks the recording, applies the helper-window
// rules once a second, closes the helpers at the first saving tick and hands back at idle.
class RecordBarWatch {
 public:
  WatchEffects tick(const WatchInput& in);
  uint32_t ticks() const { return tick_; }

 private:
  uint32_t tick_ = 0;
  bool helpers_closed_ = false;
  bool handed_over_ = false;
};

// "record_bar: place size=…x… viewport=…x… phase=… settled=…"
std::string place_log_line(double width, double height, double viewport_width,
                           double viewport_height, BarPhase phase, bool settled);
// "Idle", "Countdown", …, "Review".
const char* bar_phase_name(BarPhase phase);

}  // namespace vexil_ui::windows::recordings::record_bar
