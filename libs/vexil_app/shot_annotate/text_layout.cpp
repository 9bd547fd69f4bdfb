#include "vexil_app/shot_annotate/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexil_app/overlay/finite.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/guards.h"
#include "vexil_capture/text/text_raster.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_annotate {

using guards::canvas_px;
using overlay::OverlayLayer;
using overlay::OverlayPoint;
using overlay::OverlayRect;
using overlay::finite::clamp_or;
using overlay::finite::finite_or;

namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
// Bitmap pixels at least this opaque count as ink when a text is measured.
constexpr std::uint8_t kInkAlpha = 13;

// Advances in units of the font size.
float wrap_advance(char32_t cp) { return cp == U' ' ? 0.34f : cp < 0x80 ? 0.68f : 1.08f; }
float visual_advance(char32_t cp) { return cp == U' ' ? 0.3f : cp < 0x80 ? 0.56f : 1.0f; }

bool is_blank(std::string_view text) { return vexil_core::utf8::trim(text).empty(); }

// Calls fn(line) for every piece between line feeds.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    fn(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

OverlayPoint sub(OverlayPoint a, OverlayPoint b) { return {a.x - b.x, a.y - b.y}; }

float distance_to_segment(OverlayPoint p, OverlayPoint a, OverlayPoint b) {
  const OverlayPoint d = sub(b, a);
  const float len2 = d.x * d.x + d.y * d.y;
  float t = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const OverlayPoint q{a.x + d.x * t, a.y + d.y * t};
  return std::hypot(p.x - q.x, p.y - q.y);
}

// A box with each side at least 1 (a side that is not a number counts as 1).
OverlayRect raised_box(const OverlayRect& box) {
  const auto side = [](float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); };
  return {box.x, box.y, side(box.width), side(box.height)};
}

}  // namespace

float text_canvas_scale(float canvas_width, float canvas_height) {
  const float w = canvas_px(canvas_width);
  const float h = canvas_px(canvas_height);
  return std::clamp(std::max(std::min(w, h), 1.0f) / 1080.0f, 0.75f, 4.0f);
}

float text_layer_font_px(const OverlayLayer& layer, float canvas_width, float canvas_height) {
  const float s = text_canvas_scale(canvas_width, canvas_height);
  const auto& size = layer.content().text_size;
  float t = 0;
  if (size && !std::isnan(*size)) {
    t = *size;
  } else {
    t = std::isnan(layer.stroke_px) ? 8.0f : std::max(layer.stroke_px, 8.0f);
  }
  return clamp_or(s * std::max(t, 1.0f), 12.0f, 512.0f, 12.0f);
}

std::string wrap_overlay_text(std::string_view text, float font_size, float line_width) {
  const float f = std::isnan(font_size) ? 1.0f : std::max(font_size, 1.0f);
  const float width = std::isnan(line_width) ? f : std::max(line_width, f);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  bool first_line = true;
  for_each_line(text, [&](std::string_view line) {
    if (!first_line) out.push_back('\n');
    first_line = false;
    float running = 0;
    bool first_char = true;
    for (const auto& ch : vexil_core::utf8::decode(line)) {
      const float a = wrap_advance(ch.cp) * f;
      if (!first_char && running + a > width) {
        out.push_back('\n');
        running = 0;
      }
      out.append(line.substr(ch.offset, ch.len));
      running += a;
      first_char = false;
    }
  });
  return out;
}

std::string unwrap_overlay_soft_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

float overlay_text_visual_width(std::string_view text, float font_size) {
  float widest = 0;
  for_each_line(text, [&](std::string_view line) {
    float sum = 0;
    for (const auto& ch : vexil_core::utf8::decode(line)) sum += visual_advance(ch.cp) * font_size;
    widest = std::max(widest, sum);
  });
  return finite_or(widest, 0.0f);
}

std::string fit_text_layer_from(OverlayLayer& layer, std::string_view text, float canvas_width,
                                float canvas_height, float left, float top) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  left = finite_or(left, 0.0f);
  top = finite_or(top, 0.0f);
  const float s = text_canvas_scale(W, H);
  const float f = text_layer_font_px(layer, W, H);

  const overlay::OverlayContent& content = layer.content();
  const std::string font = is_blank(content.font) ? std::string(DEFAULT_TEXT_FONT) : content.font;
  const bool bold = content.text_bold;
  const std::string_view laid_out = is_blank(text) ? std::string_view("W") : text;

  float px = 0.22f * f;
  float py = 0.1f * f;
  if (content.text_bg_color) {
    const float r = clamp_or(content.text_bg_radius_px.value_or(6.0f), 0.0f, 48.0f, 6.0f);
    const float R = std::clamp(s * r, 0.0f, 96.0f);
    px = std::max(R, 0.28f * f);
    py = std::max(R / 2, 0.16f * f);
  }

  const float available = std::max(W - left - 4.0f, 2.0f * f);
  std::string wrapped = wrap_overlay_text(laid_out, f, std::max(available - 2 * px, f));

  float box_w = 0;
  float box_h = 0;
  if (auto bmp = vexil_capture::text::rasterize_text_font(wrapped, kOpaqueWhite, bold, font, f)) {
    const auto ink = vexil_capture::text::ink_rect(*bmp, kInkAlpha);
    box_w = std::min(2 * px + std::max(static_cast<float>(ink.width), 0.8f * f), available);
    box_h = std::max(2 * py + static_cast<float>(ink.height), 1.05f * f);
  } else {
    const float lines = static_cast<float>(std::count(wrapped.begin(), wrapped.end(), '\n') + 1);
    box_w = std::min(2 * px + std::max(overlay_text_visual_width(wrapped, f), 0.8f * f), available);
    box_h = 2 * py + 1.25f * f * lines;
  }

  layer.shape = overlay::OverlayShape::rounded_rect;
  layer.size = clamp_or(box_w / W, 0.02f, 1.0f, 0.02f);
  layer.aspect = clamp_or(box_h / std::max(box_w, 1.0f), 0.12f, 8.0f, 0.12f);
  const float pw = std::min(W * layer.size, W);
  const float ph = std::min(layer.aspect * pw, H);
  layer.center = {guards::edit_coord((left + pw / 2) / W, 0.5f),
                  guards::edit_coord((top + ph / 2) / H, 0.5f)};
  return wrapped;
}

void fit_text_layer(OverlayLayer& layer, std::string_view text, float canvas_width,
                    float canvas_height) {
  const OverlayRect box = layer_pixel_box(layer, canvas_width, canvas_height);
  const std::string unwrapped = unwrap_overlay_soft_breaks(text);
  std::string wrapped =
      fit_text_layer_from(layer, unwrapped, canvas_width, canvas_height, box.x, box.y);
  if (!is_blank(unwrapped)) layer.content_mut().text = std::move(wrapped);
}

void refit_text_layers(std::vector<ShotLayer>& layers, float canvas_width, float canvas_height) {
  for (ShotLayer& entry : layers) {
    if (entry.mode != overlay::OverlayMode::text || is_blank(entry.layer.content().text)) continue;
    const std::string text = entry.layer.content().text;
    fit_text_layer(entry.layer, text, canvas_width, canvas_height);
  }
}

int text_bubble_nearest_side(const OverlayRect& box, OverlayPoint point) {
  const OverlayRect b = raised_box(box);
  const OverlayPoint tl{b.x, b.y}, tr{b.x + b.width, b.y};
  const OverlayPoint bl{b.x, b.y + b.height}, br{b.x + b.width, b.y + b.height};
  const float d[4] = {distance_to_segment(point, tl, tr), distance_to_segment(point, tr, br),
                      distance_to_segment(point, bl, br), distance_to_segment(point, tl, bl)};
  int best = 0;
  for (int side = 1; side < 4; ++side) {
    if (d[side] < d[best]) best = side;
  }
  return best;
}

std::optional<std::array<OverlayPoint, 3>> text_bubble_triangle(const OverlayRect& box,
                                                                OverlayPoint tail,
                                                                float base_size) {
  const OverlayRect b = raised_box(box);
  if (!guards::finite_point(tail) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
      !std::isfinite(b.width) || !std::isfinite(b.height)) {
    return std::nullopt;
  }
  if (tail.x >= b.x && tail.x <= b.x + b.width && tail.y >= b.y && tail.y <= b.y + b.height) {
    return std::nullopt;
  }
  OverlayPoint middle;  // middle of the side
  OverlayPoint base;    // middle of the base line, 1.5 pixels inside the side
  OverlayPoint along;   // direction of the side
  float length = 0;
  switch (text_bubble_nearest_side(b, tail)) {
    case 0:
      middle = {b.x + b.width / 2, b.y};
      base = {middle.x, b.y + 1.5f};
      along = {1, 0};
      length = b.width;
      break;
    case 1:
      middle = {b.x + b.width, b.y + b.height / 2};
      base = {b.x + b.width - 1.5f, middle.y};
      along = {0, 1};
      length = b.height;
      break;
    case 2:
      middle = {b.x + b.width / 2, b.y + b.height};
      base = {middle.x, b.y + b.height - 1.5f};
      along = {1, 0};
      length = b.width;
      break;
    default:
      middle = {b.x, b.y + b.height / 2};
      base = {b.x + 1.5f, middle.y};
      along = {0, 1};
      length = b.height;
      break;
  }
  if (std::hypot(tail.x - middle.x, tail.y - middle.y) < 8.0f) return std::nullopt;
  const float c = std::isfinite(base_size) ? base_size : 0.0f;
  const float half = std::min(std::max(std::min(c / 2, 0.22f * length), 6.0f), 0.42f * length);
  return std::array<OverlayPoint, 3>{
      OverlayPoint{base.x - along.x * half, base.y - along.y * half}, tail,
      OverlayPoint{base.x + along.x * half, base.y + along.y * half}};
}

std::optional<std::array<OverlayPoint, 3>> text_bubble_pts_on_canvas(const OverlayLayer& layer,
                                                                     float canvas_width,
                                                                     float canvas_height) {
  if (!layer.has_content() || !layer.content().text_tail) return std::nullopt;
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayPoint tail = *layer.content().text_tail;
  return text_bubble_triangle(layer_pixel_box(layer, W, H), {tail.x * W, tail.y * H},
                              1.15f * text_layer_font_px(layer, W, H));
}

std::optional<std::pair<OverlayPoint, OverlayPoint>> step_link_arrow_ends(
    OverlayPoint a, float size_a, OverlayPoint b, float size_b, float canvas_width,
    float canvas_height) {
  if (!guards::finite_point(a) || !guards::finite_point(b)) return std::nullopt;
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayPoint d = sub(b, a);
  const float t = std::hypot(d.x, d.y);
  if (!(t >= 0.0001f) || !std::isfinite(t)) return std::nullopt;
  const auto radius = [&](float size) {
    const float px = std::isnan(size) ? 0.0f : size * std::min(W, H);
    return std::min(std::max(px, 8.0f), 1e9f) / 2;
  };
  const OverlayPoint u{d.x / t, d.y / t};
  const float px_per_unit = std::hypot(u.x * W, u.y * H);
  const float ea = radius(size_a) / px_per_unit;
  const float eb = radius(size_b) / px_per_unit;
  const float gap = 12.0f * std::hypot(u.x / W, u.y / H);
  if (t <= ea + eb + 2 * gap) return std::nullopt;
  return std::make_pair(OverlayPoint{a.x + u.x * (ea + gap), a.y + u.y * (ea + gap)},
                        OverlayPoint{b.x - u.x * (eb + gap), b.y - u.y * (eb + gap)});
}

}  // namespace vexil_app::shot_annotate
