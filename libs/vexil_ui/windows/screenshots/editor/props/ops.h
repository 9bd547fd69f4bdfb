// Every control of the properties panel as an operation on the editor's record. Each answers what
// the window must do next; an operation that writes a layer takes exactly one undo step first,
// and one that writes none takes none. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

struct Effect {
  bool redraw = false;    // the panel and canvas show something new
  bool layers = false;    // a layer changed: the picture is composed again
  bool remember = false;  // the tool style is kept in the settings (when they ask)
  friend bool operator==(const Effect&, const Effect&) = default;
};

// What the panel asks of the editor window.
struct PanelCommands {
  std::function<void(Effect)> changed;             // after an operation on the record
  std::function<void(uint8_t slot)> custom_color;  // the "+" swatch of a slot
  std::function<void()> delete_selection;
  std::function<void()> edit_text;  // start typing into the selected text layer
};

// Fits the box of text layer `index` to its text in its current size, weight and font (its
// top-left corner stays), so the box, its handles and the hit area cover the text drawn.
void fit_text_box(AnnotateState& state, std::size_t index);

// A swatch of `slot` was chosen. Slot 0 the layer colour, 1 the text background, 2 the number of
// step markers; text that is no colour changes nothing. Other slots belong to other panels.
Effect apply_slot_color(AnnotateState& state, uint8_t slot, std::string_view hex);
// The transparent swatch: slot 0 makes the layer colour transparent, slot 1 turns the text
// background off; slot 2 does nothing.
Effect apply_transparent(AnnotateState& state, uint8_t slot);

// A press or move on a style slider's track at window x; `left` and `width` are the track's own.
// With a selected layer the value waits as the drag's pending value; without one it goes to the
// tool default at once.
Effect drag_style_slider(AnnotateState& state, uint8_t kind, float x, float left, float width);
// The release of a slider: writes the pending value into the layer (one undo step) and the tool
// default. A release of another slider than the one dragging changes nothing.
Effect release_style_slider(AnnotateState& state, uint8_t kind);

Effect pick_stroke_style(AnnotateState& state, vexil_app::overlay::OverlayStrokeStyle style);
Effect pick_thickness(AnnotateState& state, float width);
// Both is never stored: a pick of Both stores Filled with both ends on.
Effect pick_arrow_head(AnnotateState& state, vexil_app::overlay::OverlayArrowHead head);
Effect toggle_both_ends(AnnotateState& state);
Effect pick_path_kind(AnnotateState& state, vexil_app::overlay::OverlayPathKind kind);
// Fill: a box or circle layer becomes an outline; an outline becomes a circle (circle and
// ellipse shapes) or a box; without a layer the tool's fill flips.
Effect toggle_fill(AnnotateState& state);
// Polygon sides by +1 or -1, kept within 3..12.
Effect step_sides(AnnotateState& state, int delta);
// Bold: the tool's flag, and a selected text layer's (one undo step).
Effect toggle_bold(AnnotateState& state);
// The highlighter brush and the mosaic style: the tool's and the selected layer's (one undo step);
// closes the dropdown.
Effect pick_highlight_style(AnnotateState& state, vexil_app::overlay::OverlayHighlightStyle style);
Effect pick_mosaic_style(AnnotateState& state, vexil_app::overlay::OverlayMosaicStyle style);
// The mosaic tool paints or erases; a mode of the tool only (no undo step, not remembered).
Effect set_mosaic_erase(AnnotateState& state, bool erase);

// The colour editor ("+"). Opening answers the slot's current colour text, or nothing while an
// editor is open already. Each pick applies at once (text that is no colour changes nothing);
// closing leaves one undo step when a layer changed, restoring the colour it had at the opening.
std::optional<std::string> open_color_editor(AnnotateState& state, uint8_t slot);
Effect color_editor_pick(AnnotateState& state, std::string_view hex);
Effect close_color_editor(AnnotateState& state);
// The editor's starting components (0..1) for a colour text: six hex digits after any '#'s, else
// 0.545, 0.486, 0.965.
struct Rgb01 {
  double r = 0, g = 0, b = 0;
};
Rgb01 color_components(std::string_view hex);
// "#RRGGBB" of components clamped to 0..1 and rounded (0.5 gives "80").
std::string components_hex(double r, double g, double b);

// The tab buttons: 0 Background, 1 Annotate, 2 Transform, 3 Watermark, 4 3D. Leaving 3D ends the
// focus pick and a pose drag.
Effect switch_tab(AnnotateState& state, uint8_t tab);

}  // namespace vexil_ui::windows::screenshots::editor::props
