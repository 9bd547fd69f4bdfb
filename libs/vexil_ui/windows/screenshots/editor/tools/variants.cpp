#include "vexil_ui/windows/screenshots/editor/tools/variants.h"

namespace vexil_ui::windows::screenshots::editor::tools {

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayMosaicStyle;
using vexil_app::overlay::OverlayPathKind;
using vexil_app::overlay::OverlayShape;

namespace {

constexpr const char* kMosaicNames[] = {"Classic", "Dots",  "Stripes",    "Frost",
                                        "Brick",   "Solid", "BlurSmooth", "BlurSecure"};
constexpr const char* kMosaicKeys[] = {"shot-mosaic-classic",     "shot-mosaic-dots",
                                       "shot-mosaic-stripes",     "shot-mosaic-frost",
                                       "shot-mosaic-brick",       "shot-mosaic-solid",
                                       "shot-mosaic-blur-smooth", "shot-mosaic-blur-secure"};

}  // namespace

std::vector<VariantChoice> variants_for(Tool tool) {
  using V = ToolVariant;
  switch (tool) {
    case Tool::arrow:
      return {{V::Arrow}, {V::ArrowCurve}, {V::Line}};
    case Tool::rectangle:
      return {{V::RectOutline}, {V::RectFill}, {V::RectRoundOutline}, {V::RectRoundFill}};
    case Tool::ellipse:
      return {{V::EllipseOutline}, {V::EllipseFill}, {V::CircleOutline}, {V::CircleFill}};
    case Tool::polygon:
      return {{V::PolygonOutline}, {V::PolygonFill}};
    case Tool::mosaic: {
      std::vector<VariantChoice> out;
      for (uint8_t i = 0; i < 8; ++i) out.push_back({V::Mosaic, OverlayMosaicStyle(i)});
      return out;
    }
    default:
      return {};
  }
}

VariantChoice current_variant(const ToolStyle& s, Tool tool) {
  using V = ToolVariant;
  switch (tool) {
    case Tool::arrow:
      if (s.path_kind == OverlayPathKind::curved) return {V::ArrowCurve};
      return {s.arrow_head != OverlayArrowHead::none ? V::Arrow : V::Line};
    case Tool::rectangle: {
      const bool round = s.shape == OverlayShape::rounded_rect || s.corner_radius > 0.05f;
      if (round) return {s.fill ? V::RectRoundFill : V::RectRoundOutline};
      return {s.fill ? V::RectFill : V::RectOutline};
    }
    case Tool::ellipse:
      if (s.shape == OverlayShape::circle) return {s.fill ? V::CircleFill : V::CircleOutline};
      return {s.fill ? V::EllipseFill : V::EllipseOutline};
    case Tool::polygon:
      return {s.fill ? V::PolygonFill : V::PolygonOutline};
    case Tool::mosaic:
      return {V::Mosaic, s.mosaic_style};
    default:
      return {};
  }
}

std::string variant_name(const VariantChoice& c) {
  static constexpr const char* kNames[] = {"Line",          "Arrow",          "ArrowCurve",
                                           "RectOutline",   "RectFill",       "RectRoundOutline",
                                           "RectRoundFill", "EllipseOutline", "EllipseFill",
                                           "CircleOutline", "CircleFill",     "PolygonOutline",
                                           "PolygonFill"};
  if (c.variant == ToolVariant::Mosaic)
    return std::string("Mosaic(") + kMosaicNames[uint8_t(c.mosaic) % 8] + ")";
  return kNames[uint8_t(c.variant)];
}

const char* variant_label_key(const VariantChoice& c) {
  static constexpr const char* kKeys[] = {
      "shot-line-straight",          "overlay-mode-arrow",      "shot-picker-arrow-curve",
      "overlay-shape-rectangle",     "shot-picker-rect-fill",   "overlay-shape-rounded",
      "shot-picker-rect-round-fill", "shot-shape-ellipse",      "shot-picker-ellipse-fill",
      "overlay-shape-circle",        "shot-picker-circle-fill", "shot-shape-polygon",
      "shot-picker-polygon-fill"};
  if (c.variant == ToolVariant::Mosaic) return kMosaicKeys[uint8_t(c.mosaic) % 8];
  return kKeys[uint8_t(c.variant)];
}

bool choose_variant(AnnotateState& state, const VariantChoice& c) {
  using V = ToolVariant;
  ToolStyle& s = state.style;
  const auto shape = [&](Tool tool, OverlayShape kind, bool fill) {
    state.tool = tool;
    s.shape = kind;
    s.fill = fill;
  };
  bool changed = false;
  switch (c.variant) {
    case V::Line:
    case V::Arrow:
    case V::ArrowCurve:
      state.tool = Tool::arrow;
      s.arrow_head = c.variant == V::Line ? OverlayArrowHead::none : OverlayArrowHead::taper;
      s.path_kind =
          c.variant == V::ArrowCurve ? OverlayPathKind::curved : OverlayPathKind::straight;
      s.both_ends = false;
      break;
    case V::RectOutline:
    case V::RectFill:
      shape(Tool::rectangle, OverlayShape::rectangle, c.variant == V::RectFill);
      s.corner_radius = 0;
      break;
    case V::RectRoundOutline:
    case V::RectRoundFill:
      shape(Tool::rectangle, OverlayShape::rounded_rect, c.variant == V::RectRoundFill);
      s.corner_radius = 0.22f;
      break;
    case V::EllipseOutline:
    case V::EllipseFill:
      shape(Tool::ellipse, OverlayShape::ellipse, c.variant == V::EllipseFill);
      break;
    case V::CircleOutline:
    case V::CircleFill:
      shape(Tool::ellipse, OverlayShape::circle, c.variant == V::CircleFill);
      break;
    case V::PolygonOutline:
    case V::PolygonFill:
      shape(Tool::polygon, OverlayShape::polygon, c.variant == V::PolygonFill);
      break;
    case V::Mosaic: {
      state.tool = Tool::mosaic;
      s.mosaic_style = c.mosaic;
      const auto& layers = state.doc.layers();
      if (state.selected_layer && *state.selected_layer < layers.size() &&
          layers[*state.selected_layer].mode == OverlayMode::mosaic) {
        push_undo(state);
        state.doc.layers_mut()[*state.selected_layer].layer.content_mut().mosaic_style = c.mosaic;
        state.preview_dirty = true;
        state.changed = true;
        changed = true;
      }
      break;
    }
  }
  state.variant_row.reset();
  return changed;
}

}  // namespace vexil_ui::windows::screenshots::editor::tools
