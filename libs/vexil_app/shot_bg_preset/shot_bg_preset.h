// Background presets: named looks of a shot (background, canvas radius, output size, watermark,
// transform, 3D tilt) kept in the configuration folder, and the look the editor opens the next
// shot with (`ShotBgLast`, the "last" object of the preset index).
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/shot_watermark/json.h"
#include "vexil_core/json/record.h"

namespace vexil_app::shot_bg_preset {

// The look last used in the editor; every part may be absent.
struct ShotBgLast {
  std::optional<std::string> preset_id;
  std::optional<shot_package::BackgroundStyle> bg;
  float canvas_radius = 0;
  std::optional<shot_package::OutSize> out_size;
  std::optional<shot_watermark::ShotWatermark> watermark;
  shot_transform::ShotTransform transform;
  std::optional<shot_3d::Shot3d> three_d;

  friend bool operator==(const ShotBgLast&, const ShotBgLast&) = default;
};

namespace detail {
inline bool zero_or_not_finite(const float& v) { return v == 0.0f || !std::isfinite(v); }
inline bool no_turn_or_flip(const shot_transform::ShotTransform& t) { return t.is_identity(); }
}  // namespace detail

// Stored form: keys in field order, each left out while absent, 0 (or not finite) or without a
// quarter turn or flip, so the empty look is {}. null reads as absent, except for "transform".
constexpr auto json_record(vexil_core::json::Tag<ShotBgLast>) {
  using namespace vexil_core::json;
  using R = ShotBgLast;
  return record<R>(
      "ShotBgLast", field("preset_id", &R::preset_id).skip_if(is_absent),
      field("bg", &R::bg).skip_if(is_absent),
      field<FiniteF32<>>("canvas_radius", &R::canvas_radius).skip_if(&detail::zero_or_not_finite),
      field("out_size", &R::out_size).skip_if(is_absent),
      field("watermark", &R::watermark).skip_if(is_absent),
      field("transform", &R::transform).skip_if(&detail::no_turn_or_flip),
      field("three_d", &R::three_d).skip_if(is_absent));
}

}  // namespace vexil_app::shot_bg_preset
