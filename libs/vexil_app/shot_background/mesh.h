// Gradient pictures of shot backgrounds: the 20 built-in mesh gradients, the two-colour mesh made
// from a background's two colours, and the user's linear or radial gradient, rasterised into RGBA
// images of any size; rounded preview swatches of them. Colours are sRGB values used as they are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_package/background_style.h"

namespace vexil_app::shot_background {

// An image whose bytes are R, G, B, A (the byte order of baked backgrounds).
using RgbaImage = bgra::Image;

struct Rgb {
  float r = 0, g = 0, b = 0;
};

struct MeshPoint {
  const char* color;
  float x, y, radius, strength;
};

struct MeshPreset {
  const char* base;
  const char* color_a;  // the two colours a background using the preset stores
  const char* color_b;
  std::vector<MeshPoint> points;
};

// A resolved point: colour, centre (fractions of the image), radius (fraction), strength 0..1.
struct MeshBlob {
  float r = 0, g = 0, b = 0, x = 0, y = 0, radius = 0, strength = 0;
};

inline constexpr size_t kMeshPresetCount = 20;
// The built-in gradients; an index above 19 means 19.
const std::array<MeshPreset, kMeshPresetCount>& mesh_presets();
const MeshPreset& mesh_preset(size_t index);

// The low 24 bits of a hexadecimal number ("#", blanks and a "+" allowed), else #888888.
Rgb hex_to_rgb(std::string_view text);
// The hue turned by `degrees`, value and saturation lifted (the two-colour mesh's accents).
Rgb shift_hue(Rgb color, float degrees);

// Every function below returns nothing when the image cannot be allocated; sizes below 1 are 1.
std::optional<RgbaImage> render_mesh(Rgb base, const std::vector<MeshBlob>& blobs, uint32_t width,
                                     uint32_t height);
// A preset at full size.
std::optional<RgbaImage> render_mesh_preset(size_t index, uint32_t width, uint32_t height);
std::optional<RgbaImage> render_mesh_pair(std::string_view a, std::string_view b, uint32_t width,
                                          uint32_t height);
std::optional<RgbaImage> render_custom_gradient(const shot_package::CustomGradient& gradient,
                                                uint32_t width, uint32_t height);
// Anti-aliased rounded corners: every byte times the pixel's coverage.
void round_corners(RgbaImage& image, float radius);

// The preview of a background's gradient: preset swatches (96 x 96, radius 20, built once),
// else the two-colour mesh (96 x 96, radius 20) or the custom gradient (96 x 56, radius 16), each
// kept in a one-entry cache.
std::optional<RgbaImage> swatch_image(const shot_package::BackgroundStyle& style);

// The background uses preset `index` (at most 19): gradient fill, the preset's two colours.
void apply_mesh_preset(shot_package::BackgroundStyle& style, size_t index);

}  // namespace vexil_app::shot_background
