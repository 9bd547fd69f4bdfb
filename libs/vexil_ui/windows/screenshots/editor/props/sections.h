// What the Annotate tab shows: the subject (the selected layer, else the current tool), the
// sections in their fixed order, the values the controls show and the texts of the value
// sliders. Computed from the record alone so that the widgets only copy them. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/windows/screenshots/editor/state.h"
#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

namespace vexil_ui::windows::screenshots::editor::props {

using vexil_app::overlay::OverlayMode;

// The style sliders.
enum class SliderKind : uint8_t {
  stroke = 0,
  opacity = 1,
  roundness = 2,
  text_size = 3,
  mosaic_cell = 4,
  blur = 5,
  text_bg_radius = 6,
  magnify = 7,
};
// How many there are: codes from here on name none.
inline constexpr uint8_t kSliderKinds = 8;

// The selected layer when its index is in range, else the current tool. An index out of range
// leaves `selected` set without a layer: then the tool does not count either.
struct Subject {
  std::optional<std::size_t> index;
  std::optional<OverlayMode> mode;
  Tool tool = Tool::select;  // the current tool, selected layer or not
  bool selected = false;     // `selected_layer` is set (in range or not)
  // The tool stands for the subject (nothing is selected).
  bool tool_counts() const { return !selected; }
};
Subject subject_of(const AnnotateState& state);

struct Flags {
  bool spotlight = false;
  bool step = false;
  bool text = false;
  bool text_or_step = false;
  bool highlighter = false;
  bool magnifier = false;
  bool mosaic = false;
  bool arrow_line = false;
  bool outline_line = false;
  bool fillable = false;
};
Flags flags_of(const Subject& subject);

// The sections of the Annotate tab, in the order they are shown.
enum class Section : uint8_t {
  magnify,        // slider "shot-props-magnify"
  color,          // swatches of the layer colour ("Color", or "Marker" for steps)
  text_bg,        // text background swatches and their corner radius slider
  step_color,     // number colour of step markers ("Text Color")
  line_style,     // line style of outlined shapes
  arrow_line,     // path, line style, both ends and head of arrows
  fill_sides,     // Fill toggle, and Sides for polygons
  stroke,         // slider "shot-props-stroke"
  corner_radius,  // slider "shot-props-round"
  opacity,        // slider "shot-props-opacity", or "Dim" for spotlights
  step_marker,    // the step marker sections
  highlighter,    // highlighter brush and size
  mosaic,         // mosaic style and block size
  blur,           // slider "shot-props-blur", or "Background Blur" for spotlights
  font,           // font menu
  text_size,      // slider "shot-props-text-size"
  bold_color,     // Bold, then the layer colour swatches
  footer,         // divider, Edit Text (text layers), Delete
  hint,           // "shot-props-empty"
};
std::vector<Section> sections(const AnnotateState& state);

// The catalogue key of a section's label (the colour row's label depends on the subject).
const char* section_label_key(Section section, const Flags& flags);
// The slider a section shows, if any.
std::optional<SliderKind> section_slider(Section section);

// The value a slider row shows: the dragged value while that slider drags the subject layer,
// else the layer's value, else the tool default.
float shown_value(const AnnotateState& state, SliderKind kind);
// The colour text of the layer colour row: typed text, else "#RRGGBB" / "#00000000" of the
// layer, else the tool colour.
std::string shown_color(const AnnotateState& state);

// What the style choosers show for the subject.
struct ShownLine {
  vexil_app::overlay::OverlayStrokeStyle style{};
  vexil_app::overlay::OverlayArrowHead head{};  // never Both: shown as Filled with both ends
  bool both_ends = false;
  vexil_app::overlay::OverlayPathKind path{};
  bool filled = false;
  vexil_app::overlay::OverlayShape shape{};
  uint8_t sides = 6;
  bool bold = false;
  vexil_app::overlay::OverlayHighlightStyle brush{};
  vexil_app::overlay::OverlayMosaicStyle mosaic{};
  float stroke_px = 4;
};
// The mosaic styles that blur: their row is "Blur Strength" in place of "Block Size".
bool mosaic_blurs(vexil_app::overlay::OverlayMosaicStyle style);
ShownLine shown_line(const AnnotateState& state);

// A slider's range, its knob fraction and its value text ("Auto" is `is_auto`).
struct SliderReading {
  float min = 0;
  float max = 1;
  float fraction = 0;
  std::string text;
  bool is_auto = false;
};
// `reach` stretches the stroke slider's range (stroke_slider_reach).
SliderReading slider_reading(uint8_t kind, float value, float reach = 1);
// How far the stroke slider reaches (a factor of its range): a layer's width on a picture larger
// than a screen is in that picture's px, as drawn at the tool's width times the picture's scale,
// so the slider reaches as far beyond its usual range; 1 for the tool's own width.
float stroke_slider_reach(const AnnotateState& state);

// The thickness chip (14, 24 or 40) nearest a stroke width; ties go to 24.
float thickness_chip(float width);

}  // namespace vexil_ui::windows::screenshots::editor::props
