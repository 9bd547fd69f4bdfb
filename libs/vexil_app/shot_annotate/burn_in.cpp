#include "vexil_app/shot_annotate/burn_in.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/region_filters.h"

namespace vexil_app::shot_annotate {

using overlay::OverlayLayer;
using overlay::OverlayMode;

namespace {

bool is_spotlight(const ShotLayer& e) {
  if (!e.layer.enabled) return false;
  return e.mode == OverlayMode::highlight ||
         (e.mode == OverlayMode::highlighter &&
          e.layer.content().highlight_style == overlay::OverlayHighlightStyle::spotlight);
}

struct Spot {
  PixelBox box;
  float round;
  bool ellipse;
};

// FNV-1a over 8-byte words: tells a reused buffer address with new content from the cached one.
uint64_t fingerprint(std::span<const uint8_t> bytes) {
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 1099511628211ull;
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// The blurred base for the spotlight, from the cache or made anew.
vexil_core::Result<const std::vector<uint8_t>*, bgra::AllocError> blurred_base(
    std::span<const uint8_t> image, uint32_t width, uint32_t height, uint32_t radius,
    BlurCache& cache) {
  const uint64_t hash = fingerprint(image);
  if (cache.valid && cache.source == image.data() && cache.source_len == image.size() &&
      cache.source_hash == hash && cache.width == width && cache.height == height &&
      cache.radius == radius) {
    return &cache.blurred;
  }
  cache.valid = false;
  VEXIL_TRY_ASSIGN(cache.blurred, bgra::copy(image, width, height));
  if (radius > 0) {
    box_blur_region(cache.blurred, width, height, radius,
                    {0, 0, static_cast<float>(width), static_cast<float>(height)});
  }
  cache.source = image.data();
  cache.source_len = image.size();
  cache.source_hash = hash;
  cache.width = width;
  cache.height = height;
  cache.radius = radius;
  cache.valid = true;
  return &cache.blurred;
}

// Whether the pixel centre (px, py) lies inside the spotlight's shape.
bool inside(const Spot& s, float px, float py) {
  const float x = s.box.x, y = s.box.y, w = s.box.width, h = s.box.height;
  if (s.ellipse) {
    const float rx = w / 2.0f, ry = h / 2.0f;
    if (!(rx >= 1.0f && ry >= 1.0f)) return false;
    const float u = (px - (x + rx)) / rx, v = (py - (y + ry)) / ry;
    return u * u + v * v <= 1.0f;
  }
  if (!(px >= x && px < x + w && py >= y && py < y + h)) return false;
  const float k = std::fmax(std::min(w, h) * s.round, 0.0f);
  if (!(k > 0.25f)) return true;
  // Corner squares keep only their quarter discs.
  const bool left = px<x + k, right = px> x + w - k - 1.0f;
  const bool top = py<y + k, bottom = py> y + h - k - 1.0f;
  if (!((left || right) && (top || bottom))) return true;
  const float cx = left ? x + k : x + w - k - 1.0f;
  const float cy = top ? y + k : y + h - k - 1.0f;
  const float dx = px - cx, dy = py - cy;
  return std::sqrt(dx * dx + dy * dy) <= k;
}

}  // namespace

vexil_core::Result<std::vector<uint8_t>, bgra::AllocError> burn_in_scaled(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
    std::span<const ShotLayer> layers, BlurCache& cache, float layout_width, float layout_height,
    float output_width) {
  if (width == 0 || height == 0 || !bgra::holds(pixels.size(), width, height)) {
    return bgra::copy(pixels, width, height);
  }
  const auto image = pixels.first(static_cast<size_t>(*bgra::byte_len(width, height)));
  const DrawScales scales = draw_scales(layout_width, layout_height, output_width);

  std::vector<Spot> spots;
  const OverlayLayer* first = nullptr;
  std::optional<float> largest_blur;
  for (const ShotLayer& e : layers) {
    if (!is_spotlight(e)) continue;
    const OverlayLayer l = OverlayLayer::clamped(e.layer);
    if (!first) first = &e.layer;
    if (auto b = l.content().blur_radius) largest_blur = std::max(largest_blur.value_or(*b), *b);
    const bool ellipse =
        l.shape == overlay::OverlayShape::circle || l.shape == overlay::OverlayShape::ellipse;
    spots.push_back({overlay::layer_bounds(l, float(width), float(height)), l.round, ellipse});
  }

  std::vector<uint8_t> out;
  if (spots.empty()) {
    VEXIL_TRY_ASSIGN(out, bgra::copy(image, width, height));
  } else {
    const OverlayLayer dim_layer = OverlayLayer::clamped(*first);
    overlay::OverlayColor dim = dim_layer.color;
    if (dim.is_transparent() || dim.value == 0) dim = overlay::OverlayColor{0x243044};
    const float a = pixel_ops::clamp01(std::clamp(dim_layer.opacity, 0.08f, 0.85f));
    uint32_t radius = static_cast<uint32_t>(
        std::clamp(std::round(static_cast<float>(std::min(width, height)) / 90.0f), 4.0f, 18.0f));
    if (largest_blur) radius = pixel_ops::sat_u32(std::round(*largest_blur * scales.sk));

    VEXIL_TRY_ASSIGN(const std::vector<uint8_t>* base,
                     blurred_base(image, width, height, radius, cache));
    VEXIL_TRY_ASSIGN(out, bgra::copy(*base, width, height));
    const pixel_ops::Rgb3 col{float(dim.value >> 16 & 0xFF), float(dim.value >> 8 & 0xFF),
                              float(dim.value & 0xFF)};
    for (size_t i = 0; i < out.size(); i += 4) pixel_ops::blend_normal(&out[i], col, a);

    for (const Spot& s : spots) {
      const auto xs = pixel_ops::clip_range(s.box.x, double{s.box.x} + s.box.width, width);
      const auto ys = pixel_ops::clip_range(s.box.y, double{s.box.y} + s.box.height, height);
      for (uint32_t y = ys.begin; y < ys.end; ++y) {
        for (uint32_t x = xs.begin; x < xs.end; ++x) {
          if (!inside(s, float(x) + 0.5f, float(y) + 0.5f)) continue;
          const size_t i = (size_t{y} * width + x) * 4;
          std::memcpy(&out[i], &image[i], 3);
          out[i + 3] = 255;
        }
      }
    }
  }
  composite_layers_scaled(out, width, height, layers, layout_width, layout_height, output_width);
  return out;
}

bool burn_in_place(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                   std::span<const ShotLayer> layers, BlurCache& cache, float layout_width,
                   float layout_height, float output_width) {
  if (width == 0 || height == 0 || !bgra::holds(pixels.size(), width, height)) return true;
  if (std::any_of(layers.begin(), layers.end(), is_spotlight)) {
    auto burnt = burn_in_scaled(pixels, width, height, layers, cache, layout_width, layout_height,
                                output_width);
    if (!burnt) return false;
    std::copy(burnt->begin(), burnt->end(), pixels.begin());
    return true;
  }
  composite_layers_scaled(
      std::span<uint8_t>(pixels.data(), static_cast<size_t>(*bgra::byte_len(width, height))), width,
      height, layers, layout_width, layout_height, output_width);
  return true;
}

}  // namespace vexil_app::shot_annotate
