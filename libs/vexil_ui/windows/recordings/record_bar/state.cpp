#include "vexil_ui/windows/recordings/record_bar/state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/recordings/capture_bar/state.h"

namespace vexil_ui::windows::recordings::record_bar {

float text_units(std::string_view utf8) {
  float units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    units += c < 0x80 ? 0.7f : 1.0f;
    i += std::min(len, utf8.size() - i);
  }
  return units;
}

BarSize estimate_record_bar_size(std::string_view clock, bool warning_row, bool labeled,
                                 std::string_view preparing) {
  // The single-precision constant just below 115.8, as the layout measures the numbers column.
  constexpr float kNumbers = 115.79999f;
  const float units = text_units(clock);
  const float clock_part = labeled ? std::max(units * 20.0f, kNumbers) + 20.0f
                                   : std::max(units * 15.0f, 64.0f) + 16.0f + 8.0f + kNumbers;
  const float label_part = text_units(preparing) * 12.0f + 32.0f;
  const float width = std::max(clock_part, label_part) + 114.0f + 152.0f;
  double height = labeled ? 72 : 56;
  if (warning_row) height += 26;
  return {std::ceil(static_cast<double>(width)), height};
}

float meter_fraction(uint64_t shown_ms, uint64_t estimated_minutes) {
  if (estimated_minutes == 0) return 0.15f;
  const double used =
      (static_cast<double>(shown_ms) / 60000.0) / static_cast<double>(estimated_minutes);
  return static_cast<float>(std::clamp(used, 0.02, 1.0));
}

MeterTone meter_tone(float fraction) {
  if (fraction > 0.95f) return MeterTone::Recording;
  if (fraction > 0.8f) return MeterTone::Warning;
  return MeterTone::Accent;
}

std::string fps_text(float fps) {
  // Two decimals at most: a measured rate such as 3.8394575 reads 3.84.
  const float shown = std::round(fps * 100.0f) / 100.0f;
  std::array<char, 48> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), shown);
  return std::string(buffer.data(), result.ptr) + " fps";
}

std::string fps_line(float fps, uint64_t dropped, std::optional<uint32_t> lowered_from) {
  std::string line = fps_text(fps);
  if (dropped != 0)
    line +=
        " \u00B7 " + i18n::manager::lookup_message("record-dropped-frames", {{"count", dropped}});
  if (lowered_from)
    line +=
        " \u00B7 " + i18n::manager::lookup_message("record-rate-lowered", {{"max", *lowered_from}});
  return line;
}

std::string fps_tip(std::optional<uint32_t> lowered, uint32_t configured) {
  if (!lowered) return {};
  return i18n::manager::lookup_message("record-rate-lowered-tip",
                                       {{"max", configured}, {"n", *lowered}});
}

bool fps_low(float fps) { return fps < 36.0f; }

bool disk_row_shown(BarPhase phase, bool has_warning) {
  return has_warning &&
         (phase == BarPhase::Starting || phase == BarPhase::Recording || phase == BarPhase::Paused);
}

bool meter_shown(BarPhase phase) {
  return phase == BarPhase::Recording || phase == BarPhase::Paused;
}

BarControls controls_for(BarPhase phase) {
  BarControls c;
  c.left_is_hide = phase == BarPhase::Recording || phase == BarPhase::Paused;
  c.cancel_start = phase == BarPhase::Countdown || phase == BarPhase::Starting;
  c.take_controls = !c.cancel_start;
  c.pause_continues = phase == BarPhase::Paused;
  return c;
}

bool fronting_phase(BarPhase phase) {
  return phase == BarPhase::Starting || phase == BarPhase::Recording || phase == BarPhase::Paused;
}

WatchEffects RecordBarWatch::tick(const WatchInput& in) {
  ++tick_;
  WatchEffects e;
  const BarPhase phase = in.phase;
  if (phase == BarPhase::Idle || phase == BarPhase::Review) {
    if (!handed_over_) {
      handed_over_ = true;
      e.hand_over = true;
    }
    return e;
  }
  handed_over_ = false;
  const bool second = tick_ % 20 == 0;
  e.tick_recording = phase == BarPhase::Countdown || second;
  e.sync_area_guide = second;
  if (phase == BarPhase::Saving && !helpers_closed_) {
    helpers_closed_ = true;
    e.close_helpers = true;
  }
  if (second) {
    if (in.show_speaker_notes && phase < BarPhase::Saving) {
      e.open_speaker_notes = true;
    } else {
      e.close_speaker_notes = true;
    }
    const bool live =
        in.session_camera && (phase == BarPhase::Recording || phase == BarPhase::Paused);
    if (live && !in.camera_pip_open && !in.hide_camera_preview) e.open_camera_pip = true;
    if (in.camera_pip_open && in.hide_camera_preview) e.close_camera_pip = true;
  }
  e.rerender = true;
  return e;
}

const char* bar_phase_name(BarPhase phase) {
  switch (phase) {
    case BarPhase::Idle:
      return "Idle";
    case BarPhase::Countdown:
      return "Countdown";
    case BarPhase::Starting:
      return "Starting";
    case BarPhase::Recording:
      return "Recording";
    case BarPhase::Paused:
      return "Paused";
    case BarPhase::Saving:
      return "Saving";
    case BarPhase::Review:
      return "Review";
  }
  return "Idle";
}

std::string place_log_line(double width, double height, double viewport_width,
                           double viewport_height, BarPhase phase, bool settled) {
  using recordings::capture_bar::shortest_number;
  return "record_bar: place size=" + shortest_number(width) + "x" + shortest_number(height) +
         " viewport=" + shortest_number(viewport_width) + "x" + shortest_number(viewport_height) +
         " phase=" + bar_phase_name(phase) + " settled=" + (settled ? "true" : "false");
}

}  // namespace vexil_ui::windows::recordings::record_bar
