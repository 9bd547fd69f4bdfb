// The background of a shot: how the canvas around the shot card is filled (colour, two-colour or
// custom gradient, wallpaper, picture, blurred copy, nothing), the output aspect, radii, padding,
// the shadow under the card, its alignment and a device frame. Stored as "style" in packages and
// as "bg" in background presets; its stored form is described here once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/shot_package/background_enums.h"
#include "vexil_core/json/finite.h"
#include "vexil_core/json/record.h"

namespace vexil_app::shot_package {

// The second colour of a background when none is stored: "#3A2A6A".
std::string default_bg_color2();

struct GradientStop {
  std::string color;  // hexadecimal text, parsed where it is drawn
  float at = 0;       // 0..1 along the gradient; stops need not be sorted

  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// At most this many stops are made by the stop operations below.
inline constexpr size_t kMaxGradientStops = 6;

// A user gradient in place of the two colours.
struct CustomGradient {
  GradientSpread spread = GradientSpread::Linear;
  float angle = 180;  // degrees, direction of a linear gradient
  float cx = 0.5f;    // centre of a radial gradient, fractions of the canvas
  float cy = 0.5f;
  float size = 1;  // 1 covers the canvas
  std::vector<GradientStop> stops;

  // Linear at 180 degrees from `color` at 0 to `color2` at 1.
  static CustomGradient from_pair(const std::string& color, const std::string& color2);
  // Copies with `at` within 0..1, by position; equal positions keep their list order.
  std::vector<GradientStop> sorted_stops() const;
  // The colour at x (0..1) between the sorted stops; "#888888" without stops.
  std::string color_at(float x) const;
  // A stop in the middle of the widest gap (0.02..0.98), or {"#FFFFFF", 0.5} below two stops;
  // the new index, or the last index when the gradient is full.
  size_t add_stop();
  // A stop of the colour there at x (0.02..0.98); the new index, or the nearest stop's when
  // the gradient is full.
  size_t insert_stop_at(float x);
  // The colours of the first and last sorted stops ("#1C1C1E" twice without stops).
  std::pair<std::string, std::string> sync_ends() const;
  // "Linear|180|0.50|0.50|1.00|#0B1026@0.000,#6C5CE7@1.000": equal keys render alike.
  std::string bake_key() const;

  friend bool operator==(const CustomGradient&, const CustomGradient&) = default;
};

// Red, green, blue, alpha of a colour text: eight digits RRGGBBAA (invalid: transparent
// black), otherwise the low 24 bits of the hexadecimal number, opaque (invalid: #888888).
std::array<uint8_t, 4> parse_hex_rgba(std::string_view text);
// "#RRGGBB" between a and b at t (0..1), "#RRGGBBAA" when either is not opaque.
std::string lerp_hex_color(std::string_view a, std::string_view b, float t);

struct BackgroundStyle {
  BackgroundAspect aspect = BackgroundAspect::Original;
  std::optional<std::string> aspect_label_key;  // kept and written back unchanged
  BackgroundFill fill = BackgroundFill::Solid;
  std::string color = "#1C1C1E";
  std::string color2 = default_bg_color2();
  std::optional<uint8_t> gradient_id;  // built-in mesh gradient
  std::optional<CustomGradient> custom_gradient;
  float radius = 0;         // corner radius of the shot card
  float canvas_radius = 0;  // corner radius of the whole canvas
  float shadow = 0;         // 0..1, read leniently (ShadowStrength)
  float padding = 0;        // fraction of the shot; the composer holds it within 0..0.4
  float inset = 0;
  std::optional<std::string> wallpaper;  // path of the background picture
  WallpaperPack wallpaper_pack = WallpaperPack::Star;
  std::optional<std::string> wallpaper_key;
  bool wallpaper_random = false;
  float blur = 0;
  BackgroundImageFit image_fit = BackgroundImageFit::Cover;
  BackgroundAlign align = BackgroundAlign::Center;
  BackgroundFrame frame = BackgroundFrame::None;

  friend bool operator==(const BackgroundStyle&, const BackgroundStyle&) = default;
};

// The shadow strength, the one lenient field. Reading: a whole number 0 or 1 as it is, 2 and above
// as percent (n / 100, at most 1), below 0 as 0; a fraction above 1 as percent, below 0 as 0;
// "strong" 1, "soft" 0.4, "off" 0, other text read as a number by the same rules, else 0.4;
// null, booleans, arrays and objects are refused. Written as a plain number within 0..1, a value
// that is not finite as 0, so what is written reads back unchanged.
struct ShadowStrength : vexil_core::json::CodecBase {
  static void write(vexil_core::json::Writer& w, float v);
  static vexil_core::json::Status read(vexil_core::json::TextReader& r, float& out);
  static vexil_core::json::Status from_value(const vexil_core::json::Value& v, float& out);
};

// An output size [width, height] of packages and presets.
using OutSize = std::array<uint32_t, 2>;

constexpr auto json_record(vexil_core::json::Tag<GradientStop>) {
  using namespace vexil_core::json;
  using R = GradientStop;
  return record<R>("GradientStop", required("color", &R::color), field<FiniteF32<>>("at", &R::at));
}

constexpr auto json_record(vexil_core::json::Tag<CustomGradient>) {
  using namespace vexil_core::json;
  using R = CustomGradient;
  return record<R>("CustomGradient", field("spread", &R::spread),
                   field<FiniteF32<180000>>("angle", &R::angle),
                   field<FiniteF32<500>>("cx", &R::cx), field<FiniteF32<500>>("cy", &R::cy),
                   field<FiniteF32<1000>>("size", &R::size), field("stops", &R::stops));
}

// Keys in field order; "aspect_label_key", "gradient_id" and "custom_gradient" are left out when
// absent, "wallpaper" and "wallpaper_key" written null. Every float is written as a number.
constexpr auto json_record(vexil_core::json::Tag<BackgroundStyle>) {
  using namespace vexil_core::json;
  using R = BackgroundStyle;
  return record<R>(
      "BackgroundStyle", field("aspect", &R::aspect),
      field("aspect_label_key", &R::aspect_label_key).skip_if(is_absent), field("fill", &R::fill),
      field("color", &R::color), field("color2", &R::color2).default_to(&default_bg_color2),
      field("gradient_id", &R::gradient_id).skip_if(is_absent),
      field("custom_gradient", &R::custom_gradient).skip_if(is_absent),
      field<FiniteF32<>>("radius", &R::radius),
      field<FiniteF32<>>("canvas_radius", &R::canvas_radius),
      field<ShadowStrength>("shadow", &R::shadow), field<FiniteF32<>>("padding", &R::padding),
      field<FiniteF32<>>("inset", &R::inset), field("wallpaper", &R::wallpaper),
      field("wallpaper_pack", &R::wallpaper_pack), field("wallpaper_key", &R::wallpaper_key),
      field("wallpaper_random", &R::wallpaper_random), field<FiniteF32<>>("blur", &R::blur),
      field("image_fit", &R::image_fit), field("align", &R::align), field("frame", &R::frame));
}

}  // namespace vexil_app::shot_package

// Compiled once, in background_style.cpp: packages and presets both hold a style.
VEXIL_JSON_RECORD_CODEC(vexil_app::shot_package::BackgroundStyle);
