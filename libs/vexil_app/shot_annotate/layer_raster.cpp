#include "vexil_app/shot_annotate/layer_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/layer_raster_internal.h"
#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/region_filters.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_core/diag.h"

namespace vexil_app::shot_annotate {

using overlay::OverlayArrowHead;
using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayMosaicStyle;
using overlay::OverlayShape;
using overlay::OverlayStrokeStyle;

namespace layer_raster {

Rgb rgb_of(overlay::OverlayColor c) {
  if (c.is_transparent()) return {0, 0, 0};
  return {static_cast<uint8_t>(c.value >> 16), static_cast<uint8_t>(c.value >> 8),
          static_cast<uint8_t>(c.value)};
}

int int_part(float v) {
  if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  return static_cast<int>(v);
}

int round_to_int(float v) { return int_part(std::round(v)); }

}  // namespace layer_raster

namespace {

using namespace layer_raster;

PixelPoint px_of(overlay::OverlayPoint p, uint32_t w, uint32_t h) {
  return {p.x * static_cast<float>(w), p.y * static_cast<float>(h)};
}

OverlayStrokeStyle dash_style(const OverlayLayer& l) {
  if (l.stroke_style == OverlayStrokeStyle::solid && l.dashed) return OverlayStrokeStyle::dashed;
  return l.stroke_style;
}

bool rect_shape(OverlayShape s) {
  return s == OverlayShape::rounded_rect || s == OverlayShape::rectangle ||
         s == OverlayShape::square;
}

// The corners of a regular polygon on the ellipse of the box, the first straight up, turned.
std::vector<PixelPoint> polygon_corners(const PixelBox& box, const OverlayLayer& l) {
  const int n = std::clamp<int>(l.polygon_sides, 3, 12);
  const PixelPoint c{box.x + box.width / 2.0f, box.y + box.height / 2.0f};
  const float rx = std::fmax(box.width / 2.0f, 1.0f), ry = std::fmax(box.height / 2.0f, 1.0f);
  std::vector<PixelPoint> pts;
  for (int i = 0; i < n; ++i) {
    const float t =
        2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n) -
        std::numbers::pi_v<float> / 2.0f;
    pts.push_back(turn_about({c.x + rx * std::cos(t), c.y + ry * std::sin(t)}, c, l.rotate));
  }
  return pts;
}

void draw_filled(const Target& t, const OverlayLayer& l) {
  const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
  const Rgb c = rgb_of(l.color);
  if (rect_shape(l.shape)) {
    fill_round_rect(t.px, t.w, t.h, c, false, box, l.round, l.opacity, l.rotate);
  } else if (l.shape == OverlayShape::polygon) {
    fill_polygon(t.px, t.w, t.h, polygon_corners(box, l), c, l.opacity);
  } else {
    fill_ellipse(t.px, t.w, t.h, c, box, l.opacity, l.rotate);
  }
}

void draw_outline(const Target& t, const OverlayLayer& l) {
  const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
  const Rgb c = rgb_of(l.color);
  const OverlayStrokeStyle style = dash_style(l);
  if (rect_shape(l.shape)) {
    stroke_round_rect(t.px, t.w, t.h, c, style, box, l.stroke_px, l.opacity, l.round, l.rotate);
  } else if (l.shape == OverlayShape::polygon) {
    stroke_polyline(t.px, t.w, t.h, polygon_corners(box, l), true, c, l.stroke_px, l.opacity,
                    style);
  } else if (style == OverlayStrokeStyle::solid) {
    stroke_ellipse(t.px, t.w, t.h, c, box, l.stroke_px, l.opacity, l.rotate);
  } else {
    // Dashes along the ellipse: one disc per step of about a pixel where the pattern is on.
    const float hw = std::fmax(l.stroke_px, 1.0f) / 2.0f;
    const float rx = std::fmax(box.width / 2.0f, 1.0f), ry = std::fmax(box.height / 2.0f, 1.0f);
    const PixelPoint centre{box.x + box.width / 2.0f, box.y + box.height / 2.0f};
    const float step = 1.0f / std::max(rx, ry);
    float d = 0.0f;
    for (float a = 0.0f; a < 2.0f * std::numbers::pi_v<float>; a += step, d += 1.0f) {
      if (!overlay::pattern_on(style, d, 2.0f * hw)) continue;
      const PixelPoint p =
          turn_about({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)}, centre, l.rotate);
      fill_disc(t.px, t.w, t.h, c, p, hw, l.opacity);
    }
  }
}

PixelPoint unit_or_x(PixelPoint from, PixelPoint to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float len = std::fmax(std::sqrt(dx * dx + dy * dy), 1.0f);
  return {dx / len, dy / len};
}

void draw_arrow(const Target& t, const OverlayLayer& l) {
  const auto& content = l.content();
  const PixelPoint from = px_of(content.from, t.w, t.h);
  const PixelPoint to = px_of(content.to, t.w, t.h);
  std::vector<PixelPoint> path;
  if (l.path_kind == overlay::OverlayPathKind::curved) {
    for (const auto& p : l.path_samples(48)) path.push_back(px_of(p, t.w, t.h));
  } else {
    path = {from, to};
  }
  const Rgb c = rgb_of(l.color);
  const OverlayArrowHead head =
      l.arrow_head == OverlayArrowHead::both ? OverlayArrowHead::filled : l.arrow_head;
  const bool start_head = l.arrow_head == OverlayArrowHead::both || l.both_ends;

  if (head == OverlayArrowHead::taper) {
    fill_polygon(t.px, t.w, t.h, overlay::taper_arrow_polygon(path, l.stroke_px), c, l.opacity);
    return;
  }
  PixelPoint first_dir{1, 0}, last_dir{1, 0};
  if (path.size() >= 2) {
    first_dir = unit_or_x(path[0], path[1]);
    last_dir = unit_or_x(path[path.size() - 2], path.back());
  }
  const float hw = std::fmax(l.stroke_px, 1.0f) / 2.0f;
  const float head_len = std::fmax(3.5f * l.stroke_px, 12.0f);
  float trim = 0.0f;
  switch (head) {
    case OverlayArrowHead::filled:
      trim = head_len;
      break;
    case OverlayArrowHead::diamond:
      trim = 1.4f * head_len;
      break;
    case OverlayArrowHead::circle:
      trim = 1.6f * hw;
      break;
    default:
      break;
  }
  if (trim > 0.0f) {
    path = trim_polyline_end(path, trim);
    if (start_head) {
      std::reverse(path.begin(), path.end());
      path = trim_polyline_end(path, trim);
      std::reverse(path.begin(), path.end());
    }
  }
  if (path.size() >= 2) {
    stroke_polyline(t.px, t.w, t.h, path, false, c, l.stroke_px, l.opacity, dash_style(l));
  }
  draw_arrow_head(t.px, t.w, t.h, c, head, to, last_dir, head_len, hw, l.opacity);
  if (start_head) {
    draw_arrow_head(t.px, t.w, t.h, c, head, from, {-first_dir.x, -first_dir.y}, head_len, hw,
                    l.opacity);
  }
}

void draw_pen(const Target& t, const OverlayLayer& l) {
  const auto& content = l.content();
  std::vector<PixelPoint> pts;
  if (content.points.size() >= 2) {
    for (const auto& p : content.points) pts.push_back(px_of(p, t.w, t.h));
  } else {
    pts = {px_of(content.from, t.w, t.h), px_of(content.to, t.w, t.h)};
  }
  stroke_polyline(t.px, t.w, t.h, pts, false, rgb_of(l.color), l.stroke_px, l.opacity,
                  dash_style(l));
}

// A blur radius: the content's (scaled) when set, else the fallback; below 3 becomes 2, and it
// is kept at most `most`.
uint32_t blur_radius(const std::optional<float>& set, float sk, float fallback, int most) {
  const int r = set ? round_to_int(sk * *set) : int_part(fallback);
  return static_cast<uint32_t>(r < 3 ? 2 : std::min(r, most));
}

// The strengths a redaction takes when none is set. A box is drawn around what it hides, so a
// line of text is about as tall as the box's smaller side or less: a cell of a third of that
// side (at least 10 px) spans a whole glyph, and a blur radius of half of it (at least 8 px)
// spreads each glyph over its neighbours. Either way no character is left to read.
int default_mosaic_cell(const PixelBox& box) {
  return std::clamp(int_part(std::min(box.width, box.height) / 3.0f), 10, 32);
}
float default_blur_radius(const PixelBox& box) {
  return std::fmax(std::min(box.width, box.height) / 2.0f, 8.0f);
}

void draw_mosaic(const Target& t, const OverlayLayer& l, const DrawScales& sc) {
  const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
  const auto& content = l.content();
  const int cell = content.mosaic_cell > 0.0f
                       ? int_part(std::fmax(std::round(sc.sk * content.mosaic_cell), 2.0f))
                       : default_mosaic_cell(box);
  const uint32_t c = static_cast<uint32_t>(std::max(cell, 0));
  // A bar at least three times as wide as it is high is what hides a line of text (a swipe
  // along it, or a box drawn around it): its rows are washed flat first, so that no cell shows
  // where a word ends and the lengths of the words cannot be counted.
  if (box.height * 3 <= box.width && content.mosaic_style != OverlayMosaicStyle::solid)
    wash_rows(t.px, t.w, t.h, c, box);
  switch (content.mosaic_style) {
    case OverlayMosaicStyle::classic:
      return mosaic_classic(t.px, t.w, t.h, c, box);
    case OverlayMosaicStyle::dots:
      return mosaic_dots(t.px, t.w, t.h, c, box);
    case OverlayMosaicStyle::stripes:
      return mosaic_stripes(t.px, t.w, t.h, c, box);
    case OverlayMosaicStyle::frost:
      return mosaic_frost(t.px, t.w, t.h, c, box);
    case OverlayMosaicStyle::brick:
      return mosaic_brick(t.px, t.w, t.h, c, box);
    case OverlayMosaicStyle::solid:
      if (!l.color.is_transparent())
        fill_round_rect(t.px, t.w, t.h, rgb_of(l.color), false, box, l.round, l.opacity, 0.0f);
      return;
    case OverlayMosaicStyle::blur_smooth:
    case OverlayMosaicStyle::blur_secure: {
      uint32_t r = blur_radius(content.blur_radius, sc.sk, default_blur_radius(box), 64);
      if (content.mosaic_style == OverlayMosaicStyle::blur_secure) {
        shuffle_tiles(t.px, t.w, t.h, std::max(c, 6u), box);
        r = std::min(r, 60u) + 4;
      }
      return box_blur_region(t.px, t.w, t.h, r, box);
    }
  }
}

void draw_blur(const Target& t, const OverlayLayer& l, const DrawScales& sc) {
  const auto& content = l.content();
  if (content.points.size() < 2) {
    const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
    const uint32_t r = blur_radius(content.blur_radius, sc.sk, default_blur_radius(box), 64);
    return box_blur_region(t.px, t.w, t.h, r, box);
  }
  // A blur brush: blur the stroke's surroundings, then put back every pixel outside the brush.
  const float rb = sc.sk * std::fmax(l.stroke_px, 8.0f) / 2.0f;
  const uint32_t r = blur_radius(content.blur_radius, sc.sk, std::fmax(0.55f * rb, 3.0f), 48);
  std::vector<PixelPoint> pts;
  for (const auto& p : content.points) pts.push_back(px_of(p, t.w, t.h));
  float minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny;
  for (const auto& p : pts) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  const float grow = rb + static_cast<float>(r) + 2.0f;
  pixel_ops::Canvas cv = pixel_ops::make_canvas(t.px, t.w, t.h);
  const auto xs = pixel_ops::clip_range(minx - grow, maxx + grow, t.w);
  const auto ys = pixel_ops::clip_range(miny - grow, maxy + grow, pixel_ops::full_rows(cv));
  if (xs.empty() || ys.empty()) return;
  const uint32_t rw = xs.end - xs.begin, rh = ys.end - ys.begin;
  std::vector<uint8_t> copy(size_t{rw} * rh * 4);
  for (uint32_t y = 0; y < rh; ++y)
    std::memcpy(copy.data() + size_t{y} * rw * 4, cv.at(xs.begin, ys.begin + y), size_t{rw} * 4);
  const PixelBox region{float(xs.begin), float(ys.begin), float(rw), float(rh)};
  box_blur_region(t.px, t.w, t.h, r, region);

  const float reach = std::fmax(rb + 0.5f, 1.0f);
  const float reach_sq = reach * reach;
  for (uint32_t y = 0; y < rh; ++y) {
    const float pyc = float(ys.begin + y) + 0.5f;
    for (uint32_t x = 0; x < rw; ++x) {
      const float pxc = float(xs.begin + x) + 0.5f;
      bool near = false;
      for (size_t i = 1; i < pts.size() && !near; ++i) {
        const PixelPoint a = pts[i - 1], b = pts[i];
        const float ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        float s = 0.0f;
        if (!(len2 < 0.000001f))
          s = std::clamp(((pxc - a.x) * ex + (pyc - a.y) * ey) / len2, 0.0f, 1.0f);
        const float dx = pxc - (a.x + s * ex), dy = pyc - (a.y + s * ey);
        near = dx * dx + dy * dy <= reach_sq;
      }
      if (!near) {
        std::memcpy(cv.at(xs.begin + x, ys.begin + y), copy.data() + (size_t{y} * rw + x) * 4, 4);
      }
    }
  }
}

}  // namespace

DrawScales draw_scales(float layout_width, float layout_height, float output_width) {
  DrawScales sc;
  sc.s = output_width / std::fmax(layout_width, 1.0f);
  sc.k = text_canvas_scale(layout_width, layout_height);
  sc.sk = sc.s * sc.k;
  return sc;
}

void draw_layer(std::span<uint8_t> pixels, uint32_t width, uint32_t height, OverlayMode mode,
                const OverlayLayer& layer, const DrawScales& scales) {
  if (!layer.enabled || mode == OverlayMode::highlight) return;
  if (mode == OverlayMode::highlighter &&
      layer.content().highlight_style == overlay::OverlayHighlightStyle::spotlight) {
    return;
  }
  const Target t{pixels, width, height};
  try {
    const OverlayLayer l = OverlayLayer::clamped(layer);
    if (l.color.is_transparent() && mode != OverlayMode::text && mode != OverlayMode::mosaic &&
        mode != OverlayMode::blur && mode != OverlayMode::magnifier) {
      return;
    }
    switch (mode) {
      case OverlayMode::mask:
      case OverlayMode::box:
      case OverlayMode::circle:
        return draw_filled(t, l);
      case OverlayMode::outline:
        return draw_outline(t, l);
      case OverlayMode::arrow:
        return draw_arrow(t, l);
      case OverlayMode::pen:
        return draw_pen(t, l);
      case OverlayMode::mosaic:
        return draw_mosaic(t, l, scales);
      case OverlayMode::blur:
        return draw_blur(t, l, scales);
      case OverlayMode::text:
        return draw_text(t, l, scales);
      case OverlayMode::step:
        return draw_step(t, l, scales);
      case OverlayMode::highlighter:
        return draw_highlighter(t, l);
      case OverlayMode::magnifier:
        return draw_magnifier(t, l);
      case OverlayMode::highlight:
        return;
    }
  } catch (const std::bad_alloc&) {
    // A working buffer (coverage mask, brush copy) that cannot be had: the layer is left out.
    vexil_core::diag::SINK.warn("rasteriser: layer skipped, out of memory");
  }
}

void composite_layers_scaled(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                             std::span<const ShotLayer> layers, float layout_width,
                             float layout_height, float output_width) {
  if (width == 0 || height == 0 || layers.empty() || !bgra::holds(pixels.size(), width, height)) {
    return;
  }
  const DrawScales scales = draw_scales(layout_width, layout_height, output_width);
  for (const ShotLayer& entry : layers) {
    draw_layer(pixels, width, height, entry.mode, entry.layer, scales);
  }
}

}  // namespace vexil_app::shot_annotate
