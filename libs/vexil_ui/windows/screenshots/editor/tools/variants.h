// The tool bar's variants as data: the variants a tool offers (straight or curved arrows, outline
// or filled shapes, mosaic styles), the variant the current style shows, and choosing one. No Qt.
// The tools on the bar are the table's (vexil_app/draw_tools/draw_tools.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::tools {

enum class ToolVariant : uint8_t {
  Line,
  Arrow,
  ArrowCurve,
  RectOutline,
  RectFill,
  RectRoundOutline,
  RectRoundFill,
  EllipseOutline,
  EllipseFill,
  CircleOutline,
  CircleFill,
  PolygonOutline,
  PolygonFill,
  Mosaic,  // with a style
};

struct VariantChoice {
  ToolVariant variant = ToolVariant::Arrow;
  vexil_app::overlay::OverlayMosaicStyle mosaic = vexil_app::overlay::OverlayMosaicStyle::classic;
  friend bool operator==(const VariantChoice&, const VariantChoice&) = default;
};

// The variants a tool offers, in panel order (none for tools without variants).
std::vector<VariantChoice> variants_for(Tool tool);
// The variant the current style shows for a tool.
VariantChoice current_variant(const ToolStyle& style, Tool tool);
// "RectRoundFill", "Mosaic(Frost)", ...
std::string variant_name(const VariantChoice& choice);
const char* variant_label_key(const VariantChoice& choice);
// Applies a variant to the style and closes the row; a mosaic style also goes to a selected
// mosaic layer (one undo step). True when a layer changed.
bool choose_variant(AnnotateState& state, const VariantChoice& choice);

}  // namespace vexil_ui::windows::screenshots::editor::tools
