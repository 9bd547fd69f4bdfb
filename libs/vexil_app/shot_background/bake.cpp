#include "vexil_app/shot_background/bake.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "vexil_app/shot_background/desktop_pictures.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

namespace vexil_app::shot_background {

using shot_package::BackgroundFill;
using shot_package::BackgroundStyle;
using Pack = shot_package::WallpaperPack;
using Kind = PackGradientKind;

const std::array<PackGradient, 32>& pack_gradients() {
  static const std::array<PackGradient, 32> table{
      PackGradient{Pack::Star, "0", "#0B1026", "#6C5CE7", Kind::RadialStars},
      PackGradient{Pack::Star, "1", "#0F2027", "#2C5364", Kind::RadialStars},
      PackGradient{Pack::Star, "2", "#2B0A3D", "#E056A0", Kind::RadialStars},
      PackGradient{Pack::Star, "3", "#1A1200", "#F4A261", Kind::Radial},
      PackGradient{Pack::Star, "4", "#0E2A3A", "#A8E6CF", Kind::Radial},
      PackGradient{Pack::Star, "5", "#1A0A00", "#E85D04", Kind::Radial},
      PackGradient{Pack::Star, "6", "#021824", "#48CAE4", Kind::Radial},
      PackGradient{Pack::Star, "7", "#2D0A1A", "#FF8FA3", Kind::RadialStars},
      PackGradient{Pack::Spring, "0", "#C6FFDD", "#FBD786", Kind::Radial},
      PackGradient{Pack::Spring, "1", "#FAD0C4", "#FF9A9E", Kind::Radial},
      PackGradient{Pack::Spring, "2", "#DCE35B", "#45B649", Kind::Vertical},
      PackGradient{Pack::Spring, "3", "#A8E6CF", "#3DCCC7", Kind::Radial},
      PackGradient{Pack::Spring, "4", "#FFECD2", "#FCB69F", Kind::Vertical},
      PackGradient{Pack::Spring, "5", "#89F7FE", "#66A6FF", Kind::Radial},
      PackGradient{Pack::Spring, "6", "#134E4A", "#84CC16", Kind::Vertical},
      PackGradient{Pack::Spring, "7", "#FFF1EB", "#ACE0F9", Kind::Radial},
      PackGradient{Pack::Sunset, "0", "#FF6B6B", "#556270", Kind::Radial},
      PackGradient{Pack::Sunset, "1", "#E44D26", "#F16529", Kind::Vertical},
      PackGradient{Pack::Sunset, "2", "#403B4A", "#E7E9BB", Kind::Radial},
      PackGradient{Pack::Sunset, "3", "#F97316", "#FECACA", Kind::Vertical},
      PackGradient{Pack::Sunset, "4", "#881337", "#FB7185", Kind::Radial},
      PackGradient{Pack::Sunset, "5", "#7C2D12", "#FBBF24", Kind::Vertical},
      PackGradient{Pack::Sunset, "6", "#1E1B4B", "#F472B6", Kind::Radial},
      PackGradient{Pack::Sunset, "7", "#431407", "#FB923C", Kind::Vertical},
      PackGradient{Pack::Radial, "0", "#FF6B6B", "#556270", Kind::Radial},
      PackGradient{Pack::Radial, "1", "#C6FFDD", "#FBD786", Kind::Radial},
      PackGradient{Pack::Radial, "2", "#2C3E50", "#4CA1AF", Kind::Radial},
      PackGradient{Pack::Radial, "3", "#E44D26", "#F16529", Kind::Radial},
      PackGradient{Pack::Radial, "4", "#614385", "#516395", Kind::Radial},
      PackGradient{Pack::Radial, "5", "#DCE35B", "#45B649", Kind::Radial},
      PackGradient{Pack::Radial, "6", "#403B4A", "#E7E9BB", Kind::Radial},
      PackGradient{Pack::Radial, "7", "#1F1C2C", "#928DAB", Kind::Radial},
  };
  return table;
}

std::array<uint8_t, 3> parse_hex_color(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  constexpr std::array<uint8_t, 3> fallback{0x1C, 0x1C, 0x1E};
  if (s.size() != 6) return fallback;
  std::string_view digits = s;
  if (digits.front() == '+') digits.remove_prefix(1);
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return fallback;
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

namespace {

std::optional<RgbaImage> blank(uint32_t width, uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  auto pixels = bgra::allocate(width, height);
  if (!pixels) return std::nullopt;
  return RgbaImage{std::move(*pixels), width, height};
}

uint8_t mix(uint8_t a, uint8_t b, float t) {
  const float v =
      std::round(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// One pass of a box blur of radius r along rows (stride 4) or columns, edges clamped.
void box_pass(std::vector<float>& data, uint32_t w, uint32_t h, int r, bool horizontal) {
  if (r <= 0) return;
  const uint32_t lines = horizontal ? h : w;
  const uint32_t len = horizontal ? w : h;
  const size_t step = horizontal ? 4 : size_t{w} * 4;
  std::vector<float> line(size_t{len} * 4);
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (uint32_t l = 0; l < lines; ++l) {
    float* base = data.data() + (horizontal ? size_t{l} * w * 4 : size_t{l} * 4);
    for (uint32_t i = 0; i < len; ++i)
      for (int c = 0; c < 4; ++c)
        line[size_t{i} * 4 + static_cast<size_t>(c)] = base[i * step + static_cast<size_t>(c)];
    auto at = [&](int64_t i, int c) {
      i = std::clamp<int64_t>(i, 0, int64_t{len} - 1);
      return line[static_cast<size_t>(i) * 4 + static_cast<size_t>(c)];
    };
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int64_t i = -r; i <= r; ++i) sum += at(i, c);
      for (uint32_t i = 0; i < len; ++i) {
        base[i * step + static_cast<size_t>(c)] = sum * scale;
        sum += at(int64_t{i} + r + 1, c) - at(int64_t{i} - r, c);
      }
    }
  }
}

// A Gaussian of standard deviation sigma as three box blurs (the usual box sizes).
std::optional<RgbaImage> gaussian(const RgbaImage& image, float sigma) {
  std::vector<float> data;
  try {
    data.assign(image.pixels.begin(), image.pixels.end());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const float m = std::round((12 * sigma * sigma - 3.0f * static_cast<float>(lower * lower) -
                              12.0f * static_cast<float>(lower) - 9) /
                             (-4.0f * static_cast<float>(lower) - 4));
  for (int pass = 0; pass < 3; ++pass) {
    const int size = static_cast<float>(pass) < m ? lower : upper;
    const int r = (size - 1) / 2;
    box_pass(data, image.width, image.height, r, true);
    box_pass(data, image.width, image.height, r, false);
  }
  RgbaImage out{std::vector<uint8_t>(image.pixels.size()), image.width, image.height};
  for (size_t i = 0; i < data.size(); ++i) out.pixels[i] = bgra::round_to_byte(data[i]);
  return out;
}

// Taps of the triangle filter for each output position along one axis.
struct Taps {
  std::vector<uint32_t> first;
  std::vector<std::vector<float>> weights;
};

Taps triangle_taps(uint32_t src, uint32_t dst) {
  Taps taps;
  const float ratio = static_cast<float>(src) / static_cast<float>(dst);
  const float support = std::max(ratio, 1.0f);
  for (uint32_t i = 0; i < dst; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio;
    const int64_t lo = std::max<int64_t>(static_cast<int64_t>(std::floor(centre - support)), 0);
    const int64_t hi = std::min<int64_t>(static_cast<int64_t>(std::ceil(centre + support)), src);
    std::vector<float> w;
    float sum = 0;
    for (int64_t j = lo; j < hi; ++j) {
      const float d = std::abs((static_cast<float>(j) + 0.5f - centre) / support);
      const float k = std::max(1 - d, 0.0f);
      w.push_back(k);
      sum += k;
    }
    if (sum <= 0) {
      const int64_t nearest = std::clamp<int64_t>(static_cast<int64_t>(centre), 0, src - 1);
      taps.first.push_back(static_cast<uint32_t>(nearest));
      taps.weights.push_back({1.0f});
      continue;
    }
    for (float& k : w) k /= sum;
    taps.first.push_back(static_cast<uint32_t>(lo));
    taps.weights.push_back(std::move(w));
  }
  return taps;
}

}  // namespace

std::optional<RgbaImage> resize_rgba(const RgbaImage& image, uint32_t width, uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (!bgra::holds(image.pixels.size(), image.width, image.height) || image.width == 0 ||
      image.height == 0)
    return std::nullopt;
  if (width == image.width && height == image.height) return image;
  auto mid = blank(width, image.height);
  auto out = blank(width, height);
  if (!mid || !out) return std::nullopt;
  const Taps hx = triangle_taps(image.width, width);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.data() + size_t{y} * image.width * 4;
    uint8_t* dst = mid->pixels.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const auto& w = hx.weights[x];
      const uint8_t* p = row + size_t{hx.first[x]} * 4;
      for (size_t k = 0; k < w.size(); ++k, p += 4)
        for (int c = 0; c < 4; ++c) acc[c] += w[k] * static_cast<float>(p[c]);
      for (int c = 0; c < 4; ++c)
        dst[size_t{x} * 4 + static_cast<size_t>(c)] = bgra::round_to_byte(acc[c]);
    }
  }
  const Taps vy = triangle_taps(image.height, height);
  const size_t stride = size_t{width} * 4;
  std::vector<float> acc(stride);
  for (uint32_t y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const auto& w = vy.weights[y];
    for (size_t k = 0; k < w.size(); ++k) {
      const uint8_t* src = mid->pixels.data() + (size_t{vy.first[y]} + k) * stride;
      for (size_t i = 0; i < stride; ++i) acc[i] += w[k] * static_cast<float>(src[i]);
    }
    uint8_t* dst = out->pixels.data() + size_t{y} * stride;
    for (size_t i = 0; i < stride; ++i) dst[i] = bgra::round_to_byte(acc[i]);
  }
  return out;
}

RgbaImage blur_rgba(RgbaImage image, float amount) {
  const float r = 48 * (std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f));
  if (r < 0.12f || image.width == 0 || image.height == 0) return image;
  const uint32_t m = std::max(image.width, image.height);
  if (m <= 960) {
    if (auto blurred = gaussian(image, r)) return std::move(*blurred);
    return image;
  }
  const float k = 960.0f / static_cast<float>(m);
  const auto side = [&](uint32_t v) {
    return std::max<uint32_t>(static_cast<uint32_t>(std::round(k * static_cast<float>(v))), 1);
  };
  auto small = resize_rgba(image, side(image.width), side(image.height));
  if (!small) return image;
  auto blurred = gaussian(*small, std::max(r * k, 0.4f));
  if (!blurred) return image;
  auto back = resize_rgba(*blurred, image.width, image.height);
  if (!back) return image;
  return std::move(*back);
}

std::optional<RgbaImage> pack_gradient_rgba(PackGradientKind kind, std::string_view a_text,
                                            std::string_view b_text, uint32_t width,
                                            uint32_t height) {
  const auto a = parse_hex_color(a_text), b = parse_hex_color(b_text);
  auto image = blank(width, height);
  if (!image) return std::nullopt;
  const uint32_t w = image->width, h = image->height;
  const float hw = static_cast<float>(w) / 2, hh = static_cast<float>(h) / 2;
  const float corner = std::sqrt(hw * hw + hh * hh);
  uint8_t* p = image->pixels.data();
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x, p += 4) {
      float t = 0;
      if (kind == Kind::Vertical) {
        t = h == 1 ? 0.0f : static_cast<float>(y) / static_cast<float>(h - 1);
      } else {
        const float dx = static_cast<float>(x) - hw, dy = static_cast<float>(y) - hh;
        t = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / corner);
      }
      for (size_t c = 0; c < 3; ++c) p[c] = mix(a[c], b[c], t);
      p[3] = 255;
    }
  }
  if (kind == Kind::RadialStars) {
    uint64_t s = uint64_t{w} * 40503 + h + 17 * uint64_t{a[0]} + 31 * uint64_t{b[2]};
    const uint32_t area = static_cast<uint32_t>(uint64_t{w} * h);
    const uint32_t n = std::max<uint32_t>(8, area / 40);
    const uint64_t size = image->pixels.size();
    for (uint32_t i = 0; i < n; ++i) {
      s = s * 6364136223846793005ull + 1;
      const uint64_t x = s % w;
      s = s * 6364136223846793005ull + 1;
      const uint64_t y = s % h;
      const uint64_t at = static_cast<uint32_t>((x + uint64_t{w} * y) * 4);
      if (at + 4 > size) continue;
      image->pixels[at] = image->pixels[at + 1] = image->pixels[at + 2] = 255;
    }
  }
  return image;
}

std::optional<RgbaImage> solid_rgba(std::string_view color, uint32_t width, uint32_t height) {
  const auto c = parse_hex_color(color);
  auto image = blank(width, height);
  if (!image) return std::nullopt;
  for (size_t i = 0; i < image->pixels.size(); i += 4) {
    image->pixels[i] = c[0];
    image->pixels[i + 1] = c[1];
    image->pixels[i + 2] = c[2];
    image->pixels[i + 3] = 255;
  }
  return image;
}

std::optional<RgbaImage> load_wallpaper_rgba(const std::filesystem::path& path, uint32_t W,
                                             uint32_t H, shot_package::BackgroundImageFit fit,
                                             std::array<uint8_t, 3> background) {
  W = std::max(W, 1u);
  H = std::max(H, 1u);
  if (path.empty()) return std::nullopt;
  auto decoded = shot_image_overlay::decode_image_bgra_path(path);
  if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
  RgbaImage picture = std::move(*decoded);
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
    std::swap(picture.pixels[i], picture.pixels[i + 2]);
  const uint32_t iw = picture.width, ih = picture.height;
  const auto rounded = [](double v) { return static_cast<uint32_t>(std::max(std::round(v), 1.0)); };
  if (fit == shot_package::BackgroundImageFit::Contain) {
    const double s = std::min(static_cast<double>(W) / iw, static_cast<double>(H) / ih);
    const uint32_t nw = std::min(rounded(s * iw), W), nh = std::min(rounded(s * ih), H);
    auto scaled = resize_rgba(picture, nw, nh);
    auto canvas = blank(W, H);
    if (!scaled || !canvas) return std::nullopt;
    for (size_t i = 0; i < canvas->pixels.size(); i += 4) {
      canvas->pixels[i] = background[0];
      canvas->pixels[i + 1] = background[1];
      canvas->pixels[i + 2] = background[2];
      canvas->pixels[i + 3] = 255;
    }
    const uint32_t ox = (W - nw) / 2, oy = (H - nh) / 2;
    for (uint32_t y = 0; y < nh; ++y) {
      const uint8_t* s_row = scaled->pixels.data() + size_t{y} * nw * 4;
      uint8_t* d_row = canvas->pixels.data() + (size_t{y + oy} * W + ox) * 4;
      for (uint32_t x = 0; x < nw; ++x) {
        const uint8_t* sp = s_row + size_t{x} * 4;
        uint8_t* dp = d_row + size_t{x} * 4;
        const unsigned a = sp[3];
        if (a == 255) {
          std::copy(sp, sp + 4, dp);
        } else if (a != 0) {
          for (int c = 0; c < 4; ++c)
            dp[c] = static_cast<uint8_t>((sp[c] * a + dp[c] * (255 - a)) / 255);
        }
      }
    }
    return canvas;
  }
  // Cover: crop the picture to the canvas's aspect about its centre, then scale.
  const double aspect = static_cast<double>(W) / H;
  uint32_t cw = iw, ch = ih;
  if (static_cast<double>(iw) / ih > aspect)
    cw = std::min(rounded(aspect * ih), iw);
  else
    ch = std::min(rounded(iw / aspect), ih);
  if (cw != iw || ch != ih) {
    auto crop = blank(cw, ch);
    if (!crop) return std::nullopt;
    const uint32_t ox = (iw - cw) / 2, oy = (ih - ch) / 2;
    for (uint32_t y = 0; y < ch; ++y) {
      const uint8_t* src = picture.pixels.data() + (size_t{y + oy} * iw + ox) * 4;
      std::copy(src, src + size_t{cw} * 4, crop->pixels.data() + size_t{y} * cw * 4);
    }
    picture = std::move(*crop);
  }
  return resize_rgba(picture, W, H);
}

namespace {

std::optional<RgbaImage> bake_fill_rgba(const BackgroundStyle& style, uint32_t w, uint32_t h) {
  switch (style.fill) {
    case BackgroundFill::Gradient:
      if (style.gradient_id) return render_mesh_preset(*style.gradient_id, w, h);
      if (style.custom_gradient && style.custom_gradient->stops.size() >= 2)
        return render_custom_gradient(*style.custom_gradient, w, h);
      return render_mesh_pair(style.color, style.color2, w, h);
    case BackgroundFill::Wallpaper: {
      const auto colour = parse_hex_color(style.color);
      const std::string key = style.wallpaper_key.value_or("");
      std::optional<RgbaImage> loaded;
      if (style.wallpaper_pack == Pack::Macos) {
        if (const DesktopPicture* picture = find_desktop_picture(key))
          loaded = load_wallpaper_rgba(picture->image, w, h, style.image_fit, colour);
      } else if (style.wallpaper_pack == Pack::Unsplash) {
        if (style.wallpaper)
          loaded = load_wallpaper_rgba(*style.wallpaper, w, h, style.image_fit, colour);
      } else {
        for (const PackGradient& g : pack_gradients())
          if (g.pack == style.wallpaper_pack && key == g.key)
            return pack_gradient_rgba(g.kind, g.color_a, g.color_b, w, h);
      }
      if (loaded) return loaded;
      return pack_gradient_rgba(Kind::Radial, style.color, style.color2, w, h);
    }
    case BackgroundFill::Image: {
      if (!style.wallpaper) return solid_rgba(style.color, w, h);
      if (auto loaded = load_wallpaper_rgba(*style.wallpaper, w, h, style.image_fit,
                                            parse_hex_color(style.color)))
        return loaded;
      return solid_rgba(style.color, w, h);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<RgbaImage> bake_background_rgba(const BackgroundStyle& style, uint32_t width,
                                              uint32_t height) {
  if (style.fill != BackgroundFill::Gradient && style.fill != BackgroundFill::Wallpaper &&
      style.fill != BackgroundFill::Image)
    return std::nullopt;
  auto image = bake_fill_rgba(style, std::max(width, 1u), std::max(height, 1u));
  if (!image) return std::nullopt;
  return blur_rgba(std::move(*image), style.blur);
}

}  // namespace vexil_app::shot_background
