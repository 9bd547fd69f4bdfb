// The quarter-turn rotation and mirror flips of a finished shot, and their application to BGRA
// pixels. Packages and background presets keep the record.
#pragma once

#include <cstdint>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_core/json/record.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_transform {

struct ShotTransform {
  uint16_t rotate = 0;  // clockwise degrees; only 90, 180 and 270 turn the image
  bool flip_h = false;  // mirror left to right
  bool flip_v = false;  // mirror top to bottom

  // True when nothing would change: no quarter turn and no flip.
  bool is_identity() const;

  // The transformed image: mirrored left to right, then top to bottom, then turned clockwise.
  // The identity returns the bytes as they are, with width and height raised to at least 1; an
  // image of zero width or height gives an empty buffer and a buffer shorter than width x height
  // x 4 is returned unchanged, both with the given size. Fails only when the result cannot be
  // allocated.
  vexil_core::Result<bgra::Image, bgra::AllocError> apply_bgra(std::vector<uint8_t> pixels,
                                                               uint32_t width,
                                                               uint32_t height) const;

  friend bool operator==(const ShotTransform&, const ShotTransform&) = default;
};

// Stored form: {"rotate", "flip_h", "flip_v"}, each written only when it is not its default, so
// the identity is {}; a rotation above 65535 does not read.
constexpr auto json_record(vexil_core::json::Tag<ShotTransform>) {
  using namespace vexil_core::json;
  return record<ShotTransform>(
      "ShotTransform",
      field("rotate", &ShotTransform::rotate).skip_if(+[](const uint16_t& v) { return v == 0; }),
      field("flip_h", &ShotTransform::flip_h).skip_if(is_false),
      field("flip_v", &ShotTransform::flip_v).skip_if(is_false));
}

}  // namespace vexil_app::shot_transform
