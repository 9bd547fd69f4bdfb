// The area recording of one picker panel: holds the RegionRecordState, runs its 50 ms tick while
// something moves, grabs frames of the area on the worker pool (one at a time), paints the
// recording toolbar and the playback frame, and answers the presses and keys that belong to the
// bars. The picker hands it what it needs of itself through Hooks; the recorder lives as a child
// of the panel.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/recordings/area_recording/export_dialog.h"
#include "vexil_ui/windows/recordings/area_recording/export_job.h"
#include "vexil_ui/windows/recordings/area_recording/play_bar.h"
#include "vexil_ui/windows/recordings/area_recording/state.h"
#include "vexil_ui/windows/recordings/area_recording/toolbar.h"

class QPainter;
class QTimer;
class QWidget;

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::recordings::area_recording {

class RegionRecorder : public QObject, public RegionExportHost {
 public:
  struct Hooks {
    // The selection in panel points, when there is one.
    std::function<std::optional<BarRect>()> selection;
    std::function<ToolSummary()> tools;
    // An annotation action of the picker (tool, colour panel, undo, redo).
    std::function<void(const AnnotateAction& action)> annotate;
    // The picker's layers now (fractions of the selection).
    std::function<std::vector<vexil_app::region_record::ShotLayer>()> layers;
    std::function<void()> reset_annotation;
    // Area recording ended: the picker selects again.
    std::function<void()> exited;
    // The user moves the box with the button held since the press at (x, y) panel points; the
    // release ends it (end_move).
    std::function<void(float x, float y)> move_box;
    std::function<void()> end_move;
    // The selection in global points, once the box has moved.
    std::function<std::optional<CaptureRect>()> area;
    std::function<void(const std::string& message_id)> toast;
    std::function<void(const vexil_app::settings::RegionRecordPrefs&)> persist;
    // The part of the panel left out (global points) so the screen shows and clicks go through.
    // `kept`: what the bars paint over the hole (panel points), which the panel keeps.
    std::function<void(std::optional<CaptureRect> hole, const std::vector<BarRect>& kept)> set_hole;
    // The annotation panel row the picker draws above the toolbar (panel points), when open.
    std::function<std::optional<BarRect>()> panel_row;
    std::function<const theme::ThemePalette&()> palette;
    // Whether the program's look is dark (the notices follow it); unset: dark.
    std::function<bool()> dark;
    // Around the save panel: every picker panel leaves the screen (and its monitors pause), then
    // comes back with the keyboard.
    std::function<void()> hide_panels;
    std::function<void()> show_panels;
    // The mini window stands in for the pickers (the record is already set for it).
    std::function<void()> open_mini;
    // Whether the recording is in playback changed (told after the step that changed it).
    std::function<void(bool playback)> playback_changed;
    // The record's phase changed (the picker's mask and frame follow it).
    std::function<void(RegionPhase phase)> phase_changed;
    // Where quick saves go when the last folder is gone.
    std::function<std::filesystem::path()> screenshot_dir;
    // Recording again or leaving would throw away a clip no file holds: true when the user says
    // so.
    std::function<bool()> confirm_discard;
  };

  RegionRecorder(QWidget* panel, Hooks hooks);
  ~RegionRecorder() override;

  // Starts recording the selection (global points) at once.
  void begin(double x, double y, double width, double height,
             const vexil_app::settings::RegionRecordPrefs& prefs);
  bool active() const { return state_.has_value(); }
  RegionRecordState* state() { return state_ ? &*state_ : nullptr; }
  // Leaves area recording (options kept in the settings).
  void end();

  // A toolbar action.
  void dispatch(RecordActionKind kind, uint32_t value);
  // After an annotation action of the picker: the layers as they are now join the clip.
  void after_annotation();
  // A left press at (x, y) panel points: taken when it belongs to the bars or must not reach the
  // picker (a new selection while recording).
  bool press(float x, float y);
  // The pointer moves with the left button held, and the release: timeline drags.
  bool drag(float x, float y);
  bool release();
  // A key while the toolbar or the playback bar shows.
  bool key(char32_t key);
  // A key the panel took (a name as the key watch gives it): kept out of the clip's keys.
  void took_key(const std::string& name);
  // A playback bar action (tests and keys).
  void play(PlayActionKind kind, float fraction = 0, uint8_t arg = 0);
  // The bars and, where the panel covers the area, its newest frame.
  void paint(QPainter& painter);
  // The toolbar as last laid out (tests read it).
  const ToolbarLayout& toolbar() const { return toolbar_; }
  const std::optional<PlayBarLayout>& play_bar() const { return play_bar_; }
  const std::optional<PlayPopover>& popover() const { return popover_; }
  const std::optional<ExportDialogLayout>& dialog() const { return dialog_; }
  const std::optional<ExportProgressLayout>& export_progress() const { return progress_; }
  // Escape while recording: cancels a running export, else closes the dialog, else a menu;
  // answers whether it did one of these.
  bool escape();
  // One pass of the tick now (tests).
  void tick_now();

  // Replaceable for tests: the system read by the tick, and the grab of an area (any thread).
  std::unique_ptr<RegionInputs> inputs;
  std::function<CaptureResult(const CaptureRect&)> grab;
  std::function<Instant()> clock = [] { return Clock::now(); };

  // RegionExportHost.
  bool has_recording() const override { return state_.has_value(); }
  std::shared_ptr<const RegionRecording> recording() const override;
  RegionExportOptions export_options() const override;
  RegionExportState& export_state() override;
  std::filesystem::path screenshot_dir() const override;
  void persist_options() override;
  void close_dialog_and_menus() override;
  void redraw() override { relayout(); }
  void hide_for_save_panel() override;
  void show_after_save_panel() override;
  QObject* lifetime() override { return this; }
  bool dark_look() const override { return !hooks_.dark || hooks_.dark(); }

 private:
  void apply(RegionEffects effects);
  void apply_play(PlayEffects effects);
  void paint_play_bar(QPainter& painter, const theme::ThemePalette& pal);
  void paint_dialog(QPainter& painter, const theme::ThemePalette& pal);
  void start_grab();
  void sync_cover();
  void relayout();
  void paint_toolbar(QPainter& painter, const theme::ThemePalette& pal);
  void paint_frame(QPainter& painter, const BarRect& sel);
  void paint_export_progress(QPainter& painter, const theme::ThemePalette& pal);
  void report_playback();
  // Before the clip is thrown away: true when a saved file holds it, there is none, or the user
  // says it may go.
  bool may_throw_clip_away();
  // Runs the tick while the record has something to move (region_tick_needed), else stops it.
  void follow_tick();
  // Hands the hole and the bars over it to the panel when either changed.
  void apply_hole();
  void end_move();

  QWidget* panel_;
  Hooks hooks_;
  std::optional<RegionRecordState> state_;
  QTimer* timer_ = nullptr;
  bool panels_hidden_ = false;  // off the screen for the save panel
  ToolbarLayout toolbar_;
  std::optional<PlayBarLayout> play_bar_;
  std::optional<PlayPopover> popover_;
  std::optional<ExportDialogLayout> dialog_;
  std::optional<ExportProgressLayout> progress_;
  RegionExportState idle_export_;  // answered when no recording is held
  // Where the last press on the panel was (the box moves from there).
  float press_x_ = 0;
  float press_y_ = 0;
  // The hole the cover asks for, and what was last handed to the panel.
  std::optional<CaptureRect> hole_;
  std::optional<std::pair<std::optional<CaptureRect>, std::vector<BarRect>>> applied_hole_;
  // What playback_changed last told.
  bool reported_playback_ = false;
  RegionPhase reported_phase_ = RegionPhase::Idle;
  // Tells a grab's answer from those of a record dropped meanwhile.
  uint64_t generation_ = 0;
};

// The system read by the recorder's tick on X11: pointer, buttons and pressed keys.
std::unique_ptr<RegionInputs> system_region_inputs();
// A still of the area compressed as a frame (time 0); `ok` false when the grab failed.
CaptureResult grab_region_frame(const CaptureRect& rect);

}  // namespace vexil_ui::windows::recordings::area_recording
