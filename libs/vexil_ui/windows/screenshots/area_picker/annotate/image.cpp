#include "vexil_ui/windows/screenshots/area_picker/annotate/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

// Spotlights dim everything around them: their preview needs the whole crop burnt again.
bool dims_everything(const ShotLayer& e) {
  return e.layer.enabled && (e.mode == OverlayMode::highlight ||
                             (e.mode == OverlayMode::highlighter &&
                              e.layer.content().highlight_style ==
                                  vexil_app::overlay::OverlayHighlightStyle::spotlight));
}

}  // namespace

PixelRect preview_pixel_bounds(const ShotLayer& layer, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return {};
  const float w = float(width), h = float(height);
  const auto b = vexil_app::overlay::layer_bounds_norm_canvas(layer.layer, w, h);
  float x0 = b.x, y0 = b.y, x1 = b.x + b.width, y1 = b.y + b.height;
  auto grow = [&](vexil_app::overlay::OverlayPoint q) {
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  };
  if (layer.layer.has_content()) {
    const auto& content = layer.layer.content();
    grow(content.from);
    grow(content.to);
    for (const auto& q : content.points) grow(q);
  }
  // Heads, caps and joins reach a few stroke widths past the points; step markers and text
  // bubbles grow with the drawing's interface scale.
  const auto scales = vexil_app::shot_annotate::draw_scales(w, h, w);
  const float pad = layer.layer.stroke_px * 4 + 16 + 48 * scales.sk;
  auto clampi = [](float v, float hi) { return int32_t(std::clamp(v, 0.0f, hi)); };
  PixelRect r{clampi(std::floor(x0 * w - pad), w), clampi(std::floor(y0 * h - pad), h),
              clampi(std::ceil(x1 * w + pad), w), clampi(std::ceil(y1 * h + pad), h)};
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    r = {0, 0, int32_t(width), int32_t(height)};
  return r;
}

void AnnotateImage::clear() {
  base_ = {};
  shown_ = {};
  width_ = height_ = 0;
  revision_ = 0;
  rect_ = {};
  shown_is_base_ = false;
  preview_px_ = {};
  preview_.reset();
}

void AnnotateImage::restore(const PixelRect& r) {
  if (r.empty()) return;
  const size_t stride = size_t(width_) * 4;
  const size_t bytes = size_t(r.right - r.left) * 4;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const size_t at = size_t(y) * stride + size_t(r.left) * 4;
    std::memcpy(shown_.data() + at, base_.data() + at, bytes);
  }
}

bool AnnotateImage::refresh(const PickerState& s, float view_width, float view_height) {
  const PickerAnnotateState& a = s.annotate;
  const auto preview = drag_preview_layer(a);
  // A reopened text layer is shown by its box while it is typed, not in the drawing.
  const vexil_app::shot_annotate::LayerList* layers = &a.doc.layers();
  vexil_app::shot_annotate::LayerList without_typed;
  if (a.text_edit && a.text_edit->layer < layers->size()) {
    without_typed = *layers;
    without_typed.erase(without_typed.begin() + std::ptrdiff_t(a.text_edit->layer));
    layers = &without_typed;
  }
  if (layers->empty() && !preview) return false;
  const auto rect = selection_rect(s);
  if (!rect) return false;
  if (base_.empty() || revision_ != a.revision || !(rect_ == *rect)) {
    auto crop = crop_selection(s, view_width, view_height);
    if (!crop) return false;
    auto burnt = burn_annotations(crop->bgra, crop->width, crop->height, *layers);
    if (!burnt) return false;
    base_ = std::move(*burnt);
    width_ = crop->width;
    height_ = crop->height;
    revision_ = a.revision;
    rect_ = *rect;
    ++base_burns_;
    shown_is_base_ = false;
  }
  if (!shown_is_base_ || shown_.size() != base_.size()) {
    shown_ = base_;
    ++full_copies_;
    shown_is_base_ = true;
    preview_px_ = {};
    preview_.reset();
  }
  if (preview == preview_) return true;
  if (preview && dims_everything(*preview)) {
    vexil_app::shot_annotate::LayerList one{*preview};
    auto drawn = burn_annotations(base_, width_, height_, one);
    if (!drawn) return false;
    shown_ = std::move(*drawn);
    ++full_copies_;
    ++layers_drawn_;
    preview_px_ = {0, 0, int32_t(width_), int32_t(height_)};
    preview_ = preview;
    return true;
  }
  const PixelRect next = preview ? preview_pixel_bounds(*preview, width_, height_) : PixelRect{};
  // Only what the old preview touched goes back, and only the new preview is drawn.
  restore(preview_px_);
  if (preview) {
    const auto scales =
        vexil_app::shot_annotate::draw_scales(float(width_), float(height_), float(width_));
    vexil_app::shot_annotate::draw_layer(shown_, width_, height_, preview->mode, preview->layer,
                                         scales);
    ++layers_drawn_;
  }
  preview_px_ = next;
  preview_ = preview;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
