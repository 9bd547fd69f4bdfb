// The enumerations of a shot's background style, and the names they are stored under in
// packages and background presets. Member 0 is the default, except the alignment, whose default
// is Center.
#pragma once

#include <cstdint>

#include "vexil_core/json/fwd.h"

namespace vexil_app::shot_package {

enum class BackgroundFill : uint8_t { Solid, Gradient, Wallpaper, Image, Transparent, Blur };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<BackgroundFill>);

enum class BackgroundAspect : uint8_t {
  Original,
  Widescreen,
  Portrait,
  Square,
  Classic,
  Tall,
  FourFive
};
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<BackgroundAspect>);

enum class BackgroundAlign : uint8_t {
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  Center,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<BackgroundAlign>);

enum class BackgroundFrame : uint8_t { None, MacWindow, Iphone, Ipad, Chrome, Safari };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<BackgroundFrame>);

enum class WallpaperPack : uint8_t { Star, Macos, Spring, Sunset, Radial, Unsplash };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<WallpaperPack>);

enum class BackgroundImageFit : uint8_t { Cover, Contain };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<BackgroundImageFit>);

enum class GradientSpread : uint8_t { Linear, Radial };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<GradientSpread>);

}  // namespace vexil_app::shot_package
