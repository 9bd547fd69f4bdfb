#include "vexil_app/shot_background/mesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>

#include "vexil_core/ascii.h"
#include "vexil_core/hex.h"

namespace vexil_app::shot_background {

namespace {

uint8_t to_byte(float c) { return bgra::round_to_byte(std::clamp(c, 0.0f, 1.0f) * 255.0f); }

std::optional<RgbaImage> blank(uint32_t width, uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  auto pixels = bgra::allocate(width, height);
  if (!pixels) return std::nullopt;
  return RgbaImage{std::move(*pixels), width, height};
}

std::vector<MeshBlob> blobs_of(const MeshPreset& preset, float pull, float grow, float cap) {
  std::vector<MeshBlob> blobs;
  for (const MeshPoint& p : preset.points) {
    const Rgb c = hex_to_rgb(p.color);
    blobs.push_back({c.r, c.g, c.b, (p.x - 0.5f) * pull + 0.5f, (p.y - 0.5f) * pull + 0.5f,
                     std::min(p.radius * grow, cap), p.strength});
  }
  return blobs;
}

}  // namespace

const std::array<MeshPreset, kMeshPresetCount>& mesh_presets() {
  // One preset a line: its base colours, then its blobs.
  // clang-format off
  static const std::array<MeshPreset, kMeshPresetCount> presets{
      MeshPreset{"#2A1030", "#FF4D6D", "#1D2B6B", {{"#FF6B8A", 0.18f, 0.22f, 0.62f, 1.0f}, {"#FF9F43", 0.72f, 0.18f, 0.55f, 0.85f}, {"#243B8C", 0.78f, 0.78f, 0.70f, 1.0f}, {"#7B2CBF", 0.32f, 0.82f, 0.48f, 0.70f}}},  // 0
      MeshPreset{"#12081F", "#2E1065", "#1E1B4B", {{"#4C1D95", 0.28f, 0.30f, 0.70f, 1.0f}, {"#312E81", 0.78f, 0.22f, 0.55f, 0.90f}, {"#1E3A8A", 0.62f, 0.72f, 0.62f, 0.80f}, {"#6D28D9", 0.18f, 0.78f, 0.42f, 0.55f}}},  // 1
      MeshPreset{"#041525", "#0B3D5C", "#22D3EE", {{"#0E4D6B", 0.22f, 0.28f, 0.65f, 1.0f}, {"#0891B2", 0.70f, 0.20f, 0.50f, 0.85f}, {"#22D3EE", 0.78f, 0.72f, 0.68f, 0.75f}, {"#164E63", 0.30f, 0.80f, 0.48f, 0.70f}}},  // 2
      MeshPreset{"#0B3A38", "#5EEAD4", "#93C5FD", {{"#5EEAD4", 0.20f, 0.25f, 0.60f, 0.95f}, {"#99F6E4", 0.72f, 0.28f, 0.55f, 0.80f}, {"#7DD3FC", 0.68f, 0.78f, 0.62f, 0.85f}, {"#2DD4BF", 0.22f, 0.78f, 0.48f, 0.70f}}},  // 3
      MeshPreset{"#7A1D2C", "#FB7185", "#FB923C", {{"#FB7185", 0.22f, 0.22f, 0.58f, 1.0f}, {"#F97316", 0.72f, 0.20f, 0.55f, 0.95f}, {"#F472B6", 0.78f, 0.72f, 0.62f, 0.80f}, {"#FBBF24", 0.28f, 0.80f, 0.50f, 0.55f}}},  // 4
      MeshPreset{"#2A0A3D", "#22D3EE", "#F472B6", {{"#22D3EE", 0.18f, 0.22f, 0.58f, 1.0f}, {"#F472B6", 0.78f, 0.18f, 0.55f, 1.0f}, {"#A855F7", 0.72f, 0.78f, 0.60f, 0.80f}, {"#38BDF8", 0.28f, 0.75f, 0.48f, 0.65f}}},  // 5
      MeshPreset{"#D0CBCD", "#F0CDD0", "#CACBCD", {{"#D6CFD1", 0.22f, 0.10f, 0.58f, 0.92f}, {"#CBCDD0", 0.82f, 0.14f, 0.52f, 0.80f}, {"#F0CDD0", 0.22f, 0.58f, 0.56f, 0.95f}, {"#F0B8BE", 0.20f, 0.88f, 0.48f, 0.88f}, {"#CFB8BD", 0.52f, 0.90f, 0.42f, 0.62f}, {"#DEE2E1", 0.84f, 0.86f, 0.52f, 0.78f}}},  // 6
      MeshPreset{"#B8B8B8", "#B0BFC1", "#ECAE98", {{"#B1BEC0", 0.18f, 0.14f, 0.56f, 0.95f}, {"#BBB5B9", 0.52f, 0.12f, 0.48f, 0.80f}, {"#C9B5B6", 0.82f, 0.14f, 0.46f, 0.75f}, {"#C3D5D0", 0.20f, 0.84f, 0.52f, 0.90f}, {"#C3ABA4", 0.50f, 0.88f, 0.40f, 0.70f}, {"#EDAF98", 0.86f, 0.78f, 0.56f, 1.0f}, {"#E8BDAB", 0.72f, 0.52f, 0.42f, 0.72f}}},  // 7
      MeshPreset{"#2E1065", "#C084FC", "#22D3EE", {{"#C084FC", 0.22f, 0.20f, 0.58f, 1.0f}, {"#22D3EE", 0.75f, 0.25f, 0.55f, 0.95f}, {"#6366F1", 0.70f, 0.78f, 0.62f, 0.80f}, {"#67E8F9", 0.25f, 0.78f, 0.48f, 0.70f}}},  // 8
      MeshPreset{"#0B0724", "#0F022E", "#576ABB", {{"#07011E", 0.22f, 0.20f, 0.52f, 0.85f}, {"#170851", 0.68f, 0.24f, 0.50f, 0.80f}, {"#1A1458", 0.58f, 0.52f, 0.48f, 0.70f}, {"#311C68", 0.28f, 0.72f, 0.50f, 0.78f}, {"#576ABB", 0.72f, 0.74f, 0.70f, 1.0f}}},  // 9
      MeshPreset{"#1A2744", "#1E3A5F", "#F59E0B", {{"#1E3A5F", 0.22f, 0.20f, 0.58f, 1.0f}, {"#334155", 0.70f, 0.22f, 0.50f, 0.70f}, {"#F59E0B", 0.78f, 0.78f, 0.62f, 0.85f}, {"#FB923C", 0.28f, 0.82f, 0.48f, 0.60f}}},  // 10
      MeshPreset{"#7A96C6", "#6692BF", "#E2B0CA", {{"#6D96C3", 0.50f, 0.04f, 0.82f, 1.0f}, {"#6692BF", 0.18f, 0.12f, 0.50f, 0.88f}, {"#B5B4DD", 0.50f, 0.48f, 0.58f, 0.90f}, {"#C49EC8", 0.22f, 0.90f, 0.50f, 0.88f}, {"#D7AECD", 0.62f, 0.92f, 0.62f, 0.95f}, {"#DFB0CC", 0.88f, 0.92f, 0.42f, 0.85f}}},  // 11
      MeshPreset{"#8A6BBF", "#C2A8EE", "#96B6E6", {{"#B794EC", 0.18f, 0.10f, 0.55f, 1.0f}, {"#8F6DCD", 0.86f, 0.10f, 0.50f, 0.95f}, {"#D4A0D6", 0.46f, 0.48f, 0.55f, 1.0f}, {"#7674CF", 0.84f, 0.48f, 0.48f, 0.95f}, {"#A589E0", 0.22f, 0.86f, 0.50f, 0.85f}, {"#CEADEE", 0.52f, 0.82f, 0.48f, 0.80f}, {"#A8B2E3", 0.82f, 0.90f, 0.52f, 0.92f}}},  // 12
      MeshPreset{"#1A0508", "#7F1D1D", "#111111", {{"#7F1D1D", 0.28f, 0.25f, 0.62f, 1.0f}, {"#450A0A", 0.72f, 0.22f, 0.50f, 0.85f}, {"#1C1917", 0.70f, 0.78f, 0.60f, 0.80f}, {"#991B1B", 0.22f, 0.80f, 0.45f, 0.55f}}},  // 13
      MeshPreset{"#161032", "#0B163D", "#562296", {{"#0B163D", 0.24f, 0.22f, 0.50f, 0.88f}, {"#21489C", 0.72f, 0.22f, 0.64f, 1.0f}, {"#261756", 0.58f, 0.50f, 0.48f, 0.70f}, {"#3C2B91", 0.70f, 0.52f, 0.50f, 0.85f}, {"#370E27", 0.28f, 0.76f, 0.56f, 0.92f}, {"#501B93", 0.72f, 0.76f, 0.58f, 1.0f}}},  // 14
      MeshPreset{"#3B0764", "#F472B6", "#60A5FA", {{"#F472B6", 0.20f, 0.22f, 0.58f, 1.0f}, {"#60A5FA", 0.75f, 0.20f, 0.52f, 0.90f}, {"#FFFFFF", 0.72f, 0.78f, 0.60f, 0.55f}, {"#C084FC", 0.25f, 0.78f, 0.48f, 0.75f}}},  // 15
      MeshPreset{"#7C2D12", "#EF4444", "#FBBF24", {{"#EF4444", 0.22f, 0.22f, 0.58f, 1.0f}, {"#F97316", 0.70f, 0.20f, 0.55f, 1.0f}, {"#FBBF24", 0.78f, 0.72f, 0.60f, 0.90f}, {"#FCA5A5", 0.28f, 0.80f, 0.48f, 0.55f}}},  // 16
      MeshPreset{"#1E3A8A", "#2563EB", "#F59E0B", {{"#2563EB", 0.20f, 0.22f, 0.60f, 1.0f}, {"#FBBF24", 0.72f, 0.20f, 0.52f, 0.90f}, {"#FB923C", 0.78f, 0.78f, 0.58f, 0.80f}, {"#38BDF8", 0.28f, 0.78f, 0.48f, 0.65f}}},  // 17
      MeshPreset{"#3F0A12", "#9F1239", "#4A044E", {{"#9F1239", 0.25f, 0.25f, 0.62f, 1.0f}, {"#4A044E", 0.75f, 0.22f, 0.52f, 0.85f}, {"#7F1D1D", 0.70f, 0.78f, 0.58f, 0.80f}, {"#831843", 0.22f, 0.80f, 0.45f, 0.60f}}},  // 18
      MeshPreset{"#1E1B4B", "#22D3EE", "#F472B6", {{"#22D3EE", 0.18f, 0.22f, 0.58f, 1.0f}, {"#F472B6", 0.78f, 0.20f, 0.55f, 1.0f}, {"#FB923C", 0.72f, 0.78f, 0.60f, 0.75f}, {"#A855F7", 0.25f, 0.78f, 0.48f, 0.70f}}},  // 19
  };
  // clang-format on
  return presets;
}

const MeshPreset& mesh_preset(size_t index) {
  return mesh_presets()[std::min(index, kMeshPresetCount - 1)];
}

Rgb hex_to_rgb(std::string_view text) {
  const uint32_t v =
      vexil_core::hex::parse_u32(vexil_core::hex::colour_digits(text)).value_or(0x888888);
  return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
          static_cast<float>(v & 255) / 255.0f};
}

Rgb shift_hue(Rgb c, float degrees) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float chroma = mx - mn;
  float hue = 0;
  if (chroma >= 1e-6f) {
    if (mx == c.r) {
      hue = std::fmod((c.g - c.b) / chroma, 6.0f);
      if (hue < 0) hue += 6;
      hue *= 60;
    } else if (mx == c.g) {
      hue = 60 * ((c.b - c.r) / chroma + 2);
    } else {
      hue = 60 * ((c.r - c.g) / chroma + 4);
    }
  }
  hue = std::fmod(hue + degrees, 360.0f);
  if (hue < 0) hue += 360;
  const float value = std::clamp(mx, 0.28f, 1.0f);
  const float saturation = std::clamp(mx < 1e-6f ? 0.22f : chroma / mx + 0.22f, 0.35f, 1.0f);
  const float C = value * saturation;
  const float X = C * (1 - std::abs(std::fmod(hue / 60, 2.0f) - 1));
  const float m = value - C;
  Rgb out;
  switch (std::min(static_cast<int>(hue / 60), 5)) {
    case 0:
      out = {C, X, 0};
      break;
    case 1:
      out = {X, C, 0};
      break;
    case 2:
      out = {0, C, X};
      break;
    case 3:
      out = {0, X, C};
      break;
    case 4:
      out = {X, 0, C};
      break;
    default:
      out = {C, 0, X};
      break;
  }
  return {out.r + m, out.g + m, out.b + m};
}

std::optional<RgbaImage> render_mesh(Rgb base, const std::vector<MeshBlob>& blobs, uint32_t width,
                                     uint32_t height) {
  auto image = blank(width, height);
  if (!image) return std::nullopt;
  const uint32_t w = image->width, h = image->height;
  // Column wobble and blob falloff factors do not change along a row.
  std::vector<float> column_wobble(w);
  for (uint32_t x = 0; x < w; ++x)
    column_wobble[x] =
        0.045f * std::sin(5.7f * ((static_cast<float>(x) + 0.5f) / static_cast<float>(w)) + 1.3f);
  std::vector<float> falloff(blobs.size());
  for (size_t i = 0; i < blobs.size(); ++i) {
    const float r = std::max(blobs[i].radius, 0.12f);
    falloff[i] = 1.0f / (0.42f * r * r);
  }
  uint8_t* out = image->pixels.data();
  for (uint32_t y = 0; y < h; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
    const float row_wobble = 0.045f * std::sin(6.4f * v + 0.8f);
    for (uint32_t x = 0; x < w; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
      const float sx = u + row_wobble;
      const float sy = v + column_wobble[x];
      Rgb c = base;
      for (size_t i = 0; i < blobs.size(); ++i) {
        const MeshBlob& b = blobs[i];
        const float dx = sx - b.x, dy = sy - b.y;
        const float t =
            std::clamp(b.strength * std::exp(-(dx * dx + dy * dy) * falloff[i]), 0.0f, 1.0f);
        c.r += (b.r - c.r) * t;
        c.g += (b.g - c.g) * t;
        c.b += (b.b - c.b) * t;
      }
      out[0] = to_byte(c.r);
      out[1] = to_byte(c.g);
      out[2] = to_byte(c.b);
      out[3] = 255;
      out += 4;
    }
  }
  return image;
}

std::optional<RgbaImage> render_mesh_preset(size_t index, uint32_t width, uint32_t height) {
  const MeshPreset& preset = mesh_preset(index);
  return render_mesh(hex_to_rgb(preset.base), blobs_of(preset, 1, 1, 1e9f), width, height);
}

std::optional<RgbaImage> render_mesh_pair(std::string_view a_text, std::string_view b_text,
                                          uint32_t width, uint32_t height) {
  const Rgb a = hex_to_rgb(a_text), b = hex_to_rgb(b_text);
  Rgb base{a.r + (b.r - a.r) * 0.45f, a.g + (b.g - a.g) * 0.45f, a.b + (b.b - a.b) * 0.45f};
  base = {base.r + (0.08f - base.r) * 0.22f, base.g + (0.07f - base.g) * 0.22f,
          base.b + (0.12f - base.b) * 0.22f};
  const Rgb b2 = shift_hue(b, -52), a2 = shift_hue(a, 48);
  const std::vector<MeshBlob> blobs{{a.r, a.g, a.b, 0.18f, 0.20f, 0.62f, 1.0f},
                                    {b2.r, b2.g, b2.b, 0.78f, 0.22f, 0.55f, 0.9f},
                                    {b.r, b.g, b.b, 0.76f, 0.78f, 0.64f, 1.0f},
                                    {a2.r, a2.g, a2.b, 0.24f, 0.80f, 0.52f, 0.8f}};
  return render_mesh(base, blobs, width, height);
}

std::optional<RgbaImage> render_custom_gradient(const shot_package::CustomGradient& gradient,
                                                uint32_t width, uint32_t height) {
  struct Stop {
    float at;
    std::array<float, 4> c;
  };
  std::vector<Stop> stops;
  for (const auto& s : gradient.stops) {
    Stop stop{std::isnan(s.at) ? 0.0f : std::clamp(s.at, 0.0f, 1.0f), {0, 0, 0, 1}};
    const std::string_view t = vexil_core::hex::colour_digits(s.color);
    if (t.size() == 8) {
      if (const auto v = vexil_core::hex::parse_u32(t))
        stop.c = {
            static_cast<float>(*v >> 24) / 255.0f, static_cast<float>((*v >> 16) & 255) / 255.0f,
            static_cast<float>((*v >> 8) & 255) / 255.0f, static_cast<float>(*v & 255) / 255.0f};
      else
        stop.c = {0, 0, 0, 0};
    } else {
      const Rgb c = hex_to_rgb(s.color);
      stop.c = {c.r, c.g, c.b, 1};
    }
    stops.push_back(stop);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.at < b.at; });
  auto color_at = [&](float t) -> std::array<float, 4> {
    if (stops.empty()) return {0.5f, 0.5f, 0.5f, 1};
    if (t <= stops.front().at) return stops.front().c;
    if (t >= stops.back().at) return stops.back().c;
    for (size_t i = 1; i < stops.size(); ++i) {
      if (t <= stops[i].at) {
        const float k = std::clamp(
            (t - stops[i - 1].at) / std::max(stops[i].at - stops[i - 1].at, 1e-5f), 0.0f, 1.0f);
        std::array<float, 4> c{};
        for (size_t j = 0; j < 4; ++j)
          c[j] = stops[i - 1].c[j] + (stops[i].c[j] - stops[i - 1].c[j]) * k;
        return c;
      }
    }
    return stops.back().c;
  };
  auto image = blank(width, height);
  if (!image) return std::nullopt;
  const float W = static_cast<float>(image->width), H = static_cast<float>(image->height);
  const bool radial = gradient.spread == shot_package::GradientSpread::Radial;
  const float cx = std::clamp(gradient.cx, 0.0f, 1.0f) * W;
  const float cy = std::clamp(gradient.cy, 0.0f, 1.0f) * H;
  float corner = 1;
  for (auto [px, py] : {std::pair{0.0f, 0.0f}, {W, 0.0f}, {0.0f, H}, {W, H}})
    corner = std::max(corner, std::hypot(px - cx, py - cy));
  const float size = std::isnan(gradient.size) ? 1.0f : gradient.size;
  const float reach = std::max(1.0f, std::clamp(size, 0.15f, 1.6f) * corner);
  const float theta = (std::isfinite(gradient.angle) ? gradient.angle : 180.0f) * 0.017453292f;
  const float st = std::sin(theta), ct = std::cos(theta);
  const float length = std::max(std::abs(st) * W + std::abs(ct) * H, 1.0f);
  uint8_t* out = image->pixels.data();
  for (uint32_t y = 0; y < image->height; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    for (uint32_t x = 0; x < image->width; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float t =
          radial ? std::clamp(std::hypot(px - cx, py - cy) / reach, 0.0f, 1.0f)
                 : std::clamp(0.5f + (st * (px - W / 2) - ct * (py - H / 2)) / length, 0.0f, 1.0f);
      const auto c = color_at(t);
      for (size_t j = 0; j < 4; ++j) out[j] = to_byte(c[j]);
      out += 4;
    }
  }
  return image;
}

void round_corners(RgbaImage& image, float radius) {
  const float W = static_cast<float>(image.width), H = static_cast<float>(image.height);
  const float r = std::min(radius, std::min(W, H) * 0.5f);
  if (!(r > 0) || !bgra::holds(image.pixels.size(), image.width, image.height)) return;
  uint8_t* p = image.pixels.data();
  for (uint32_t y = 0; y < image.height; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float dy = std::min(py - r, 0.0f) + std::max(py - (H - r), 0.0f);
    for (uint32_t x = 0; x < image.width; ++x, p += 4) {
      const float px = static_cast<float>(x) + 0.5f;
      const float dx = std::min(px - r, 0.0f) + std::max(px - (W - r), 0.0f);
      if (dx == 0 && dy == 0) continue;
      const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 1, 0.0f, 1.0f);
      for (int j = 0; j < 4; ++j) p[j] = bgra::round_to_byte(static_cast<float>(p[j]) * coverage);
    }
  }
}

namespace {

// One rendered preview under its key, replaced on every miss; the lock covers only the compare
// and the store.
struct SwatchSlot {
  std::mutex mutex;
  std::string key;
  std::optional<RgbaImage> image;
};

std::optional<RgbaImage> cached(SwatchSlot& slot, const std::string& key, auto render) {
  {
    std::lock_guard lock(slot.mutex);
    if (slot.image && slot.key == key) return slot.image;
  }
  auto image = render();
  if (!image) return std::nullopt;
  std::lock_guard lock(slot.mutex);
  slot.key = key;
  slot.image = image;
  return image;
}

}  // namespace

std::optional<RgbaImage> swatch_image(const shot_package::BackgroundStyle& style) {
  if (style.gradient_id) {
    static const std::array<std::optional<RgbaImage>, kMeshPresetCount> swatches = [] {
      std::array<std::optional<RgbaImage>, kMeshPresetCount> out;
      for (size_t i = 0; i < kMeshPresetCount; ++i) {
        out[i] = render_mesh(hex_to_rgb(mesh_presets()[i].base),
                             blobs_of(mesh_presets()[i], 0.62f, 1.12f, 0.85f), 96, 96);
        if (out[i]) round_corners(*out[i], 20);
      }
      return out;
    }();
    return swatches[std::min<size_t>(*style.gradient_id, kMeshPresetCount - 1)];
  }
  if (!style.custom_gradient || style.custom_gradient->stops.size() < 2) {
    static SwatchSlot pair_slot;
    return cached(
        pair_slot,
        vexil_core::ascii::lower(style.color) + '\n' + vexil_core::ascii::lower(style.color2), [&] {
          auto image = render_mesh_pair(style.color, style.color2, 96, 96);
          if (image) round_corners(*image, 20);
          return image;
        });
  }
  static SwatchSlot custom_slot;
  return cached(custom_slot, style.custom_gradient->bake_key(), [&] {
    auto image = render_custom_gradient(*style.custom_gradient, 96, 56);
    if (image) round_corners(*image, 16);
    return image;
  });
}

void apply_mesh_preset(shot_package::BackgroundStyle& style, size_t index) {
  index = std::min(index, kMeshPresetCount - 1);
  const MeshPreset& preset = mesh_presets()[index];
  style.fill = shot_package::BackgroundFill::Gradient;
  style.gradient_id = static_cast<uint8_t>(index);
  style.color = preset.color_a;
  style.color2 = preset.color_b;
}

}  // namespace vexil_app::shot_background
