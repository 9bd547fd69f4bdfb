// Baked backgrounds: the bitmap behind a shot card for the fills that need one (gradients,
// wallpapers, pictures), at the canvas size, blurred by the style's blur. Solid, transparent and
// blurred-copy fills are painted by the compositor and get nothing here. Pictures are decoded in
// process; no child process and no cache file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_app/shot_package/background_style.h"

namespace vexil_app::shot_background {

enum class PackGradientKind : uint8_t { Radial, Vertical, RadialStars };

struct PackGradient {
  shot_package::WallpaperPack pack;
  const char* key;
  const char* color_a;
  const char* color_b;
  PackGradientKind kind;
};
// Eight two-colour gradients ("0".."7") for each of the packs star, spring, sunset and radial.
const std::array<PackGradient, 32>& pack_gradients();

// RGBA of width x height (0 counts as 1), or nothing for fills without a bitmap or when the
// bitmap cannot be allocated.
std::optional<RgbaImage> bake_background_rgba(const shot_package::BackgroundStyle& style,
                                              uint32_t width, uint32_t height);

// Six hexadecimal digits after blanks and leading "#" (a "+" allowed), else #1C1C1E.
std::array<uint8_t, 3> parse_hex_color(std::string_view text);

std::optional<RgbaImage> pack_gradient_rgba(PackGradientKind kind, std::string_view a,
                                            std::string_view b, uint32_t width, uint32_t height);
std::optional<RgbaImage> solid_rgba(std::string_view color, uint32_t width, uint32_t height);
// The picture at `path` covering (cropped to the aspect, centred) or contained in (centred on
// `background`) a width x height canvas; nothing when it does not decode.
std::optional<RgbaImage> load_wallpaper_rgba(const std::filesystem::path& path, uint32_t width,
                                             uint32_t height, shot_package::BackgroundImageFit fit,
                                             std::array<uint8_t, 3> background);
// Gaussian blur of standard deviation 48 x amount (0..1); large images are blurred at 960 px on
// their longer side and scaled back.
RgbaImage blur_rgba(RgbaImage image, float amount);
// Linear (triangle) resampling of all four channels; nothing when it cannot be allocated.
std::optional<RgbaImage> resize_rgba(const RgbaImage& image, uint32_t width, uint32_t height);

}  // namespace vexil_app::shot_background
