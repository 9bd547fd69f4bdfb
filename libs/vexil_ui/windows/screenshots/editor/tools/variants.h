// The tool bar as data: its thirteen tools in order with their labels and icons, the variants a
// tool offers (straight or curved arrows, outline or filled shapes, mosaic styles), the variant
// the current style shows, and choosing one. No Qt.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vexil_icons/icons.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::tools {

struct ToolButtonSpec {
  AnnotateTool tool;
  const char* label_key;
  vexil_icons::Icon icon;
};

inline constexpr ToolButtonSpec TOOL_BAR[] = {
    {AnnotateTool::select, "shot-tool-select", vexil_icons::Icon::Cursor},
    {AnnotateTool::arrow, "overlay-mode-arrow", vexil_icons::Icon::ArrowUpRight},
    {AnnotateTool::rectangle, "shot-tool-rectangle", vexil_icons::Icon::Square},
    {AnnotateTool::ellipse, "shot-tool-ellipse", vexil_icons::Icon::Ellipse},
    {AnnotateTool::polygon, "shot-shape-polygon", vexil_icons::Icon::Hexagon},
    {AnnotateTool::highlighter, "overlay-mode-highlighter", vexil_icons::Icon::Highlighter},
    {AnnotateTool::spotlight, "overlay-mode-highlight", vexil_icons::Icon::Flashlight},
    {AnnotateTool::magnifier, "overlay-mode-magnifier", vexil_icons::Icon::MagnifyingGlass},
    {AnnotateTool::mosaic, "overlay-mode-mosaic", vexil_icons::Icon::SquaresFour},
    {AnnotateTool::text, "overlay-mode-text", vexil_icons::Icon::TextT},
    {AnnotateTool::step, "overlay-mode-step", vexil_icons::Icon::NumberCircleOne},
    {AnnotateTool::pen, "shot-tool-pen", vexil_icons::Icon::PencilSimple},
    {AnnotateTool::crop, "shot-tool-crop", vexil_icons::Icon::Crop},
};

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
std::vector<VariantChoice> variants_for(AnnotateTool tool);
// The variant the current style shows for a tool.
VariantChoice current_variant(const ToolStyle& style, AnnotateTool tool);
// "RectRoundFill", "Mosaic(Frost)", ...
std::string variant_name(const VariantChoice& choice);
const char* variant_label_key(const VariantChoice& choice);
// Applies a variant to the style and closes the row; a mosaic style also goes to a selected
// mosaic layer (one undo step). True when a layer changed.
bool choose_variant(AnnotateState& state, const VariantChoice& choice);

}  // namespace vexil_ui::windows::screenshots::editor::tools
