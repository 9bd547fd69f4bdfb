#include "vexil_app/scene/layout.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/scene/scene.h"

namespace vexil_app::scene::layout {

using shot_package::BackgroundAspect;
using shot_package::BackgroundFrame;

namespace {

struct Size {
  float w = 0, h = 0;
};

// The largest box of `aspect` (width / height) inside `area`.
Size fit(float aspect, Size area) {
  if (area.w / area.h > aspect) return {area.h * aspect, area.h};
  return {area.w, area.w / aspect};
}

float canvas_aspect(BackgroundAspect aspect, float card_aspect, const SceneInput& input,
                    uint32_t source_w, uint32_t source_h, float vw, float vh) {
  switch (aspect) {
    case BackgroundAspect::Widescreen:
      return 16.0f / 9.0f;
    case BackgroundAspect::Portrait:
      return 9.0f / 16.0f;
    case BackgroundAspect::Square:
      return 1;
    case BackgroundAspect::Classic:
      return 4.0f / 3.0f;
    case BackgroundAspect::Tall:
      return 0.75f;
    case BackgroundAspect::FourFive:
      return 0.8f;
    default:
      break;
  }
  if (input.reference_width > 1 && input.reference_height > 1) {
    const double r = input.reference_width / input.reference_height;
    const double source = static_cast<double>(std::max(source_w, 1u)) / std::max(source_h, 1u);
    if (std::abs(r - source) < 0.04 * r) {
      return std::max(std::max(static_cast<float>(r), 0.05f) * vw / vh, 0.05f);
    }
  }
  return card_aspect;
}

// Offset of a box inside free space by the column (or row) of the anchor: 0, half or all.
float aligned(float free, int slot) {
  free = std::max(free, 0.0f);
  return slot == 0 ? 0 : (slot == 1 ? free / 2 : free);
}

}  // namespace

FrameInsets device_insets(BackgroundFrame frame, float k) {
  switch (frame) {
    case BackgroundFrame::MacWindow:
      return {std::clamp(28 * k / 800, 22.0f, 40.0f), 1, 1, 1};
    case BackgroundFrame::Iphone: {
      const float v = std::clamp(18 * k / 390, 12.0f, 32.0f);
      return {v, v, v, v};
    }
    case BackgroundFrame::Ipad: {
      const float v = std::clamp(14 * k / 600, 10.0f, 24.0f);
      return {v, v, v, v};
    }
    case BackgroundFrame::Chrome:
      return {std::clamp(54 * k / 800, 42.0f, 72.0f), 1, 1, 1};
    case BackgroundFrame::Safari:
      return {std::clamp(50 * k / 800, 38.0f, 68.0f), 1, 1, 1};
    default:
      return {};
  }
}

FrameLayout layout_frame(uint32_t out_w, uint32_t out_h, uint32_t source_w, uint32_t source_h,
                         const SceneInput& input, const shot_package::BackgroundStyle& bg,
                         project::ZoomView viewport, project::SourceCrop crop) {
  const float W = static_cast<float>(out_w);
  const float H = static_cast<float>(out_h);
  const float s = std::clamp(bg.shadow, 0.0f, 1.0f);
  const float margin = s >= 0.02f ? 2 * (16 + 52 * s) : 0;
  const Size usable{std::max(W - margin, 80.0f), std::max(H - margin, 80.0f)};

  const float vw = crop.span_x();
  const float vh = crop.span_y();
  const float source_aspect = std::max(
      static_cast<float>(std::max(source_w, 1u)) / static_cast<float>(std::max(source_h, 1u)),
      0.05f);
  const float card_aspect = std::max(source_aspect * vw / vh, 0.05f);
  const float aspect =
      std::max(canvas_aspect(bg.aspect, card_aspect, input, source_w, source_h, vw, vh), 0.001f);
  const Size canvas = fit(aspect, usable);

  const float f =
      std::min(std::clamp(bg.inset, 0.0f, 0.5f) + std::clamp(bg.padding, 0.0f, 0.4f), 0.48f);
  const Size inner{std::max(canvas.w * (1 - 2 * f), 8.0f), std::max(canvas.h * (1 - 2 * f), 8.0f)};
  Size card = fit(card_aspect, inner);
  FrameInsets ins = device_insets(bg.frame, std::max(std::min(card.w, card.h), 1.0f));
  const float horizontal = ins.left + ins.right;
  const float vertical = ins.top + ins.bottom;
  if (horizontal > 0.5f || vertical > 0.5f) {
    card = fit(card_aspect,
               {std::max(inner.w - horizontal, 8.0f), std::max(inner.h - vertical, 8.0f)});
    ins = device_insets(bg.frame, std::max(std::min(card.w, card.h), 1.0f));
  }

  const int column = static_cast<int>(bg.align) % 3;
  const int row = static_cast<int>(bg.align) / 3;
  const float framed_w = card.w + ins.left + ins.right;
  const float framed_h = card.h + ins.top + ins.bottom;
  const float x = aligned(W - canvas.w, column) + aligned(canvas.w - framed_w, column) + ins.left;
  const float y = aligned(H - canvas.h, row) + aligned(canvas.h - framed_h, row) + ins.top;

  FrameLayout out;
  out.video_rect = {std::max(x, 0.0f), std::max(y, 0.0f), card.w, card.h};
  out.crop_uv = compose_crop_uv(viewport, crop);
  out.radius = std::clamp(bg.radius, 0.0f, 48.0f);
  return out;
}

project::UvRect compose_crop_uv(project::ZoomView viewport, project::SourceCrop crop) {
  const project::ZoomView v = crop.remap_viewport(viewport);
  const double a = std::clamp(1 / std::max(v.scale, 1.0), 0.05, 1.0);
  const double x = std::clamp(v.center_x - a / 2, 0.0, 1 - a);
  const double y = std::clamp(v.center_y - a / 2, 0.0, 1 - a);
  const auto af = static_cast<float>(a);
  return crop.map_local_uv({static_cast<float>(x), static_cast<float>(y), af, af});
}

Rect pip_rect(uint32_t out_w, uint32_t out_h, float camera_size, project::CameraShape camera_shape,
              bool camera_round, project::CameraPlacement placement) {
  const float W = static_cast<float>(out_w);
  const float H = static_cast<float>(out_h);
  const float w = std::max(std::clamp(camera_size, 0.12f, 0.55f) * W, 80.0f);
  float aspect = 4.0f / 3.0f;
  switch (camera_shape) {
    case project::CameraShape::Wide:
      aspect = 16.0f / 9.0f;
      break;
    case project::CameraShape::Portrait:
      aspect = 0.75f;
      break;
    case project::CameraShape::Square:
    case project::CameraShape::Circle:
      aspect = 1;
      break;
    case project::CameraShape::Default:
      aspect = camera_round ? 1.0f : 4.0f / 3.0f;
      break;
    case project::CameraShape::Standard:
      break;
  }
  const float h = w / aspect;
  float x = 0;
  float y = 0;
  if (placement.custom) {
    x = std::clamp(placement.x * W - w / 2, 16.0f, std::max(W - w - 16, 16.0f));
    y = std::clamp(placement.y * H - h / 2, 16.0f, std::max(H - h - 16, 16.0f));
  } else {
    using A = project::CameraAnchor;
    const A a = placement.anchor;
    const bool left = a == A::TopLeft || a == A::MiddleLeft || a == A::BottomLeft;
    const bool right = a == A::TopRight || a == A::MiddleRight || a == A::BottomRight;
    const bool top = a == A::TopLeft || a == A::TopCentre || a == A::TopRight;
    const bool middle = a == A::MiddleLeft || a == A::MiddleRight;
    x = left ? 16 : right ? W - w - 16 : (W - w) / 2;
    y = top ? 16 : middle ? (H - h) / 2 : H - h - 16;
  }
  return {std::max(x, 0.0f), std::max(y, 0.0f), w, h};
}

shot_package::BackgroundStyle cinematic_stage(const shot_package::BackgroundStyle& bg,
                                              const CinematicPose& pose) {
  if (!pose.active()) return bg;
  const float k = transform3d::pose_intensity(pose);
  auto raise = [k](float v, float floor) { return v + (std::max(v, floor) - v) * k; };
  shot_package::BackgroundStyle staged = bg;
  staged.shadow = raise(bg.shadow, 0.42f);
  staged.padding = raise(bg.padding, 0.12f);
  staged.radius = raise(bg.radius, 12);
  return staged;
}

float cinematic_fit_scale(const CinematicPose& pose) {
  if (!pose.tilted()) return 1;
  const float persp = std::clamp(pose.perspective, 0.0f, 1.0f);
  float e = 1;
  for (float cx : {-1.0f, 1.0f}) {
    for (float cy : {-1.0f, 1.0f}) {
      // As the shader's rotate_plane: about x, then about y, then the perspective divide.
      const float y1 = cy * std::cos(pose.pitch);
      const float z1 = cy * std::sin(pose.pitch);
      const float x2 = cx * std::cos(pose.yaw) + z1 * std::sin(pose.yaw);
      const float z2 = -cx * std::sin(pose.yaw) + z1 * std::cos(pose.yaw);
      const float w = std::max(1 - z2 * persp, 0.18f);
      e = std::max({e, std::abs(x2 / w), std::abs(y1 / w)});
    }
  }
  return std::clamp(1 / std::max(e, 0.001f), 0.35f, 1.0f);
}

Rect cinematic_place_card(Rect r, const CinematicPose& pose, uint32_t out_w, uint32_t out_h) {
  if (!pose.active()) return r;
  auto resize = [&r](float k) {
    const float cx = r.x + r.w / 2;
    const float cy = r.y + r.h / 2;
    r.w *= k;
    r.h *= k;
    r.x = cx - r.w / 2;
    r.y = cy - r.h / 2;
  };
  if (pose.tilted()) resize(std::max(0.98f * cinematic_fit_scale(pose), 0.0f));
  resize(std::clamp(pose.scale, 0.55f, 1.35f));
  r.x += std::clamp(pose.offset_x, -0.35f, 0.35f) * static_cast<float>(std::max(out_w, 1u));
  r.y -= std::clamp(pose.offset_y, -0.35f, 0.35f) * static_cast<float>(std::max(out_h, 1u));
  return r;
}

}  // namespace vexil_app::scene::layout
