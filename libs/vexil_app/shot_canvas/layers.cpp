// Annotation layers following the captures: moved, scaled, turned and re-anchored in canvas
// pixels. Layer positions are fractions of the canvas.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexil_app/shot_canvas/shot_canvas.h"

namespace vexil_app::shot_canvas {
namespace {

using overlay::OverlayLayer;
using overlay::OverlayPoint;
using shot_annotate::LayerList;

float at_least_one(float v) { return std::isfinite(v) ? std::max(v, 1.0f) : 1.0f; }

// Calls fn on every position of the layer: centre, from, to, the bubble tail, every point.
template <class Fn>
void each_position(OverlayLayer& layer, Fn&& fn) {
  fn(layer.center);
  overlay::OverlayContent& content = layer.content_mut();
  fn(content.from);
  fn(content.to);
  if (content.text_tail) fn(*content.text_tail);
  for (OverlayPoint& p : content.points) fn(p);
}

template <class Fn>
void each_listed(LayerList& layers, std::span<const size_t> indexes, Fn&& fn) {
  for (size_t i : indexes)
    if (i < layers.size()) fn(layers[i].layer);
}

}  // namespace

void translate_layers_px(LayerList& layers, std::span<const size_t> indexes, float dx, float dy,
                         float W, float H) {
  const float fx = dx / at_least_one(W), fy = dy / at_least_one(H);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return;
  if (std::fabs(fx) < 1e-8f && std::fabs(fy) < 1e-8f) return;
  each_listed(layers, indexes, [&](OverlayLayer& layer) {
    each_position(layer, [&](OverlayPoint& p) {
      p.x += fx;
      p.y += fy;
    });
  });
}

void scale_layers_around_px(LayerList& layers, std::span<const size_t> indexes, float pivot_x,
                            float pivot_y, float factor, float W, float H) {
  if (!std::isfinite(factor) || !std::isfinite(pivot_x) || !std::isfinite(pivot_y)) return;
  const float k = std::clamp(factor, 0.05f, 8.0f);
  if (std::fabs(k - 1) < 0.0001f) return;
  W = at_least_one(W);
  H = at_least_one(H);
  each_listed(layers, indexes, [&](OverlayLayer& layer) {
    each_position(layer, [&](OverlayPoint& p) {
      p.x = (pivot_x + (p.x * W - pivot_x) * k) / W;
      p.y = (pivot_y + (p.y * H - pivot_y) * k) / H;
    });
    layer.size = std::clamp(k * layer.size, 0.002f, 8.0f);
    auto& text_size = layer.content_mut().text_size;
    if (text_size) *text_size = std::clamp(k * *text_size, 8.0f, 256.0f);
    layer.stroke_px = std::clamp(k * layer.stroke_px, 1.0f, 192.0f);
  });
}

void rotate_layers_around_px(LayerList& layers, std::span<const size_t> indexes, float pivot_x,
                             float pivot_y, float degrees, float W, float H) {
  if (!std::isfinite(degrees) || std::fabs(degrees) < 0.01f) return;
  if (!std::isfinite(pivot_x) || !std::isfinite(pivot_y)) return;
  W = at_least_one(W);
  H = at_least_one(H);
  const double t = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  each_listed(layers, indexes, [&](OverlayLayer& layer) {
    each_position(layer, [&](OverlayPoint& p) {
      const double dx = double{p.x} * W - pivot_x, dy = double{p.y} * H - pivot_y;
      p.x = static_cast<float>((pivot_x + c * dx - s * dy) / W);
      p.y = static_cast<float>((pivot_y + s * dx + c * dy) / H);
    });
    float r = std::fmod(layer.rotate + degrees, 360.0f);
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    layer.rotate = r;
  });
}

LayerList remap_layers_keep_pixels(const LayerList& layers, float W0, float H0, float W1, float H1,
                                   float ox, float oy) {
  W0 = at_least_one(W0);
  H0 = at_least_one(H0);
  W1 = at_least_one(W1);
  H1 = at_least_one(H1);
  LayerList out = layers;
  if (!std::isfinite(ox) || !std::isfinite(oy)) return out;
  for (shot_annotate::ShotLayer& entry : out) {
    OverlayLayer& layer = entry.layer;
    each_position(layer, [&](OverlayPoint& p) {
      p.x = (ox + W0 * p.x) / W1;
      p.y = (oy + H0 * p.y) / H1;
    });
    const float ratio = layer.shape == overlay::OverlayShape::circle
                            ? std::min(W0, H0) / std::min(W1, H1)
                            : W0 / W1;
    layer.size = std::clamp(layer.size * ratio, 0.002f, 8.0f);
  }
  return out;
}

}  // namespace vexil_app::shot_canvas
