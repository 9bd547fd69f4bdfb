// 3D tilt of a shot: the settings record `Shot3d` with its ranges and named presets, and the pixel
// operations the composer of finished shots runs on the composed canvas: roll, floor reflection
// and depth of field, plus the inverse bilinear mapping from the tilted card back to image
// fractions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_core/json/finite.h"
#include "vexil_core/json/fwd.h"
#include "vexil_core/json/record.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_3d {

// Shape of the depth-of-field blur.
enum class Shot3dBokeh : uint8_t { circle = 0, hexagon = 1, anamorphic = 2 };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<Shot3dBokeh>);

struct Shot3d {
  float yaw_deg = 0;     // -50..50
  float pitch_deg = 0;   // -35..35
  float roll_deg = 0;    // -20..20
  float height = 0;      // 0..1
  float focal_mm = 50;   // 16..200
  float aperture = 8;    // 1.2..16; below 7.4 the depth of field blurs
  float focus_x = 0.5f;  // 0..1
  float focus_y = 0.5f;  // 0..1
  Shot3dBokeh bokeh = Shot3dBokeh::circle;
  float shadow = 0.4f;   // 0..1
  float reflection = 0;  // 0..1
  float offset_x = 0;    // -0.35..0.35
  float offset_y = 0;    // -0.35..0.35

  // A copy with every float in its range (lower bound first); the bokeh is kept.
  Shot3d clamped() const;
  // The named preset (1 hero, 2 overhead, 3 side, 4 corridor) whose yaw, pitch, lens and height
  // this matches, else 5.
  uint32_t matching_preset() const;

  friend bool operator==(const Shot3d&, const Shot3d&) = default;
};

namespace detail {
// Write conditions of the stored form: a field is left out while it is (close to) its default or
// not finite (it would be written as the default, which the next write leaves out).
constexpr bool near(float v, float to, float tolerance) {
  return (v > to ? v - to : to - v) < tolerance;
}
inline bool not_finite(float v) { return !(v - v == 0.0f); }
}  // namespace detail

// Stored form: the 13 keys in field order, each left out at its default (focal length and
// aperture within 0.05, the focus within 0.0001), so the default record is {}. A value that is
// not finite is left out too, and reads back as the default.
constexpr auto json_record(vexil_core::json::Tag<Shot3d>) {
  using namespace vexil_core::json;
  using detail::near;
  using detail::not_finite;
  using Zero = FiniteF32<>;
  constexpr auto zero_or_bad = +[](const float& v) { return v == 0.0f || not_finite(v); };
  return record<Shot3d>(
      "Shot3d", field<Zero>("yaw_deg", &Shot3d::yaw_deg).skip_if(zero_or_bad),
      field<Zero>("pitch_deg", &Shot3d::pitch_deg).skip_if(zero_or_bad),
      field<Zero>("roll_deg", &Shot3d::roll_deg).skip_if(zero_or_bad),
      field<Zero>("height", &Shot3d::height).skip_if(zero_or_bad),
      field<FiniteF32<50000>>("focal_mm", &Shot3d::focal_mm).skip_if(+[](const float& v) {
        return not_finite(v) || near(v, 50, 0.05f);
      }),
      field<FiniteF32<8000>>("aperture", &Shot3d::aperture).skip_if(+[](const float& v) {
        return not_finite(v) || near(v, 8, 0.05f);
      }),
      field<FiniteF32<500>>("focus_x", &Shot3d::focus_x).skip_if(+[](const float& v) {
        return not_finite(v) || near(v, 0.5f, 0.0001f);
      }),
      field<FiniteF32<500>>("focus_y", &Shot3d::focus_y).skip_if(+[](const float& v) {
        return not_finite(v) || near(v, 0.5f, 0.0001f);
      }),
      field("bokeh", &Shot3d::bokeh).skip_if(+[](const Shot3dBokeh& v) {
        return v == Shot3dBokeh::circle;
      }),
      field<FiniteF32<400>>("shadow", &Shot3d::shadow).skip_if(+[](const float& v) {
        return v == 0.4f || not_finite(v);
      }),
      field<Zero>("reflection", &Shot3d::reflection).skip_if(zero_or_bad),
      field<Zero>("offset_x", &Shot3d::offset_x).skip_if(zero_or_bad),
      field<Zero>("offset_y", &Shot3d::offset_y).skip_if(zero_or_bad));
}

// The look the editor starts from when 3D is first turned on.
Shot3d starting_look();

inline constexpr uint32_t NO_PRESET = 5;

struct Shot3dPreset {
  const char* label_key;
  float yaw_deg, pitch_deg, focal_mm, height;
};
// The named presets by index; index 0 ("flat") is never matched.
extern const std::array<Shot3dPreset, 5> PRESETS;

struct Vec2 {
  float x = 0, y = 0;
};
// The card's corners in output pixels: top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<Vec2, 4>;

// (u, v) in 0..1 with P(u, v) = point on the bilinear patch of `quad`, or nothing.
std::optional<Vec2> inverse_bilinear(Vec2 point, const Quad& quad);

// The image turned by roll_deg about its centre (clockwise on screen) into a new buffer of the
// same size; corners that fall outside stay transparent. Below 0.15 degrees, for an empty image
// or a short buffer, a copy of the input.
vexil_core::Result<std::vector<uint8_t>, bgra::AllocError> roll_bgra(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height, float roll_deg);

// Mirrors the card's lower part onto the floor below its bottom edge, fading with distance.
vexil_core::Result<void, bgra::AllocError> apply_reflection(std::span<uint8_t> pixels,
                                                            uint32_t width, uint32_t height,
                                                            const Quad& quad, float strength);

// Camera pose of the tilted card, radians.
struct Pose {
  float yaw = 0;    // alpha
  float pitch = 0;  // beta
};

// Horizontal and vertical box radii of the depth-of-field blur for these settings.
std::array<int, 2> dof_blur_radii(const Shot3d& settings);

// Blurs the canvas by its depth relative to the focus point on the card; nothing at aperture 7.4
// or above.
vexil_core::Result<void, bgra::AllocError> apply_dof(std::span<uint8_t> pixels, uint32_t width,
                                                     uint32_t height, const Quad& quad, Pose pose,
                                                     const Shot3d& settings);

}  // namespace vexil_app::shot_3d
