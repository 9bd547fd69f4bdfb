// The area recording a picker holds: its phases, the recorded tracks, the options, and the 50 ms
// tick that runs the countdown, the clock, the sampling of pointer, clicks and keys, the automatic
// stop, the frame captures and playback. Plain data and functions without Qt: the system is read
// through RegionInputs, and every step answers what the picker has to do as RegionEffects.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/region_record/region_record.h"
#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/windows/recordings/area_recording/export_job.h"
#include "vexil_ui/windows/recordings/area_recording/phase.h"

namespace vexil_ui::windows::recordings::area_recording {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

inline constexpr int kRecordTickMs = 50;
inline constexpr uint64_t kMaxRegionRecordMs = 45'000;

enum class RegionMenu : uint8_t {
  None = 0,
  Delay = 1,
  Fps = 2,
  Speed = 3,
  Mouse = 4,
  Keys = 5,
  Format = 6
};

// The recording toolbar's actions.
enum class RecordActionKind : uint8_t {
  kToggleDelayMenu,
  kSetDelay,
  kToggleFpsMenu,
  kSetFps,
  kStartStop,
  kPauseResume,
  kToggleRecordInput,
  kMoveBox,
  kExitRegionRecording,
  kRecordAgain,
};
using enum RecordActionKind;

// What a drag on the playback bar's timeline moves.
enum class PlayScrub : uint8_t { kScrubPlayhead, kScrubTrimStart, kScrubTrimEnd };
using enum PlayScrub;

// The playback bar's actions, its menus' and the export dialog's (their own codes, apart from
// the recording toolbar's).
enum class PlayActionKind : uint8_t {
  kSeek = 0,
  kGrabTrimStart = 1,
  kGrabTrimEnd = 2,
  kEndScrub = 3,
  kTogglePlayback = 4,
  kToggleSpeedMenu = 5,
  kSetSpeed = 6,
  kMouseMenu = 7,
  kToggleLeftClicks = 8,
  kToggleRightClicks = 9,
  kToggleScrollWheel = 10,
  kKeysMenu = 11,
  kSetKeyFilter = 12,
  kToggleProgress = 13,
  kToggleFormatMenu = 14,
  kSetFormat = 15,
  // The export dialog's.
  kSetExportFps = 16,
  kSetQuality = 17,
  kCloseExport = 18,
  kConfirmExport = 19,
  // The mini window stands in for the pickers (no control sends it).
  kOpenMini = 22,
  kOpenExport = 23,
  kQuickSave = 24,
  kCopyGif = 25,
  kPlayMoveBox = 26,
  kPlayRecordAgain = 27,
};
using enum PlayActionKind;

// The recorded area in global points.
struct CaptureRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 1;
  uint32_t height = 1;
  friend bool operator==(const CaptureRect&, const CaptureRect&) = default;
};

// The live view's base while recording: the newest frame's pixels, or a blank of the view's size.
struct RegionPreview {
  bool from_frame = false;
  const vexil_app::region_record::RegionFrame* frame_key = nullptr;
  uint64_t frame_t_ms = 0;
  size_t frame_count = 0;  // with the pointer, tells a replaced frame from the same one
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The frame at the playhead with its overlays (BGRA).
struct ComposedFrame {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct RegionRecordState {
  // Recorded tracks.
  RegionRecording rec;
  // Options (a mirror of the settings' RegionRecordPrefs) and the kept range.
  RegionExportOptions options;
  uint32_t delay_secs = 0;
  // Export, playback flags and the last export (shared with the export flow).
  RegionExportState exp;
  // Clock and capture.
  RegionPhase phase = RegionPhase::Idle;
  CaptureRect capture_rect;
  std::optional<Instant> started_at;  // moved forward by every pause
  std::optional<Instant> paused_at;
  std::optional<Instant> countdown_tick_at;
  uint32_t countdown_left = 0;
  std::optional<Instant> last_capture_at;
  bool capture_pending = false;
  // The panel covers the area (a drawing tool is current): grabs would only see the panel.
  bool covered = false;
  uint64_t elapsed_ms = 0;
  bool record_input = false;
  bool left_down = false;
  bool right_down = false;
  bool middle_down = false;
  // Buttons whose click was taken from their held state before their press was reported: that
  // press, when it comes, is the same click.
  uint8_t owed_presses = 0;
  // Keys our own bars took (the recorder's letters, Escape), by name and take time, whose press
  // the system's key watch has not reported yet: that press is no key of the recorded content.
  std::vector<std::pair<std::string, uint64_t>> own_keys;
  // Playback and bars.
  uint64_t playhead_ms = 0;
  std::optional<Instant> last_play_tick_at;
  std::shared_ptr<const ComposedFrame> composed;
  uint64_t composed_key = 0;
  RegionPreview preview;
  bool mini_open = false;
  bool moving = false;
  // What a timeline drag moves (none while no drag is under way) and whether playback resumes
  // when it ends.
  std::optional<PlayScrub> scrub_target;
  bool resume_after_scrub = false;
  RegionMenu open_menu = RegionMenu::None;
};

// What the picker does after a step, in this order.
struct RegionEffects {
  bool redraw = false;
  // Start one frame capture of `capture_rect` (nothing else may be running).
  bool capture = false;
  // Push the picker's scaled annotation layers as a keyframe at `elapsed_ms`.
  bool push_keyframe = false;
  // A toast with this message id.
  std::optional<std::string> toast;
  // The options changed: write them over the settings.
  bool persist = false;
  // Record again: the picker's annotations start afresh.
  bool reset_annotation = false;
  // Leave area recording: the record is dropped, the picker selects again.
  bool exit = false;
  // The user moves or resizes the selection box.
  bool move_box = false;
};

// The system as the tick reads it; tests replace it.
class RegionInputs {
 public:
  virtual ~RegionInputs() = default;
  // The pointer in global points.
  virtual std::optional<std::pair<double, double>> pointer() = 0;
  // Bit 0 left, bit 1 right, bit 2 middle.
  virtual uint8_t buttons() = 0;
  // The buttons that went down since the last look (same bits), each press however short; none
  // where the system reports only which buttons are down.
  virtual uint8_t presses() { return 0; }
  // The keys that went down since the last call, each press once however short.
  virtual std::vector<std::string> key_presses() = 0;
  // The recording ended: lets go of what the watching holds (a key watch's thread and its X
  // connection) until the next look.
  virtual void release() {}
};

// A new record for the selection (global points) with the options of `prefs`, recording at once.
RegionRecordState make_region_record(double x, double y, double width, double height,
                                     const vexil_app::settings::RegionRecordPrefs& prefs,
                                     Instant now);
// The options written back over the settings (other fields of `prefs` stay).
void store_region_prefs(const RegionRecordState& s, vexil_app::settings::RegionRecordPrefs& prefs);

// A key (a name as the key watch gives it) that our bars took: not drawn in the clip, whether
// the watch reported its press already or does so later.
void note_own_key(RegionRecordState& s, const std::string& key);

void start_region_capture(RegionRecordState& s, Instant now);
void discard_region_capture(RegionRecordState& s);

// 1000 / the rate snapped to 8, 10, 12 or 15.
uint32_t frame_interval_ms(uint32_t fps);

// Whether the 50 ms tick has anything to move: a countdown, a recording, or a playback that plays
// on the panels (not behind the mini window, not while an export holds it). Otherwise the
// recorder stops its timer and the record changes only through actions.
bool region_tick_needed(const RegionRecordState& s);

// One pass of the 50 ms tick; `redraw` only when something shown moved.
RegionEffects region_tick(RegionRecordState& s, Instant now, RegionInputs& inputs);

// The result of a frame capture started by the tick: `ok` false when the still failed; `frame`
// empty when it could not be compressed (its time is set here).
struct CaptureResult {
  bool ok = false;
  std::optional<vexil_app::region_record::RegionFrame> frame;
};
RegionEffects apply_capture(RegionRecordState& s, Instant now, CaptureResult result);

// A toolbar action; `value` is its 32-bit argument.
RegionEffects run_record_action(RegionRecordState& s, RecordActionKind kind, uint32_t value,
                                Instant now);

// Recording or Paused with frames → Playback over the whole clip.
void stop_to_playback(RegionRecordState& s, Instant now);

// The newest frame as BGRA, else a blank of width × height; nothing for a blank of size 0.
struct PreviewPixels {
  const std::vector<uint8_t>* bgra = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};
std::optional<PreviewPixels> latest_frame_bgra(RegionRecordState& s, uint32_t width,
                                               uint32_t height);

// In Playback `composed` holds the frame at the playhead with its overlays; elsewhere nothing.
void compose_playhead_frame(RegionRecordState& s);

// The clock text of the toolbar: "00:" and the seconds left in a countdown, else mm:ss.
std::string record_clock_text(const RegionRecordState& s);

}  // namespace vexil_ui::windows::recordings::area_recording
