// A finished shot set on its background: the shot becomes a card on a canvas with padding,
// rounded corners, a shadow, a baked background bitmap and, with a 3D tilt, a pose, floor
// reflection and depth of field; the canvas corners are rounded last. The still renderer draws;
// this module prepares its inputs and finishes its output. Pure computation on BGRA buffers, on
// any thread; the only shared state is the cache of the last baked background.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/transform3d.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_background {

using OutSize = shot_package::OutSize;
// yaw, pitch, perspective, offset_x, offset_y, scale; neutral 0, 0, 0, 0, 0, 1.
using CardPose = transform3d::CinematicPose;

inline constexpr uint32_t kMaxInputHeight = 32768;
inline constexpr uint32_t kMaxCanvasWidth = 16384;
inline constexpr uint32_t kMaxCanvasHeight = 32768;
// Canvases above this many pixels (1 GiB of BGRA) are refused rather than allocated.
inline constexpr uint64_t kMaxCanvasPixels = uint64_t{1} << 28;
// Baked bitmaps above this many pixels are not kept in the cache.
inline constexpr uint64_t kMaxCachedBakePixels = uint64_t{1} << 26;
// Gradients are baked at most this large on their longer side and stretched by the renderer.
inline constexpr uint32_t kGradientBakeSide = 1280;

struct CardPlacement {
  float x = 0, y = 0, w = 1, h = 1;   // the card, fractions of the canvas
  std::optional<shot_3d::Quad> quad;  // tilted card corners in canvas pixels (TL, TR, BR, BL)
};

struct ComposedShot {
  std::vector<uint8_t> pixels;        // BGRA
  float x = 0, y = 0, w = 1, h = 1;   // the card, fractions of the canvas
  std::optional<shot_3d::Quad> quad;  // fractions of the canvas
  uint32_t width = 0;
  uint32_t height = 0;
};

// The pose of a 3D tilt.
CardPose pose_of(const shot_3d::Shot3d& three_d);

// The stage a 3D tilt sets the card on: the style (or a dark default) with the tilt's shadow,
// at least 0.08 padding, staged for the pose.
shot_package::BackgroundStyle build_3d_stage(
    const std::optional<shot_package::BackgroundStyle>& style, const shot_3d::Shot3d& three_d);

// The shot without a border of fully transparent pixels, when one is worth cutting
// (something cut, at least 8 x 8 left, at least a tenth of the area kept).
std::optional<bgra::Image> trim_empty_border(std::span<const uint8_t> pixels, uint32_t width,
                                             uint32_t height);
// What `trim_empty_border` keeps: x, y, width, height in px; none when it cuts nothing.
std::optional<std::array<uint32_t, 4>> empty_border_box(std::span<const uint8_t> pixels,
                                                        uint32_t width, uint32_t height);

// The canvas for `padding` around the image, completed to `out_size` and clamped (step shared
// with the editor's preview). Both out_size components 0 count as no size.
std::pair<uint32_t, uint32_t> canvas_size(uint32_t width, uint32_t height, float padding,
                                          const std::optional<OutSize>& out_size);

// The editor's preview canvas (at most 2048 x 16384), or nothing without style and tilt.
std::optional<std::pair<uint32_t, uint32_t>> compute_canvas_size(
    uint32_t width, uint32_t height, const std::optional<shot_package::BackgroundStyle>& style,
    const std::optional<OutSize>& out_size, const std::optional<shot_3d::Shot3d>& three_d);

// Output-size group 0..5 of the size menu (landscape, phones, tablets, ...; 5 any other).
uint32_t classify_bg_size(const std::optional<OutSize>& out_size);

// Clears (hard edge) the pixels outside rounded corners of `radius`.
void clip_corners(std::span<uint8_t> pixels, uint32_t width, uint32_t height, float radius);

// A copy of the target with the source scaled (nearest) into `rect` (fractions of the target)
// with anti-aliased corners of `radius`.
std::vector<uint8_t> blit_rounded(std::span<const uint8_t> target, uint32_t width, uint32_t height,
                                  std::span<const uint8_t> source, uint32_t source_width,
                                  uint32_t source_height, float radius, std::array<float, 4> rect);

CardPlacement place_shot_card(const shot_package::BackgroundStyle& style, uint32_t image_width,
                              uint32_t image_height, uint32_t canvas_width, uint32_t canvas_height,
                              const CardPose& pose);

// The styled shot, or an error text ("image too tall for background: 32769px", the renderer's
// own errors, failed allocations). Without style and tilt, the trimmed shot itself.
vexil_core::Result<ComposedShot, std::string> compose_background(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
    const std::optional<shot_package::BackgroundStyle>& style,
    const std::optional<OutSize>& out_size, const std::optional<shot_3d::Shot3d>& three_d);

// How many backgrounds were baked by compose_background in this process (cache misses).
uint64_t background_bakes();

}  // namespace vexil_app::shot_background
