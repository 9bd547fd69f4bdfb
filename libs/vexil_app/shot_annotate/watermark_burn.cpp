#include "vexil_app/shot_annotate/watermark_burn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_annotate {

namespace {

struct Rot {
  double c, s;
  explicit Rot(double a) : c(std::cos(a)), s(std::sin(a)) {}
  PixelPoint about(PixelPoint p, PixelPoint pivot, double sign = 1) const {
    const double dx = p.x - pivot.x, dy = p.y - pivot.y, sn = s * sign;
    return {static_cast<float>(pivot.x + c * dx - sn * dy),
            static_cast<float>(pivot.y + sn * dx + c * dy)};
  }
};

}  // namespace

WatermarkLayout watermark_layout(uint32_t width, uint32_t height,
                                 const shot_watermark::ShotWatermark& watermark) {
  WatermarkLayout l;
  const float m = std::fmax(static_cast<float>(std::min(width, height)), 1.0f);
  l.font_px = pixel_ops::clamp_low(m * (0.016f + 0.1f * pixel_ops::clamp_low(watermark.size, 0, 1)),
                                   10, 280);
  l.opacity = pixel_ops::clamp_low(watermark.opacity, 0.05f, 1);
  l.angle_rad = pixel_ops::clamp_low(watermark.angle, -60, 60) * std::numbers::pi_v<float> / 180.0f;
  l.spacing = pixel_ops::clamp_low(watermark.spacing, 0, 1);
  l.corner_margin = std::min(m * l.spacing * 0.28f + 16.0f, m * 0.38f);
  return l;
}

TurnedBitmap rotate_watermark_bitmap(const bgra::Image& bitmap, float angle) {
  TurnedBitmap out;
  const float w = static_cast<float>(bitmap.width), h = static_cast<float>(bitmap.height);
  out.pivot = {w / 2.0f, h / 2.0f};
  if (!(std::fabs(angle) >= 0.008f)) {
    out.image = bitmap;
    return out;
  }
  out.turned = true;
  out.angle = angle;
  const Rot rot(angle);
  const PixelPoint corners[4] = {rot.about({0, 0}, out.pivot), rot.about({w, 0}, out.pivot),
                                 rot.about({w, h}, out.pivot), rot.about({0, h}, out.pivot)};
  float minx = corners[0].x, maxx = minx, miny = corners[0].y, maxy = miny;
  for (const auto& p : corners) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  out.offset = {minx, miny};
  // Sizes rounded up, ignoring the rounding noise of the sine and cosine (a half turn of a 4 x 2
  // bitmap stays 4 x 2).
  const uint32_t nw = std::max<uint32_t>(static_cast<uint32_t>(std::ceil(maxx - minx - 0.001f)), 1);
  const uint32_t nh = std::max<uint32_t>(static_cast<uint32_t>(std::ceil(maxy - miny - 0.001f)), 1);
  out.image.width = nw;
  out.image.height = nh;
  out.image.pixels.assign(size_t{nw} * nh * 4, 0);
  if (!bgra::holds(bitmap.pixels.size(), bitmap.width, bitmap.height)) return out;
  for (uint32_t j = 0; j < nh; ++j) {
    for (uint32_t i = 0; i < nw; ++i) {
      // The pixel's corner, not its centre, is mapped back.
      const PixelPoint src = rot.about({minx + float(i), miny + float(j)}, out.pivot, -1);
      if (!(src.x >= 0.0f && src.x < w - 0.001f && src.y >= 0.0f && src.y < h - 0.001f)) continue;
      const uint8_t* s = &bitmap.pixels[(size_t(src.y) * bitmap.width + size_t(src.x)) * 4];
      if (s[3] >= 8) std::memcpy(&out.image.pixels[(size_t{j} * nw + i) * 4], s, 4);
    }
  }
  return out;
}

PixelPoint watermark_corner_point(const TurnedBitmap& bitmap, PixelPoint point) {
  if (!bitmap.turned) return point;
  const PixelPoint p = Rot(bitmap.angle).about(point, bitmap.pivot);
  return {p.x - bitmap.offset.x, p.y - bitmap.offset.y};
}

void tile_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                    const TurnedBitmap& bitmap, float tw, float th, float opacity, float spacing) {
  if (!(tw >= 1.0f && th >= 1.0f)) return;
  const double bw = bitmap.image.width, bh = bitmap.image.height;
  const double W = width, H = height;
  const double cell_x = std::max({bw, tw + 0.35 * th, 1.0});
  const double cell_y = std::max({bh, th + 0.35 * tw, 1.0});
  const double small_x = cell_x * 1.18, small_y = cell_y * 1.28;
  const double large_x = std::max(W * 0.4, small_x), large_y = std::max(H * 0.4, small_y);
  const double f = std::pow(std::clamp(double{spacing}, 0.0, 1.0), 0.72);
  double step_x = small_x + (large_x - small_x) * f;
  double step_y = small_y + (large_y - small_y) * f;
  const double gx = std::max(bw, cell_x), gy = std::max(bh, cell_y);

  int64_t j0, j1, i0, i1;
  auto ranges = [&] {
    j0 = static_cast<int64_t>(std::floor((-gx - W / 2) / step_x));
    j1 = static_cast<int64_t>(std::ceil((gx + W / 2) / step_x));
    i0 = static_cast<int64_t>(std::floor((-gy - H / 2) / step_y));
    i1 = static_cast<int64_t>(std::ceil((gy + H / 2) / step_y));
    return double(j1 - j0 + 1) * double(i1 - i0 + 1);
  };
  // Widen the grid until it holds at most 2500 tiles; at the largest step it always does.
  for (double count = ranges(); count > 2500.0;) {
    if (step_x >= large_x && step_y >= large_y) return;
    const double k = std::sqrt(count / 2500.0);
    step_x = std::min(step_x * k, large_x);
    step_y = std::min(step_y * k, large_y);
    count = ranges();
  }
  const PixelPoint centre = watermark_corner_point(bitmap, {tw / 2.0f, th / 2.0f});
  for (int64_t i = i0; i <= i1; ++i) {
    for (int64_t j = j0; j <= j1; ++j) {
      const double x = W / 2 + double(j) * step_x - centre.x;
      const double y = H / 2 + double(i) * step_y - centre.y;
      blit_premultiplied(pixels, width, height, bitmap.image.pixels, bitmap.image.width,
                         bitmap.image.height, static_cast<float>(x), static_cast<float>(y),
                         opacity);
    }
  }
}

void burn_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                    const shot_watermark::ShotWatermark& watermark) {
  namespace text_raster = vexil_capture::text;
  const std::string_view text = vexil_core::utf8::trim(watermark.text);
  if (width == 0 || height == 0 || !bgra::holds(pixels.size(), width, height) || text.empty()) {
    return;
  }
  if (watermark.digital) {
    shot_watermark::embed_lsb_watermark(pixels, width, height, text);
    return;
  }
  const WatermarkLayout layout = watermark_layout(width, height, watermark);
  overlay::OverlayColor colour = overlay::OverlayColor::parse_or_black(watermark.color);
  if (colour.is_transparent()) colour = overlay::OverlayColor{0};
  const uint32_t packed = (colour.value >> 16 & 0xFF) | (colour.value & 0xFF00) |
                          (colour.value & 0xFF) << 16 | 0xFF000000u;
  const std::optional<std::string_view> font =
      watermark.font.empty() ? std::nullopt : std::optional<std::string_view>(watermark.font);
  try {
    auto bitmap =
        text_raster::rasterize_text_font(text, packed, watermark.bold, font, layout.font_px);
    if (!bitmap) return;
    auto ink = trim_text_bitmap(*bitmap);
    if (ink.width == 0 || ink.height == 0) return;
    const float tw = static_cast<float>(ink.width), th = static_cast<float>(ink.height);
    const TurnedBitmap turned = rotate_watermark_bitmap(
        bgra::Image{std::move(ink.pixels), ink.width, ink.height}, layout.angle_rad);

    using shot_watermark::WatermarkAnchor;
    if (watermark.anchor == WatermarkAnchor::Tile) {
      tile_watermark(pixels, width, height, turned, tw, th, layout.opacity, layout.spacing);
      return;
    }
    // The text's corner on the anchor's side sits `corner_margin` from both edges there.
    const bool right = watermark.anchor == WatermarkAnchor::TopRight ||
                       watermark.anchor == WatermarkAnchor::BottomRight;
    const bool bottom = watermark.anchor == WatermarkAnchor::BottomLeft ||
                        watermark.anchor == WatermarkAnchor::BottomRight;
    const PixelPoint corner =
        watermark_corner_point(turned, {right ? tw : 0.0f, bottom ? th : 0.0f});
    const float m = layout.corner_margin;
    const float x = (right ? static_cast<float>(width) - m : m) - corner.x;
    const float y = (bottom ? static_cast<float>(height) - m : m) - corner.y;
    blit_premultiplied(pixels, width, height, turned.image.pixels, turned.image.width,
                       turned.image.height, x, y, layout.opacity);
  } catch (const std::bad_alloc&) {
    vexil_core::diag::SINK.warn("watermark: skipped, out of memory");
  }
}

}  // namespace vexil_app::shot_annotate
