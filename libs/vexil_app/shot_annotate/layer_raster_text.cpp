// The layer rasteriser's text layers (with their bubble) and step markers.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/shot_annotate/layer_raster_internal.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_capture/text/text_raster.h"
#include "vexil_core/diag.h"
#include "vexil_core/json/number_format.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_annotate::layer_raster {

using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayShape;
using overlay::OverlayStepStyle;
namespace text_raster = vexil_capture::text;

namespace {

// The colour handed to the text rasteriser: red in the lowest byte, then green, blue, alpha 255.
uint32_t raster_colour(Rgb c) {
  return uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | 0xFF000000u;
}

void log_text_bounds(float x, float y, float w, float h) {
  if (!vexil_core::diag::SINK.is_set()) return;
  std::string line = "text: layout bounds x=";
  auto num = [&](float v) {
    vexil_core::json::append_float(line, v, vexil_core::json::FloatStyle::F32);
  };
  num(x);
  line += ", y=";
  num(y);
  line += ", w=";
  num(w);
  line += ", h=";
  num(h);
  vexil_core::diag::SINK.log(line);
}

// A font size of the content's text size (or the fallback) through both scales.
float scaled_font(float t, const DrawScales& sc) {
  return std::clamp(sc.s * std::clamp(sc.k * std::fmax(t, 1.0f), 12.0f, 512.0f), 1.0f, 512.0f);
}

}  // namespace

void draw_text(const Target& t, const OverlayLayer& l, const DrawScales& sc) {
  const auto& content = l.content();
  const float W = static_cast<float>(t.w), H = static_cast<float>(t.h);
  // The box, not kept on the canvas.
  const bool circle = l.shape == OverlayShape::circle;
  const float w = circle ? std::fmax(std::min(W, H) * l.size, 8.0f) : std::fmax(W * l.size, 8.0f);
  const float h = circle || l.shape == OverlayShape::square ? w : std::fmax(w * l.aspect, 8.0f);
  const float x = W * l.center.x - w / 2.0f, y = H * l.center.y - h / 2.0f;
  log_text_bounds(x, y, w, h);

  // The bubble: tail and background in the background colour, else the layer's colour. A
  // transparent bubble colour draws no bubble.
  const OverlayColor bubble = content.text_bg_color.value_or(l.color);
  if (!bubble.is_transparent()) {
    if (auto tail = text_bubble_pts_on_canvas(l, W, H)) {
      fill_polygon(t.px, t.w, t.h, *tail, rgb_of(bubble), l.opacity);
    }
  }
  const float r = std::clamp(
      sc.s * std::clamp(sc.k * std::clamp(content.text_bg_radius_px.value_or(6.0f), 0.0f, 48.0f),
                        0.0f, 96.0f),
      0.0f, 96.0f);
  if (content.text_bg_color && !content.text_bg_color->is_transparent()) {
    const float corner = std::clamp(r / std::fmax(std::min(w, h), 1.0f), 0.0f, 0.5f);
    fill_round_rect(t.px, t.w, t.h, rgb_of(*content.text_bg_color), false, {x, y, w, h}, corner,
                    l.opacity, 0.0f);
  }
  const float f = scaled_font(content.text_size.value_or(std::fmax(l.stroke_px, 8.0f)), sc);
  const bool has_bg = content.text_bg_color.has_value();
  const float pad_x = has_bg ? std::fmax(r, 0.28f * f) : 0.22f * f;
  const float pad_y = has_bg ? std::fmax(r / 2.0f, 0.16f * f) : 0.1f * f;

  if (l.color.is_transparent()) return;
  std::string_view font = vexil_core::utf8::trim(content.font);
  if (font.empty()) font = DEFAULT_TEXT_FONT;
  if (vexil_core::utf8::trim(content.text).empty()) return;
  auto bitmap = text_raster::rasterize_text_font(content.text, raster_colour(rgb_of(l.color)),
                                                 content.text_bold, font, f);
  if (!bitmap) return;
  const auto ink = trim_text_bitmap(*bitmap);
  const float th = static_cast<float>(ink.height);
  const float inner = std::fmax(std::fmax(h, 1.0f) - 2.0f * pad_y, 0.0f);
  const float ty = inner >= th ? y + pad_y + (inner - th) / 2.0f : y + pad_y;
  blit_premultiplied(t.px, t.w, t.h, ink.pixels, ink.width, ink.height, x + pad_x, ty, l.opacity);
}

void draw_step(const Target& t, const OverlayLayer& l, const DrawScales& sc) {
  const auto& content = l.content();
  const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
  const float m = std::min(box.width, box.height);
  const Rgb c = rgb_of(l.color);
  const auto style = content.step_style;
  const bool filled = style == OverlayStepStyle::filled || style == OverlayStepStyle::square;
  switch (style) {
    case OverlayStepStyle::filled:
      fill_ellipse(t.px, t.w, t.h, c, box, l.opacity, 0.0f);
      break;
    case OverlayStepStyle::outline:
      stroke_ellipse(t.px, t.w, t.h, c, box, std::fmax(0.12f * m, 2.0f), l.opacity, 0.0f);
      break;
    case OverlayStepStyle::square:
      fill_round_rect(t.px, t.w, t.h, c, false, box, 0.18f, l.opacity, 0.0f);
      break;
    case OverlayStepStyle::square_outline:
      stroke_round_rect(t.px, t.w, t.h, c, overlay::OverlayStrokeStyle::solid, box,
                        std::fmax(0.12f * m, 2.0f), l.opacity, 0.18f, 0.0f);
      break;
  }
  // The label: typed colour, else white on a filled badge and the badge colour on an outline.
  const OverlayColor label_colour =
      content.text_color.value_or(filled ? OverlayColor{0xFFFFFF} : l.color);
  float b = m * (filled ? 0.5f : 0.42f);
  if (content.text_size) b = std::fmin(b, scaled_font(*content.text_size, sc));
  b = std::fmax(b, 4.0f);
  std::string_view label = vexil_core::utf8::trim(content.text);
  if (label.empty()) label = "1";
  const size_t n = vexil_core::utf8::decode(label).size();
  const std::optional<std::string_view> font =
      content.font.empty() ? std::nullopt : std::optional<std::string_view>(content.font);

  // Shrink the label until it fits the badge, five tries at most.
  float f = std::fmax(0.9f * b / std::sqrt(static_cast<float>(std::max<size_t>(n, 1))), 5.0f);
  text_raster::TextBitmap ink;
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto bitmap = text_raster::rasterize_text_font(label, raster_colour(rgb_of(label_colour)),
                                                   content.text_bold, font, f);
    if (!bitmap) return;
    ink = trim_text_bitmap(*bitmap);
    const float tw = static_cast<float>(ink.width), th = static_cast<float>(ink.height);
    if (tw <= b && th <= b) break;
    f = std::fmax(f / std::max({tw / b, th / b, 1.05f}) * 0.96f, 5.0f);
  }
  blit_premultiplied(t.px, t.w, t.h, ink.pixels, ink.width, ink.height,
                     box.x + (box.width - float(ink.width)) / 2.0f,
                     box.y + (box.height - float(ink.height)) / 2.0f, l.opacity);
}

}  // namespace vexil_app::shot_annotate::layer_raster
