#include "vexil_app/project/edit_decision.h"

#include <algorithm>

namespace vexil_app::project {

namespace {

double eased(ZoomEasing easing, double m) {
  switch (easing) {
    case ZoomEasing::SmootherStep:
      return m * m * m * (m * (6 * m - 15) + 10);
    case ZoomEasing::EaseOutCubic:
      return 1 - (1 - m) * (1 - m) * (1 - m);
    case ZoomEasing::SmoothStep:
    default:
      return m * m * (3 - 2 * m);
  }
}

// Clamps both sides of one axis and, when they leave under 8 %, reduces them in proportion.
void normalize_pair(float& a, float& b) {
  a = std::clamp(a, 0.0f, 0.92f);
  b = std::clamp(b, 0.0f, 0.92f);
  const float sum = a + b;
  if (sum > 0.92f) {
    const float excess = sum - 0.92f;
    const float s = std::max(sum, 0.001f);
    a = std::max(a - a * excess / s, 0.0f);
    b = std::max(b - b * excess / s, 0.0f);
  }
}

}  // namespace

ZoomView zoom_at_with(std::span<const ZoomSegment> segments, uint64_t t, ZoomEasing easing) {
  auto after = std::upper_bound(segments.begin(), segments.end(), t,
                                [](uint64_t v, const ZoomSegment& s) { return v < s.start_ms; });
  if (after == segments.begin()) return {};
  const ZoomSegment& seg = *std::prev(after);
  if (!seg.enabled || t > seg.end_ms) return {};
  const uint64_t d = seg.end_ms - seg.start_ms;
  uint64_t rin = seg.ramp_in_ms;
  uint64_t rout = seg.ramp_out_ms;
  if (rin + rout > d) {
    rin = d * rin / (rin + rout);
    rout = d - rin;
  }
  double k = 1;
  if (rin > 0 && t < seg.start_ms + rin) {
    k = eased(easing, std::min(static_cast<double>(t - seg.start_ms) / rin, 1.0));
  } else if (rout > 0 && t + rout > seg.end_ms) {
    k = 1 - eased(easing, std::min(static_cast<double>(t - (seg.end_ms - rout)) / rout, 1.0));
  }
  return {(seg.center_x - 0.5) * k + 0.5, (seg.center_y - 0.5) * k + 0.5, k * (seg.scale - 1) + 1};
}

SourceCrop SourceCrop::normalized() const {
  SourceCrop c = *this;
  normalize_pair(c.left, c.right);
  normalize_pair(c.top, c.bottom);
  return c;
}

float SourceCrop::span_x() const {
  const SourceCrop c = normalized();
  return std::max(1 - c.left - c.right, 0.08f);
}

float SourceCrop::span_y() const {
  const SourceCrop c = normalized();
  return std::max(1 - c.top - c.bottom, 0.08f);
}

UvRect SourceCrop::map_local_uv(UvRect r) const {
  const SourceCrop c = normalized();
  const float sx = span_x();
  const float sy = span_y();
  return {c.left + r.x * sx, c.top + r.y * sy, r.w * sx, r.h * sy};
}

ZoomView SourceCrop::remap_viewport(ZoomView view) const {
  if (left <= 0.0005f && top <= 0.0005f && right <= 0.0005f && bottom <= 0.0005f) return view;
  const SourceCrop c = normalized();
  view.center_x = std::clamp((view.center_x - c.left) / span_x(), 0.0, 1.0);
  view.center_y = std::clamp((view.center_y - c.top) / span_y(), 0.0, 1.0);
  return view;
}

std::optional<CameraAnchor> corner_anchor(CameraCorner corner) {
  switch (corner) {
    case CameraCorner::BottomRight:
      return CameraAnchor::BottomRight;
    case CameraCorner::BottomLeft:
      return CameraAnchor::BottomLeft;
    case CameraCorner::TopRight:
      return CameraAnchor::TopRight;
    case CameraCorner::TopLeft:
      return CameraAnchor::TopLeft;
  }
  return std::nullopt;
}

shot_package::BackgroundStyle default_edit_background() {
  shot_package::BackgroundStyle bg;
  bg.color = "#1C1C1E";
  bg.color2 = "#3A2A6A";
  return bg;
}

}  // namespace vexil_app::project
