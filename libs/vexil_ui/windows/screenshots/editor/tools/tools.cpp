#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::editor::tools {

using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayShape;
using vexil_app::settings::ShotAnnotateToolPrefs;

namespace {

constexpr const char* kHighlighterColor = "#F5E642";

float round_to(float v, float step) { return std::round(v / step) * step; }

}  // namespace

void reset_style(ToolStyle& style, Tool tool, const std::string& default_color) {
  ToolStyle fresh;
  fresh.font = style.font;
  fresh.magnify = style.magnify;
  fresh.color = default_color;
  switch (tool) {
    case Tool::highlighter:
      fresh.color = kHighlighterColor;
      fresh.stroke_px = 24;
      break;
    case Tool::blur:
      fresh.stroke_px = 28;
      break;
    case Tool::pen:
      fresh.stroke_px = 6;
      break;
    case Tool::magnifier:
      fresh.color = "#F8FAFC";
      fresh.stroke_px = 5;
      fresh.magnify = 2;
      break;
    default:
      break;
  }
  style = std::move(fresh);
}

void apply_prefs(ToolStyle& s, const ShotAnnotateToolPrefs& p) {
  if (p.color) s.color = *p.color;
  if (p.stroke_px) s.stroke_px = *p.stroke_px;
  if (p.opacity) s.opacity = *p.opacity;
  if (p.text_size) s.text_size = *p.text_size;
  if (p.text_bold) s.text_bold = *p.text_bold;
  if (p.text_bg) s.text_bg = *p.text_bg;
  if (p.text_bg_color) s.text_bg_color = *p.text_bg_color;
  if (p.text_bg_radius_px) s.text_bg_radius_px = *p.text_bg_radius_px;
  if (p.font) s.font = *p.font;
  if (p.highlight_style) s.highlight_style = *p.highlight_style;
  if (p.mosaic_style) s.mosaic_style = *p.mosaic_style;
  if (p.mosaic_cell) s.mosaic_cell = *p.mosaic_cell;
  if (p.step_style) s.step_style = *p.step_style;
  if (p.step_size) s.step_size = *p.step_size;
  if (p.step_text_color)
    if (auto c = OverlayColor::parse(*p.step_text_color); c && !c->is_transparent())
      s.step_fill_color = c->value;
  if (p.shape) s.shape = *p.shape;
  if (p.fill) s.fill = *p.fill;
  if (p.round) s.corner_radius = *p.round;
  if (p.arrow_head) s.arrow_head = *p.arrow_head;
  if (p.both_ends) s.both_ends = *p.both_ends;
  if (p.path_kind) s.path_kind = *p.path_kind;
  if (p.stroke_style) s.stroke_style = *p.stroke_style;
  if (p.polygon_sides) s.polygon_sides = *p.polygon_sides;
  if (p.spotlight_opacity) s.spotlight_opacity = *p.spotlight_opacity;
  if (p.spotlight_blur) s.spotlight_blur = *p.spotlight_blur;
  if (p.blur_radius) s.blur_radius = *p.blur_radius;
  if (p.magnify) s.magnify = *p.magnify;
}

void fit_shape_to_tool(ToolStyle& s, Tool tool) {
  switch (tool) {
    case Tool::rectangle:
      if (s.shape != OverlayShape::rounded_rect && s.shape != OverlayShape::rectangle &&
          s.shape != OverlayShape::square) {
        s.shape = OverlayShape::rectangle;
        s.corner_radius = 0;
      }
      break;
    case Tool::ellipse:
      if (s.shape != OverlayShape::circle && s.shape != OverlayShape::ellipse)
        s.shape = OverlayShape::ellipse;
      break;
    case Tool::polygon:
      s.shape = OverlayShape::polygon;
      break;
    default:
      break;
  }
}

ShotAnnotateToolPrefs prefs_from_style(Tool tool, const ToolStyle& s,
                                       vexil_app::overlay::StepNumberFormat format) {
  ShotAnnotateToolPrefs p;
  const auto font = [&] {
    if (!s.font.empty()) p.font = s.font;
  };
  switch (tool) {
    case Tool::arrow:
      p.color = s.color;
      p.stroke_px = s.stroke_px;
      p.opacity = s.opacity;
      p.arrow_head = s.arrow_head;
      p.both_ends = s.both_ends;
      p.path_kind = s.path_kind;
      p.stroke_style = s.stroke_style;
      break;
    case Tool::rectangle:
    case Tool::ellipse:
    case Tool::polygon:
      p.color = s.color;
      p.stroke_px = s.stroke_px;
      p.opacity = s.opacity;
      p.shape = s.shape;
      p.fill = s.fill;
      p.round = s.corner_radius;
      p.polygon_sides = s.polygon_sides;
      p.stroke_style = s.stroke_style;
      break;
    case Tool::highlighter:
      p.color = color_or_highlighter_default(s.color);
      p.stroke_px = s.stroke_px;
      p.opacity = s.opacity;
      p.highlight_style = s.highlight_style;
      break;
    case Tool::spotlight:
      p.spotlight_opacity = s.spotlight_opacity;
      p.spotlight_blur = s.spotlight_blur;
      break;
    case Tool::mosaic:
      p.mosaic_cell = s.mosaic_cell;
      p.mosaic_style = s.mosaic_style;
      break;
    case Tool::blur:
      p.blur_radius = s.blur_radius;
      break;
    case Tool::text:
      p.color = s.color;
      p.opacity = s.opacity;
      p.text_size = s.text_size;
      p.text_bold = s.text_bold;
      p.text_bg = s.text_bg;
      p.text_bg_color = s.text_bg_color;
      p.text_bg_radius_px = s.text_bg_radius_px;
      font();
      break;
    case Tool::step:
      p.color = s.color;
      p.opacity = s.opacity;
      p.step_size = s.step_size;
      p.step_format = format;
      p.step_style = s.step_style;
      if (s.step_fill_color) p.step_text_color = OverlayColor{*s.step_fill_color}.to_hex();
      font();
      break;
    case Tool::pen:
      p.color = s.color;
      p.stroke_px = s.stroke_px;
      p.opacity = s.opacity;
      p.stroke_style = s.stroke_style;
      break;
    case Tool::magnifier:
      p.color = s.color;
      p.stroke_px = s.stroke_px;
      p.magnify = s.magnify;
      break;
    default:
      break;
  }
  return p;
}

const char* memory_key_for_mode(OverlayMode mode) {
  switch (mode) {
    case OverlayMode::mask:
      return nullptr;
    case OverlayMode::highlight:
      return "spotlight";
    case OverlayMode::arrow:
      return "arrow";
    case OverlayMode::text:
      return "text";
    case OverlayMode::mosaic:
      return "mosaic";
    case OverlayMode::highlighter:
      return "highlighter";
    case OverlayMode::step:
      return "step";
    case OverlayMode::blur:
      return "blur";
    case OverlayMode::pen:
      return "pen";
    case OverlayMode::magnifier:
      return "magnifier";
    default:
      return "shape";
  }
}

std::string layer_color_for_kind(std::string_view color, OverlayMode mode) {
  if (mode == OverlayMode::highlight) return "#243044";
  if (mode == OverlayMode::highlighter) return color_or_highlighter_default(color);
  return std::string(color);
}

std::string color_or_highlighter_default(std::string_view color) {
  return color.empty() ? std::string(kHighlighterColor) : std::string(color);
}

float highlighter_preset(float stroke_px) {
  const float d14 = std::abs(stroke_px - 14);
  const float d24 = std::abs(stroke_px - 24);
  const float d40 = std::abs(stroke_px - 40);
  if (d40 < d14 && d40 < d24) return 40;
  if (d14 < d24) return 14;
  return 24;
}

float slider_value(uint8_t kind, float o) {
  o = std::clamp(std::isfinite(o) ? o : 0.0f, 0.0f, 1.0f);
  switch (kind) {
    case 0:
      return round_to(1 + 19 * o, 0.5f);
    case 1:
      return std::max(0.05f, round_to(0.05f + 0.95f * o, 0.01f));
    case 2:
      return round_to(0.5f * o, 0.01f);
    case 3: {
      const float v = 12 + 52 * o;
      for (float snap : {12.0f, 14.0f, 18.0f, 24.0f, 32.0f, 48.0f})
        if (std::abs(v - snap) <= 1.5f) return snap;
      // Text sizes are whole points: the slider shows the size the text takes.
      return std::round(v);
    }
    case 4:
      return round_to(4 + 28 * o, 0.5f);
    case 5:
      return round_to(2 + 22 * o, 0.5f);
    case 6:
      return std::round(24 * o);
    case 7:
      return std::clamp(round_to(1.5f + 6.5f * o, 0.1f), 1.5f, 8.0f);
    default:
      return 0;
  }
}

}  // namespace vexil_ui::windows::screenshots::editor::tools
