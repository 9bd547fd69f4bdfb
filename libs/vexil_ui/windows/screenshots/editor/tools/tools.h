// The editor's tools: one table of their names, keys and remembered-style keys, the style values a
// new layer receives, how a switch resets them and a remembered style restores them, and the few
// value rules the tool panels share. No Qt. Switching itself is switching.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/settings/annotate.h"

namespace vexil_ui::windows::screenshots::editor::tools {

enum class AnnotateTool : uint8_t {
  select = 0,
  arrow = 1,
  rectangle = 2,
  ellipse = 3,
  polygon = 4,
  highlighter = 5,
  spotlight = 6,
  mosaic = 7,
  blur = 8,
  text = 9,
  step = 10,
  pen = 11,
  magnifier = 12,
  crop = 13,
  none = 14,
};

struct ToolSpec {
  AnnotateTool tool;
  const char* name;        // what hand-overs and object names call it
  char letter;             // its key, 0 for none
  const char* memory_key;  // where its style is remembered, nullptr for none
  bool has_variants;       // choosing it again toggles its variant row
};

inline constexpr ToolSpec TOOLS[] = {
    {AnnotateTool::select, "select", 'v', nullptr, false},
    {AnnotateTool::arrow, "arrow", 'a', "arrow", true},
    {AnnotateTool::rectangle, "rectangle", 'r', "shape", true},
    {AnnotateTool::ellipse, "ellipse", 'e', "shape", true},
    {AnnotateTool::polygon, "polygon", 'p', "shape", true},
    {AnnotateTool::highlighter, "highlighter", 'h', "highlighter", false},
    {AnnotateTool::spotlight, "spotlight", 'o', "spotlight", false},
    {AnnotateTool::mosaic, "mosaic", 'g', "mosaic", true},
    {AnnotateTool::blur, "blur", 0, "blur", false},
    {AnnotateTool::text, "text", 't', "text", false},
    {AnnotateTool::step, "step", 'b', "step", false},
    {AnnotateTool::pen, "pen", 'd', "pen", false},
    {AnnotateTool::magnifier, "magnifier", 'm', "magnifier", false},
    {AnnotateTool::crop, "crop", 0, nullptr, false},
};

const ToolSpec& tool_spec(AnnotateTool tool);
// The tool of a one-character key text, either case; every other text gives none.
AnnotateTool tool_for_key(std::string_view key);
// The tool a name stands for; none for an unknown name.
AnnotateTool tool_by_name(std::string_view name);
// True for the tools that draw layers (arrow .. magnifier).
inline bool draws_layers(AnnotateTool t) { return uint8_t(t) >= 1 && uint8_t(t) <= 12; }

// The style values a new layer receives.
struct ToolStyle {
  std::string color;
  std::string text_bg_color = "#FFFFFF";
  std::string font;
  float stroke_px = 4;
  float text_size = 14;
  float text_bg_radius_px = 6;
  float spotlight_opacity = 0.36f;
  float spotlight_blur = 12;
  float step_size = 0.06f;
  float corner_radius = 0;
  float mosaic_cell = 0;
  float magnify = 2;
  std::optional<float> opacity;
  std::optional<float> blur_radius;
  std::optional<uint32_t> step_fill_color;  // 0xRRGGBB
  bool text_bold = false;
  bool text_bg = false;
  bool fill = false;
  bool both_ends = false;
  vexil_app::overlay::OverlayPathKind path_kind = vexil_app::overlay::OverlayPathKind::straight;
  vexil_app::overlay::OverlayShape shape = vexil_app::overlay::OverlayShape::rectangle;
  vexil_app::overlay::OverlayStrokeStyle stroke_style =
      vexil_app::overlay::OverlayStrokeStyle::solid;
  vexil_app::overlay::OverlayArrowHead arrow_head = vexil_app::overlay::OverlayArrowHead::taper;
  vexil_app::overlay::OverlayMosaicStyle mosaic_style =
      vexil_app::overlay::OverlayMosaicStyle::classic;
  vexil_app::overlay::OverlayHighlightStyle highlight_style =
      vexil_app::overlay::OverlayHighlightStyle::marker;
  vexil_app::overlay::OverlayStepStyle step_style = vexil_app::overlay::OverlayStepStyle::filled;
  uint8_t polygon_sides = 6;

  friend bool operator==(const ToolStyle&, const ToolStyle&) = default;
};

// The values every switch to a drawing tool starts from (`font` is kept).
void reset_style(ToolStyle& style, AnnotateTool tool, const std::string& default_color);
// Every value present in `prefs` replaces the current one.
void apply_prefs(ToolStyle& style, const vexil_app::settings::ShotAnnotateToolPrefs& prefs);
// The shape a shape tool draws with.
void fit_shape_to_tool(ToolStyle& style, AnnotateTool tool);
// What the tool's memory keeps of the style.
vexil_app::settings::ShotAnnotateToolPrefs prefs_from_style(
    AnnotateTool tool, const ToolStyle& style, vexil_app::overlay::StepNumberFormat format);
// The memory key of a layer kind; nullptr for the mask kind.
const char* memory_key_for_mode(vexil_app::overlay::OverlayMode mode);

// The colour a new layer of `mode` receives.
std::string layer_color_for_kind(std::string_view color, vexil_app::overlay::OverlayMode mode);
std::string color_or_highlighter_default(std::string_view color);
// The highlighter size nearest `stroke_px` among 14, 24 and 40 (24 wins ties; 40 only when
// strictly nearer).
float highlighter_preset(float stroke_px);
// The value of a property slider (kinds 0..7) at fraction `o` of its track.
float slider_value(uint8_t kind, float o);

}  // namespace vexil_ui::windows::screenshots::editor::tools
