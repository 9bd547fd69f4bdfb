#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using tools::Tool;
using tools::ToolStyle;

using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayMosaicStyle;
using vexil_app::overlay::OverlayPoint;
using vexil_app::overlay::OverlayShape;
using vexil_app::overlay::OverlayStrokeStyle;
using vexil_app::shot_annotate::AnnotateDoc;
using vexil_app::shot_annotate::EDIT_MAX;
using vexil_app::shot_annotate::EDIT_MIN;
using vexil_app::shot_annotate::ShotLayer;

namespace {

float edit_clamp(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, EDIT_MIN, EDIT_MAX); }

// The colour of a colour text; text that is no colour keeps the kind's own.
void set_color(OverlayLayer& layer, std::string_view text) {
  if (auto c = OverlayColor::parse(text)) layer.color = *c;
}

bool blurring(OverlayMosaicStyle s) {
  return s == OverlayMosaicStyle::blur_smooth || s == OverlayMosaicStyle::blur_secure;
}

std::optional<OverlayMode> kind_for(const ToolStyle& style, const DragSpec& d) {
  // The mosaic's eraser cuts layers away and draws none.
  if (d.tool == Tool::mosaic && d.mosaic_erase) return std::nullopt;
  if (const auto* type = vexil_app::draw_tools::type_of(d.tool))
    return type->kind(shape_style(style), d.shift);
  // Text is typed where the press was; a drag that ends with it chosen lays a text box.
  if (d.tool == Tool::text) return OverlayMode::text;
  return std::nullopt;
}

float highlighter_width(const ToolStyle& style, const std::optional<BandIn>& band, uint32_t H) {
  const float preset = tools::highlighter_preset(style.stroke_px);
  if (!band) return preset;
  const float bh = float(std::max<uint32_t>(band->image_height, 1));
  float base = std::max(float(H) / bh * float(band->band.height), 8.0f);
  using vexil_app::overlay::OverlayHighlightStyle;
  base /= style.highlight_style == OverlayHighlightStyle::chisel ? 1.9f
          : style.highlight_style == OverlayHighlightStyle::soft ? 1.7f
                                                                 : 1.4f;
  base = std::clamp(base, 8.0f, 192.0f);
  const float factor = preset == 14 ? 0.5833333f : preset == 40 ? 1.6666666f : 1.0f;
  return std::clamp(base * factor, 8.0f, 96.0f);
}

}  // namespace

vexil_app::draw_tools::ShapeStyle shape_style(const ToolStyle& style) {
  return {style.fill, style.shape, style.stroke_px, style.highlight_style};
}

void style_layer(const ToolStyle& style, OverlayMode kind, OverlayLayer& layer) {
  layer.stroke_style = style.stroke_style;
  layer.dashed = style.stroke_style != OverlayStrokeStyle::solid;
  if (kind != OverlayMode::highlight) {
    if (kind != OverlayMode::blur) set_color(layer, tools::layer_color_for_kind(style.color, kind));
    if (kind != OverlayMode::text && kind != OverlayMode::mosaic && kind != OverlayMode::blur)
      layer.stroke_px = std::clamp(style.stroke_px, 1.0f, 192.0f);
    if (style.opacity) layer.opacity = std::clamp(*style.opacity, 0.0f, 1.0f);
  }
  if (!style.font.empty()) layer.content_mut().font = style.font;
  switch (kind) {
    case OverlayMode::highlight:
      layer.enabled = true;
      layer.shape = OverlayShape::rounded_rect;
      layer.round = 0.14f;
      set_color(layer, "#243044");
      layer.opacity = style.spotlight_opacity;
      layer.content_mut().blur_radius = style.spotlight_blur;
      break;
    case OverlayMode::arrow:
      layer.arrow_head = style.arrow_head;
      layer.both_ends = style.both_ends;
      layer.path_kind = style.path_kind;
      break;
    case OverlayMode::box:
    case OverlayMode::outline:
    case OverlayMode::circle:
      layer.shape = style.shape;
      layer.polygon_sides = std::clamp<uint8_t>(style.polygon_sides, 3, 12);
      layer.round = std::clamp(style.corner_radius, 0.0f, 0.5f);
      break;
    case OverlayMode::text: {
      auto& c = layer.content_mut();
      c.text_size = std::clamp(style.text_size, 8.0f, 256.0f);
      c.text_bold = style.text_bold;
      c.text.clear();
      c.text_bg_radius_px = std::clamp(style.text_bg_radius_px, 0.0f, 48.0f);
      if (style.text_bg) c.text_bg_color = OverlayColor::parse(style.text_bg_color);
      break;
    }
    case OverlayMode::mosaic: {
      auto& c = layer.content_mut();
      c.mosaic_style = style.mosaic_style;
      if (style.mosaic_cell > 0) c.mosaic_cell = style.mosaic_cell;
      if (blurring(style.mosaic_style) && style.blur_radius) c.blur_radius = *style.blur_radius;
      break;
    }
    case OverlayMode::highlighter:
      layer.content_mut().highlight_style = style.highlight_style;
      set_color(layer, tools::color_or_highlighter_default(style.color));
      layer.opacity = std::clamp(layer.opacity, 0.28f, 0.62f);
      if (style.highlight_style == vexil_app::overlay::OverlayHighlightStyle::rect)
        layer.round = std::max(layer.round, 0.42f);
      break;
    case OverlayMode::step: {
      auto& c = layer.content_mut();
      c.step_style = style.step_style;
      c.text_bold = true;
      layer.size = std::clamp(style.step_size, 0.02f, 0.2f);
      layer.stroke_px = std::clamp(style.stroke_px, 1.0f, 64.0f);
      if (style.step_fill_color) c.text_color = OverlayColor{*style.step_fill_color};
      break;
    }
    case OverlayMode::blur:
      if (style.blur_radius) layer.content_mut().blur_radius = *style.blur_radius;
      break;
    case OverlayMode::magnifier:
      layer.shape = OverlayShape::circle;
      layer.aspect = 1;
      layer.content_mut().magnify = std::clamp(style.magnify, 1.5f, 8.0f);
      break;
    default:
      break;
  }
}

ToolStyle picture_style(const ToolStyle& style, uint32_t width, uint32_t height) {
  ToolStyle out = style;
  const float scale = float(std::min(width, height)) / 1080.0f;
  if (scale > 1.0f && std::isfinite(style.stroke_px))
    out.stroke_px = std::round(style.stroke_px * scale);  // whole pixels, as the slider shows them
  return out;
}

std::optional<ShotLayer> drag_to_layer(const ToolStyle& style, const AnnotateDoc& doc,
                                       const DragSpec& d) {
  const auto kind = kind_for(style, d);
  const auto* type = vexil_app::draw_tools::type_of(d.tool);
  // The tools without a type of their own draw no strokes.
  if (!kind || (d.stroke && type == nullptr)) return std::nullopt;
  const float W = float(std::max<uint32_t>(d.width, 1));
  const float H = float(std::max<uint32_t>(d.height, 1));
  ShotLayer entry;
  entry.mode = *kind;
  entry.layer = OverlayLayer::for_mode(*kind);
  if (*kind == OverlayMode::step) doc.write_next_step_label(entry.layer);
  style_layer(style, *kind, entry.layer);
  if (*kind == OverlayMode::highlighter)
    entry.layer.stroke_px = highlighter_width(style, d.band, d.height);
  const vexil_app::draw_tools::Drag drag{.start = {d.x0, d.y0},
                                         .end = {d.x1, d.y1},
                                         .width_px = W,
                                         .height_px = H,
                                         .shift = d.shift,
                                         .trail = d.trail,
                                         .line = d.band,
                                         .swipes = true,
                                         .ends_on_picture = true,
                                         .stroke = d.stroke,
                                         .dots = true,
                                         .frames = true};
  if (type != nullptr) {
    if (!type->draws(drag)) return std::nullopt;
    type->draw(entry, drag, shape_style(style));
    return entry;
  }
  // A text box (the one tool without a type of its own that lays a layer) from a drag.
  if (!vexil_app::draw_tools::spans(drag, drag.start, drag.end)) return std::nullopt;
  vexil_app::shot_annotate::apply_drag_geometry(entry.layer, *kind, drag.start, drag.end, W, H);
  return entry;
}

std::vector<ShotLayer> step_layers(const ToolStyle& style, const AnnotateDoc& doc,
                                   OverlayPoint start, OverlayPoint end, uint32_t width,
                                   uint32_t height) {
  std::vector<ShotLayer> out;
  ShotLayer marker;
  marker.mode = OverlayMode::step;
  marker.layer = OverlayLayer::for_mode(OverlayMode::step);
  doc.write_next_step_label(marker.layer);
  style_layer(style, OverlayMode::step, marker.layer);
  marker.layer.center = {edit_clamp(start.x), edit_clamp(start.y)};
  out.push_back(marker);
  // The link's label follows the first marker's.
  AnnotateDoc after;
  auto list = doc.layers();
  list.push_back(marker);
  after.step_start = doc.step_start;
  after.step_format = doc.step_format;
  after.replace_layers(std::move(list));
  const auto next = after.next_step_label();
  const std::optional<std::string_view> color = OverlayColor::parse(style.color)
                                                    ? std::optional<std::string_view>(style.color)
                                                    : std::nullopt;
  auto link = AnnotateDoc::preview_step_link_from_layer(
      marker.layer, color, true, style.arrow_head, next.label, next.custom, end.x, end.y,
      float(std::max<uint32_t>(width, 1)), float(std::max<uint32_t>(height, 1)),
      std::clamp(style.stroke_px, 1.0f, 64.0f));
  if (link) {
    style_layer(style, OverlayMode::step, link->second.layer);
    link->second.layer.center = {edit_clamp(end.x), edit_clamp(end.y)};
    out.push_back(std::move(link->first));
    out.push_back(std::move(link->second));
  }
  return out;
}

ShotLayer text_layer_at(const ToolStyle& style, OverlayPoint at, uint32_t width, uint32_t height) {
  const float W = float(std::max<uint32_t>(width, 1));
  const float H = float(std::max<uint32_t>(height, 1));
  ShotLayer entry;
  entry.mode = OverlayMode::text;
  entry.layer = OverlayLayer::for_mode(OverlayMode::text);
  style_layer(style, OverlayMode::text, entry.layer);
  entry.layer.stroke_px = std::clamp(std::max(style.stroke_px, 14.0f), 1.0f, 192.0f);
  vexil_app::shot_annotate::apply_drag_geometry(entry.layer, OverlayMode::text, at, at, W, H);
  const std::string text = vexil_app::shot_annotate::fit_text_layer_from(
      entry.layer, layers::text_placeholder(), W, H, at.x * W, at.y * H);
  entry.layer.content_mut().text = text;
  return entry;
}

std::optional<vexil_app::overlay::OverlayRect> erase_area(const ToolStyle& style,
                                                          const DragSpec& d) {
  // The area a mosaic drawn by the same drag would cover: on the text line, or a bar whose height
  // follows the stroke.
  DragSpec drawn = d;
  drawn.mosaic_erase = false;
  drawn.tool = Tool::mosaic;
  const auto mosaic = drag_to_layer(style, vexil_app::shot_annotate::AnnotateDoc{}, drawn);
  if (!mosaic) return std::nullopt;
  const float W = float(std::max<uint32_t>(d.width, 1));
  const float H = float(std::max<uint32_t>(d.height, 1));
  const auto px = vexil_app::shot_annotate::layer_pixel_box(mosaic->layer, W, H);
  if (!std::isfinite(px.x) || !std::isfinite(px.y) || !std::isfinite(px.width) ||
      !std::isfinite(px.height))
    return std::nullopt;
  return vexil_app::overlay::OverlayRect{px.x / W, px.y / H, px.width / W, px.height / H};
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
