// The annotation state of one area picker without Qt: the chosen tool, the bar's popups, the
// style new layers take, the custom colour editor, the document with its undo and redo, and the
// text being typed and the pointer gesture in progress (annotate/pointer.h draws with it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vexil_app/settings/annotate.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_ui/windows/shared/picker_tools.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

// The bar's tools and popups (shared with the area recording's toolbar).
using picker_tools::BarMenu;
using picker_tools::Tool;

// The buttons of the popups' variant rows: mosaic styles, arrow lines and shapes, plain and
// filled (the polygon's two have names but no row).
enum class PickerVariant : uint8_t {
  mosaic_classic,
  mosaic_dots,
  mosaic_stripes,
  mosaic_frost,
  mosaic_brick,
  mosaic_solid,
  mosaic_blur_smooth,
  mosaic_blur_secure,
  straight,
  arrow,
  curved_arrow,
  rectangle,
  filled_rectangle,
  rounded,
  filled_rounded,
  ellipse,
  filled_ellipse,
  circle,
  filled_circle,
  polygon,
  filled_polygon,
};
// The mosaic style a variant picks (`OverlayMosaicStyle`), if it is a mosaic one.
std::optional<uint8_t> variant_mosaic_style(PickerVariant variant);

// What a picker action carries besides its kind: a tool, a variant or nothing.
using PickerArg = std::variant<std::monostate, Tool, PickerVariant>;

// The custom colour dialog: dragging in its square or hue bar, open, closed.
enum class ColorDialog : uint8_t { kSquareDrag, kHueDrag, kDialogOpen, kDialogClosed };
using enum ColorDialog;

inline constexpr float kMinSize = 10;
inline constexpr float kMaxSize = 96;

// What a new layer takes from the bar.
struct ToolStyle {
  std::string color = "#EF4444";
  float size = 12;
  bool second_switch = false;  // filled shapes
  uint8_t shape = 4;           // OverlayShape: ellipse until a variant picks another
  uint8_t arrow_style = 7;     // OverlayArrowHead: taper; none draws a plain line
  bool curved = false;
  float corner = 0;
  uint8_t mosaic_style = 0;
  std::optional<float> opacity;
  vexil_app::overlay::StepNumberFormat step_format = vexil_app::overlay::StepNumberFormat::decimal;
  friend bool operator==(const ToolStyle&, const ToolStyle&) = default;
};

// A pointer gesture: a new shape between two points, a freehand stroke, a layer being moved.
enum class AnnotateDrag : uint8_t {
  kNewShape,
  kFreehand,
  kMoveLayer,
  kMoveKnot,  // a point of an arrow: an end or a curve knot (`drag_grip` of `drag_layer`)
};
using enum AnnotateDrag;

// The text of a text layer while it is typed: caret and selection in characters.
// `layer` is kNewText for a box not yet in the document; `at` its top left (fractions of the
// selection).
inline constexpr std::size_t kNewText = std::size_t(-1);
struct TextEdit {
  std::size_t layer = 0;
  std::string text;
  std::size_t anchor = 0;
  std::size_t caret = 0;
  bool composing = false;
  vexil_app::overlay::OverlayPoint at = {};
};

// What choosing a tool starts from: the first colour of the program's palette and, while the
// settings remember styles, what they remember per tool.
struct ToolDefaults {
  std::string base_color = "#EF4444";
  std::optional<vexil_app::settings::ShotAnnotateMemory> memory;
};

// The defaults of the settings: the palette's first colour ("#EF4444" for an empty palette) and
// the remembered styles unless remembering is off.
ToolDefaults tool_defaults(const std::vector<std::string>& palette, bool remember,
                           const vexil_app::settings::ShotAnnotateMemory& memory);

struct PickerAnnotateState {
  std::optional<Tool> tool;     // none: no tool chosen
  std::optional<BarMenu> menu;  // the open popup, if any
  ColorDialog color_dialog = kDialogClosed;
  // The custom colour being edited: hue in degrees, saturation and value 0..1.
  float hue = 0;
  float saturation = 0;
  float value = 0;
  ToolStyle style;
  vexil_app::shot_annotate::AnnotateDoc doc;
  std::optional<std::size_t> selected;
  std::optional<TextEdit> text_edit;
  // The gesture: normalised points of the selection (0..1 across it).
  std::optional<AnnotateDrag> drag;  // the gesture in progress, if any
  vexil_app::overlay::OverlayPoint drag_start;
  vexil_app::overlay::OverlayPoint drag_now;
  std::size_t drag_layer = 0;
  std::size_t drag_knot = 0;
  vexil_app::shot_annotate::ArrowGrip drag_grip = vexil_app::shot_annotate::ArrowGrip::knot;
  std::vector<vexil_app::overlay::OverlayPoint> freehand_points;
  Tool freehand_tool = Tool::select;  // the tool whose press started the freehand stroke
  // The selection's capture in pixels: drawing thresholds and text sizes are measured in it.
  float canvas_width = 1;
  float canvas_height = 1;
  // The selection (view points) the layers' fractions refer to; width 0 until first seen.
  float frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;
  // Some bar action ran: the bar stays and the dwell menu does not come back.
  bool bar_ready = false;
  // A colour was applied: tools chosen later keep it (Magnifier excepted).
  bool color_chosen = false;
  std::string chosen_color;
  ToolDefaults defaults;
  // Raised by every change of the layers, so the view knows to draw them again.
  uint64_t revision = 0;
};

PickerAnnotateState new_annotate_state();
// A fresh state that keeps the tool defaults of the settings.
void reset_annotate_state(PickerAnnotateState& a);
// The style a tool starts with: its own defaults (Highlighter "#F5E642" at 24, Magnifier
// "#F8FAFC" at 5, Pen 6, text at 14, others 4) in `color`, then what is remembered for it.
ToolStyle default_tool_style(Tool tool, const std::string& color);

// Chooses `tool` as the bar does: the text tool and the tools with variants open their popup
// (again: close it); any other tool is chosen, or dropped back to select when chosen again. A
// tool that becomes current takes its style: its defaults in the palette's first colour, what is
// remembered for it, the shape of Rectangle, Ellipse or Polygon forced, and a chosen colour kept
// (not by Magnifier).
void select_tool(PickerAnnotateState& a, Tool tool);
// The current tool's style as the settings remember it: its memory key and what is stored there
// (`stored`) with the fields this bar chooses replaced. None for Select and with no tool.
std::optional<std::pair<std::string, vexil_app::settings::ShotAnnotateToolPrefs>> style_to_remember(
    const PickerAnnotateState& a, const vexil_app::settings::ShotAnnotateMemory& stored);
// Ends typing: the text goes into its layer (a new box becomes one, one undo step); a box left
// blank adds nothing.
void commit_text_edit(PickerAnnotateState& a);
// The colour text goes to the selected layer and to the style.
void apply_color(PickerAnnotateState& a, std::string_view hex);
// The style's colour and size go to the selected layer.
void apply_style_to_selected(PickerAnnotateState& a);
// The size, clamped to 10..96.
void set_size(PickerAnnotateState& a, float size);
// One step back or forward; typing ends either way. False when there was nothing to take.
bool undo(PickerAnnotateState& a);
bool redo(PickerAnnotateState& a);
// Removes the selected layer unless text is being typed; true when one went.
bool delete_selected_layer(PickerAnnotateState& a);
// Escape inside the annotation: drops a gesture, closes the colour dialog, closes the row, ends
// typing or turns a drawing tool back to Select, the first that applies; true when one did.
bool handle_escape(PickerAnnotateState& a);

// The crop with `layers` drawn in at its own pixel scale; the pixels unchanged without layers,
// none when a canvas cannot be had.
std::optional<std::vector<uint8_t>> burn_annotations(
    const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height,
    const vexil_app::shot_annotate::LayerList& layers);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
