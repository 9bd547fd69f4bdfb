// The editor's tool styles: the style values a new layer receives, how a switch resets them and a
// remembered style restores them, and the few value rules the tool panels share. No Qt. The tools
// themselves are vexil_app/draw_tools/draw_tools.h; switching is switching.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/settings/annotate.h"

namespace vexil_ui::windows::screenshots::editor::tools {

// The tools and their table (names, letters, remembered-style keys) are the area picker's too.
using vexil_app::draw_tools::draws_layers;
using vexil_app::draw_tools::Tool;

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
void reset_style(ToolStyle& style, Tool tool, const std::string& default_color);
// Every value present in `prefs` replaces the current one.
void apply_prefs(ToolStyle& style, const vexil_app::settings::ShotAnnotateToolPrefs& prefs);
// The shape a shape tool draws with.
void fit_shape_to_tool(ToolStyle& style, Tool tool);
// What the tool's memory keeps of the style.
vexil_app::settings::ShotAnnotateToolPrefs prefs_from_style(
    Tool tool, const ToolStyle& style, vexil_app::overlay::StepNumberFormat format);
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
