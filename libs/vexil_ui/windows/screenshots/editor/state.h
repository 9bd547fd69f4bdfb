// The editor's record without Qt: the shot and its document, the stacked captures and image
// overlays, the look, the selection, the drag and pan in progress, the zoom, and the editor's own
// undo and redo of whole-editor snapshots (at most 40 undo steps). The window owns one and calls
// these operations; an operation answers whether the window must be drawn again.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/shot_canvas/shot_canvas.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/shot_watermark/shot_watermark.h"
#include "vexil_app/text_band.h"
#include "vexil_ui/text/ime.h"
#include "vexil_ui/windows/screenshots/editor/busy.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/picture/fit.h"
#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

namespace vexil_ui::windows::screenshots::editor {

using Shot = vexil_app::shot_delivery::ShotImage;
using Pixels = vexil_app::shot_delivery::Pixels;
using vexil_app::shot_annotate::AnnotateDoc;
using Capture = vexil_app::shot_canvas::ShotCapture;
using ImageOverlay = vexil_app::shot_image_overlay::ShotImageOverlay;
// How reference pictures show with the shot: stacked over it, or flashing in turn with it.
using OverlayCompare = vexil_app::shot_image_overlay::ShotOverlayCompareMode;
using OpeningLook = vexil_app::shot_bg_preset::ShotBgLast;
// The record's tool and style are the tool table's (tools/tools.h).
using tools::Tool;
using tools::ToolStyle;

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A strip of rows marked for cutting, fractions of the base image's height.
struct SliceBand {
  float top = 0;
  float bottom = 0;
  friend bool operator==(const SliceBand&, const SliceBand&) = default;
};

// Most undo steps the editor keeps, stacked captures and image overlays.
inline constexpr std::size_t kUndoLimit = 40;
inline constexpr std::size_t kMaxCaptures = 12;
inline constexpr std::size_t kMaxOverlays = 8;
// The layer colour when the settings' palette is empty.
inline constexpr const char* kFallbackColor = "#EF4444";

// The working copy: at most `max_width` wide and 16384 tall, aspect kept, each side at least 1.
Size working_size_for(uint32_t width, uint32_t height, uint32_t max_width = 1600);
// Widest first picture.
inline constexpr uint32_t kPreviewMaxWidth = 2048;
// The first picture: at most 2048 x 32768, never enlarged, each side at least 1.
Size preview_size_for(uint32_t width, uint32_t height);
// The first palette colour, or the fallback.
std::string first_palette_color(const std::vector<std::string>& palette);

// The text layer being typed: the buffer kept apart from the layer until typing ends.
struct TextEdit {
  std::size_t index = 0;
  std::string buffer;
  text::textinput::InputSel sel;           // char indices
  std::optional<text::ime::Range> marked;  // bytes of the composition in progress
  // The layer was made for this edit (its creation already took the undo step).
  bool created = false;
};

using BoxHandle = vexil_app::shot_annotate::BoxHandle;

// The point of the selected arrow an arrow drag holds: its start, its end or one of its knots.
using ArrowPoint = vexil_app::shot_annotate::ArrowGrip;

// The popovers of the editor, at most one open at a time: the dropdowns of the properties panel
// (line style, arrow head, mosaic, step, highlighter brush, font, path), the crop size and the
// toolbar's menu.
enum class Popover : uint8_t { Stroke, Head, Mosaic, Step, Highlight, Font, Path, Crop, Menu };

// The pointer drag in progress.
struct AnnotateDrag {
  std::optional<vexil_app::overlay::OverlayLayer> layer_before;
  DragKind kind = kNewShape;
  // The box handle a resize, turn or band-edge drag holds.
  std::optional<BoxHandle> handle;
  ArrowPoint arrow_point = ArrowPoint::start;  // what an arrow drag holds
  uint8_t knot = 0;
  std::size_t index = 0;
  std::size_t aux = 0;
  Point start;
  Point current;
  bool moved = false;
  // Where the press was, window px (drags that start moving after some points).
  Point start_window;
  // Alt was held when a layer move began: the selection is copied once the drag moves.
  bool alt_copy = false;
  // The crop rectangle, or the slice band (as top and height), as the press found it.
  Rect area_at_press;
  // The layers as the press found them (moves and resizes start from these each time).
  vexil_app::shot_annotate::LayerSnapshot layers_at_press;
};

// A 3D pose drag: where it began, offset mode (Shift or the right button) and the pose at its
// start (the start pose when the press turned 3D on).
struct PoseDrag {
  Point start;
  bool offset_mode = false;
  vexil_app::shot_3d::Shot3d pose_at_start;
};

struct PanDrag {
  Point start;  // window px
  Point pan_at_start;
};

// Everything an undo restores. Pixels and the layer list are shared, never copied.
struct AnnotateSnapshot {
  std::optional<vexil_app::shot_package::BackgroundStyle> background;
  std::optional<vexil_app::shot_watermark::ShotWatermark> watermark;
  vexil_app::shot_annotate::LayerSnapshot layers;
  uint32_t step_start = 1;
  vexil_app::overlay::StepNumberFormat step_format{};
  Shot image;
  std::vector<Capture> captures;
  std::vector<ImageOverlay> overlays;
  vexil_app::shot_transform::ShotTransform transform;
  std::optional<vexil_app::shot_3d::Shot3d> shot3d;
  std::optional<vexil_app::shot_package::OutSize> output_size;
  float shot_corner_radius = 0;
  uint32_t overlay_play_ms = 500;
  OverlayCompare overlay_compare = OverlayCompare::Stacked;
  Pixels working_pixels;
  Size working_size;
};

struct AnnotateState {
  // Document, base image and stacked captures.
  Shot image;
  AnnotateDoc doc;
  std::optional<std::filesystem::path> package_path;
  // When the document was first saved (seconds since 1970; 0: never).
  uint64_t created_at = 0;
  // When its editor first opened (ms since 1970; 0 until the window opens): the title names a
  // capture not yet in a file by it, and reopened kept work keeps it.
  int64_t opened_ms = 0;
  std::vector<Capture> captures;
  std::vector<Capture> opening_captures;
  // The shot and the layers as the editor opened them ("Revert to Original" goes back to them).
  Shot opening_image;
  vexil_app::shot_annotate::LayerSnapshot opening_layers;
  Pixels working_pixels;
  Size working_size;
  uint32_t working_max_width = 1600;
  uint64_t working_generation = 1;
  bool preview_dirty = false;
  // Image overlays.
  std::vector<ImageOverlay> overlays;
  OverlayCompare overlay_compare = OverlayCompare::Stacked;
  uint32_t overlay_play_ms = 500;
  bool overlays_playing = false;
  uint64_t overlay_play_generation = 0;
  // The look.
  std::optional<vexil_app::shot_package::BackgroundStyle> background;
  float shot_corner_radius = 0;
  vexil_app::shot_transform::ShotTransform transform;
  std::optional<vexil_app::shot_3d::Shot3d> shot3d;
  std::optional<vexil_app::shot_watermark::ShotWatermark> watermark;
  std::optional<vexil_app::shot_package::OutSize> output_size;
  uint8_t output_size_tab = 0;
  std::optional<std::string> chosen_bg_preset;
  // The chosen preset's name as its button shows it; empty until known (the window reads it from
  // the preset's file once when a look is opened with only the preset's id).
  std::string chosen_bg_preset_name;
  // The output-size field being typed (false width, true height) and its text.
  bool output_size_axis = false;
  std::optional<std::string> output_size_input;
  // Crop and slice: the crop rectangle waiting to be applied (fractions of the base image), the
  // crop-size field being typed, its unit and aspect lock; the band of rows marked for cutting.
  std::optional<Rect> pending_crop;
  bool crop_size_axis = false;
  std::optional<std::string> crop_size_input;
  bool crop_percent = false;
  bool crop_lock_aspect = true;
  std::optional<SliceBand> slice_band;
  // Tool and the style a new layer receives (`style.color` is the current colour).
  Tool tool = Tool::select;
  std::string default_color;
  ToolStyle style;
  // The mosaic tool erases mosaic in place of painting it (a mode of the tool, never stored).
  bool mosaic_erase = false;
  // The tool whose row of variants is open under the bar, if any.
  std::optional<Tool> variant_row;
  // The text line under the pointer (working-copy px) and the one a highlighter stroke follows.
  std::optional<vexil_app::text_band::Band> text_band;
  std::optional<vexil_app::text_band::Band> stroke_band;
  // The stroke band was met on the way by a mosaic swipe that began off any line.
  bool stroke_band_from_swipe = false;
  // The points of the stroke being drawn (image fractions).
  std::vector<Point> drag_points;
  // The text layer being typed, and the record before typing began (taken once it changes).
  std::optional<TextEdit> text_edit;
  // The step label being typed: the marker's index and the text so far.
  std::optional<std::pair<std::size_t, std::string>> step_label_edit;
  text::textinput::InputSel step_label_sel;  // char indices
  // Selection, drag and navigation.
  std::optional<std::size_t> selected_layer;
  std::vector<std::size_t> extra_selected;
  std::optional<std::size_t> selected_capture;
  std::optional<std::size_t> selected_overlay;
  std::optional<AnnotateDrag> drag;
  std::optional<Point> hover_point;
  // The colour readout: "#RRGGBB" of the base-image pixel under the pointer, and when it was last
  // copied (the readout says "Copied" for a while).
  std::optional<std::string> picked_color;
  std::optional<std::chrono::steady_clock::time_point> picked_copied_at;
  bool alt_held = false;
  bool control_held = false;
  bool space_held = false;
  float zoom = 1;
  Point pan;
  std::optional<PanDrag> pan_drag;
  std::optional<PoseDrag> pose_drag;
  // The picture shown, and the canvas's bounds in window px as the last layout left them.
  Size preview_size;
  // Where the shot lies in the picture when a background or a 3D tilt surrounds it: the card
  // (fractions of the picture) or the tilted card's corners (top-left, top-right, bottom-right,
  // bottom-left, fractions of the picture). Neither: the picture is the shot.
  std::optional<Rect> preview_card;
  std::optional<std::array<Point, 4>> preview_quad;
  Rect canvas_bounds_slot;
  // The device pixels of a canvas px on the canvas's screen (1.5, 2 on HiDPI monitors): a picture
  // at its own size shows one of its pixels per device pixel.
  float pixel_ratio = 1;
  // Menus and notices: the open popover, none when empty.
  std::optional<Popover> popover;
  uint8_t props_tab = 1;
  // The style slider being dragged (a props::SliderKind; none between drags), the layer it edits
  // and its value meanwhile.
  std::optional<uint8_t> style_drag_slider;
  std::size_t style_drag_layer = 0;
  float style_drag_value = 0;
  // The record as the slider drag found it: the one undo step its release takes.
  std::optional<AnnotateSnapshot> style_drag_before;
  // Colour text typed for the layer colour, shown until it is applied.
  std::optional<std::string> color_input;
  // The colour editor's slot while it is open, and the record as it opened (its one undo step).
  std::optional<uint8_t> color_editor_slot;
  std::optional<AnnotateSnapshot> color_editor_before;
  // The font families the font menu offers, loaded when it first opens.
  std::vector<std::string> font_names;
  bool open_menu = false;
  bool preset_name_open = false;
  bool default_chooser_open = false;
  std::optional<std::string> notice;  // a catalogue key
  // Window, busy flags and undo.
  uint64_t annotate_seq = 0;
  bool saving = false;
  // The file command that set `saving`, when it runs on the worker pool.
  std::optional<Busy> busy;
  bool closed = false;
  // The close has nothing left to copy (the shot went to a pin).
  bool close_copy_done = false;
  bool changed = false;
  // Counts the undoable changes and the undo and redo steps: the work kept on disk is behind
  // while it differs from the count the last kept copy was taken at.
  uint64_t edits = 0;
  std::vector<AnnotateSnapshot> undo_stack;
  std::vector<AnnotateSnapshot> redo_stack;
  // The record as a drag found it: becomes an undo step once the drag changes something.
  std::optional<AnnotateSnapshot> drag_undo;
  // The notice's argument n, when its message takes one.
  std::optional<uint32_t> notice_n;
  // Captures and overlays as a drag of theirs found them, and the overlay opacity being dragged.
  std::optional<Capture> capture_drag_before;
  std::optional<ImageOverlay> overlay_drag_before;
  std::optional<float> overlay_opacity_live;
  // Flash comparison: the overlays are shown in this phase.
  bool overlay_play_phase = true;
  uint32_t export_gif_delay_ms = 500;
  // 3D tab: the next canvas press sets the focus (leaving the tab ends it); the slider being
  // dragged (none while no drag is under way), its value, and whether that drag turned 3D on.
  bool focus_picking = false;
  std::optional<uint8_t> d3_drag_slider;
  float d3_drag_value = 0;
  bool d3_drag_turned_on = false;
  // Watermark tab: the slider being dragged (none while no drag is under way) and its value; the
  // text being typed.
  std::optional<uint8_t> wm_drag_slider;
  float wm_drag_value = 0;
  bool wm_drag_turned_on = false;
  bool watermark_editing = false;
  text::textinput::InputSel wm_sel;           // char indices
  std::optional<text::ime::Range> wm_marked;  // bytes of the composition in progress
};

// A new editor record for `shot` (its raw shot when it carries one). `look` is the opening look,
// applied unless `from_package` or the shot is baked without a raw shot.
AnnotateState new_state(const Shot& shot, const std::vector<std::string>& palette,
                        const OpeningLook& look, bool from_package);

AnnotateSnapshot snapshot(const AnnotateState& state);
// Records the state before an undoable change: the newest 40 stay, redo empties.
void push_undo(AnnotateState& state);
// Records a snapshot taken earlier (a drag's press) as the newest undo step.
void push_undo_snapshot(AnnotateState& state, AnnotateSnapshot snap);
// False (nothing changed) on an empty stack.
bool undo(AnnotateState& state);
bool redo(AnnotateState& state);
// Puts a snapshot back; drops the selection, the drag and the pan drag; marks the picture dirty.
// The working copy is rebuilt by the caller when `working_pixels` is empty afterwards.
void restore_state(AnnotateState& state, AnnotateSnapshot snap);

// The selected layer indices, ascending, without duplicates.
std::vector<std::size_t> selected_layers(const AnnotateState& state);
// The indices of the layers sharing the group of `index` (or `index` alone).
std::vector<std::size_t> group_members(const AnnotateState& state, std::size_t index);
// Selects layer `index` with the rest of its group (the other pictures' selection goes).
void select_layer(AnnotateState& state, std::size_t index);
// Ctrl+A: every layer, the top one primary (the other pictures' selection goes).
void select_all_layers(AnnotateState& state);
// Shift- or Ctrl-click on a layer: selects its whole group with it as primary, or deselects the
// group.
void toggle_layer_selection(AnnotateState& state, std::size_t index);
// Ends the drag in progress leaving the record as its press found it (the layers put back, the
// stroke and the moves forgotten); true when one was running.
bool end_drag_without_trace(AnnotateState& state);
// Escape: ends the drag without a trace (the layers as its press found them) and drops every
// selection. True when a drag was running: the picture must be composed again.
bool cancel_interaction(AnnotateState& state);

// What Delete did. Removing a capture or an overlay is answered to the caller, which owns those
// operations; removing layers happens here with one undo step.
enum class Deleted : uint8_t { Nothing, Overlay, Capture, Layers };
Deleted delete_selection(AnnotateState& state);

// Takes the tool a hand-over names when it draws layers; Select and Crop leave the tool.
bool select_handed_tool(AnnotateState& state, Tool tool);

}  // namespace vexil_ui::windows::screenshots::editor
