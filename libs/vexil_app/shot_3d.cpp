#include "vexil_app/shot_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vexil_app/row_bands.h"
#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_core/json/enum_table.h"

namespace vexil_app::shot_3d {

namespace pixel_ops = shot_annotate::pixel_ops;

VEXIL_JSON_ENUM_TABLE(Shot3dBokeh, "circle", "hexagon", "anamorphic")

const std::array<Shot3dPreset, 5> PRESETS = {{
    {"shot-3d-preset-flat", 0, 0, 50, 0},
    {"shot-3d-preset-hero", 22, 12, 50, 0.42f},
    {"shot-3d-preset-overhead", 8, 28, 35, 0.28f},
    {"shot-3d-preset-side", 34, 6, 85, 0.36f},
    {"shot-3d-preset-corridor", 4, 18, 18, 0.22f},
}};

namespace {

double clamp01(double v) { return std::fmin(std::fmax(v, 0.0), 1.0); }

// Reflection and depth of field over fewer pixels than this run on the calling thread alone;
// above it, in bands on up to kMaxBands threads.
constexpr size_t kBandedPixels = 250'000;
constexpr uint32_t kMaxBands = 8;

// v rounded half away from zero into 0..255, as std::round would, without its library call: for
// v in (0, 255) the fraction v - trunc(v) is exact.
inline uint8_t round_byte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int whole = static_cast<int>(v);
  return static_cast<uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// Sine and cosine of an angle in degrees, exact at multiples of 90 so that quarter turns map
// pixel centres onto pixel centres.
void sincos_deg(double deg, double& s, double& c) {
  double q = deg / 90.0;
  if (q == std::floor(q) && std::fabs(q) < 1e9) {
    static const double kS[4] = {0, 1, 0, -1}, kC[4] = {1, 0, -1, 0};
    int k = static_cast<int>(std::fmod(q, 4.0));
    if (k < 0) k += 4;
    s = kS[k];
    c = kC[k];
    return;
  }
  double rad = deg * M_PI / 180.0;
  s = std::sin(rad);
  c = std::cos(rad);
}

// Bilinear sample with pixel centres at integer coordinates, each channel rounded to a byte;
// transparent outside the image.
struct Sampler {
  const uint8_t* px;
  uint32_t w, h;
  bool sample(double x, double y, double out[4]) const {
    if (!(x >= 0 && y >= 0 && x <= w - 1.0 && y <= h - 1.0)) {
      out[0] = out[1] = out[2] = out[3] = 0;
      return false;
    }
    uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
    uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    double fx = x - x0, fy = y - y0;
    const uint8_t* a = px + (size_t{y0} * w + x0) * 4;
    const uint8_t* b = px + (size_t{y0} * w + x1) * 4;
    const uint8_t* c = px + (size_t{y1} * w + x0) * 4;
    const uint8_t* d = px + (size_t{y1} * w + x1) * 4;
    for (int k = 0; k < 4; ++k) {
      double top = a[k] + (double(b[k]) - a[k]) * fx;
      double bottom = c[k] + (double(d[k]) - c[k]) * fx;
      out[k] = round_byte(top + (bottom - top) * fy);
    }
    return true;
  }
};

struct D2 {
  double x, y;
};

// The inverse bilinear mapping of one quad: what depends on the quad alone is worked out once,
// the rest per point in the same operations and order as the mapping's rule.
class BilinearInverse {
 public:
  explicit BilinearInverse(const Quad& quad)
      : q0_{quad[0].x, quad[0].y},
        e_{double{quad[1].x} - q0_.x, double{quad[1].y} - q0_.y},
        f_{double{quad[3].x} - q0_.x, double{quad[3].y} - q0_.y},
        g_{q0_.x - quad[1].x + quad[2].x - quad[3].x, q0_.y - quad[1].y + quad[2].y - quad[3].y},
        a_(g_.x * f_.y - f_.x * g_.y),
        ef_(e_.x * f_.y - e_.y * f_.x) {}

  std::optional<Vec2> operator()(Vec2 point) const {
    const D2 h{point.x - q0_.x, point.y - q0_.y};
    const double B = h.x * g_.y + ef_ - h.y * g_.x;
    const double C = h.x * e_.y - h.y * e_.x;
    if (std::fabs(a_) < 1e-8) {
      if (std::fabs(B) < 1e-8) return std::nullopt;
      return answer(h, -C / B);
    }
    const double D = B * B - 4 * a_ * C;
    if (!(D >= 0)) return std::nullopt;
    const double root = std::sqrt(D);
    if (auto first = answer(h, (-B - root) / (2 * a_))) return first;
    return answer(h, (-B + root) / (2 * a_));
  }

 private:
  static bool inside(double t) { return t >= 0.0 && t <= 1.0; }

  std::optional<Vec2> answer(const D2& h, double v) const {
    double u;
    if (double den = e_.x + g_.x * v; std::fabs(den) >= 1e-8) {
      u = (h.x - f_.x * v) / den;
    } else if (den = e_.y + g_.y * v; std::fabs(den) >= 1e-8) {
      u = (h.y - f_.y * v) / den;
    } else {
      return std::nullopt;
    }
    if (!inside(u) || !inside(v)) return std::nullopt;
    return Vec2{static_cast<float>(u), static_cast<float>(v)};
  }

  D2 q0_, e_, f_, g_;
  double a_, ef_;  // the quadratic's leading coefficient; e x f
};

}  // namespace

Shot3d Shot3d::clamped() const {
  Shot3d c = *this;
  c.yaw_deg = pixel_ops::clamp_low(yaw_deg, -50, 50);
  c.pitch_deg = pixel_ops::clamp_low(pitch_deg, -35, 35);
  c.roll_deg = pixel_ops::clamp_low(roll_deg, -20, 20);
  c.height = pixel_ops::clamp_low(height, 0, 1);
  c.focal_mm = pixel_ops::clamp_low(focal_mm, 16, 200);
  c.aperture = pixel_ops::clamp_low(aperture, 1.2f, 16);
  c.focus_x = pixel_ops::clamp_low(focus_x, 0, 1);
  c.focus_y = pixel_ops::clamp_low(focus_y, 0, 1);
  c.shadow = pixel_ops::clamp_low(shadow, 0, 1);
  c.reflection = pixel_ops::clamp_low(reflection, 0, 1);
  c.offset_x = pixel_ops::clamp_low(offset_x, -0.35f, 0.35f);
  c.offset_y = pixel_ops::clamp_low(offset_y, -0.35f, 0.35f);
  return c;
}

uint32_t Shot3d::matching_preset() const {
  for (uint32_t k = 1; k < PRESETS.size(); ++k) {
    const auto& p = PRESETS[k];
    if (std::fabs(yaw_deg - p.yaw_deg) < 1.5f && std::fabs(pitch_deg - p.pitch_deg) < 1.5f &&
        std::fabs(focal_mm - p.focal_mm) < 2.0f && std::fabs(height - p.height) < 0.08f) {
      return k;
    }
  }
  return NO_PRESET;
}

Shot3d starting_look() {
  Shot3d s;
  s.yaw_deg = 22;
  s.pitch_deg = 12;
  s.height = 0.42f;
  s.aperture = 5.6f;
  s.shadow = 0.48f;
  s.reflection = 0.16f;
  return s;
}

std::optional<Vec2> inverse_bilinear(Vec2 point, const Quad& quad) {
  return BilinearInverse(quad)(point);
}

vexil_core::Result<std::vector<uint8_t>, bgra::AllocError> roll_bgra(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height, float roll_deg) {
  if (width == 0 || height == 0 || !bgra::holds(pixels.size(), width, height) ||
      !(std::fabs(roll_deg) >= 0.15f)) {
    return bgra::copy(pixels, width, height);
  }
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> out, bgra::allocate(width, height));
  double s, c;
  sincos_deg(roll_deg, s, c);
  const double cx = (width - 1.0) / 2.0, cy = (height - 1.0) / 2.0;
  Sampler src{pixels.data(), width, height};
  double v[4];
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out.data() + size_t{y} * width * 4;
    const double dy = y - cy;
    for (uint32_t x = 0; x < width; ++x) {
      const double dx = x - cx;
      if (!src.sample(cx + c * dx + s * dy, cy + c * dy - s * dx, v)) continue;
      for (int k = 0; k < 4; ++k) row[size_t{x} * 4 + k] = round_byte(v[k]);
    }
  }
  return out;
}

vexil_core::Result<void, bgra::AllocError> apply_reflection(std::span<uint8_t> pixels,
                                                            uint32_t width, uint32_t height,
                                                            const Quad& quad, float strength) {
  const double s = clamp01(strength);
  if (width <= 3 || height <= 3 || s < 0.02 || !bgra::holds(pixels.size(), width, height)) {
    return {};
  }
  const double len = std::hypot(double{quad[2].x} - quad[3].x, double{quad[2].y} - quad[3].y);
  const double baseline = (double{quad[3].y} + quad[2].y) / 2.0;
  if (!std::isfinite(baseline) || !std::isfinite(len)) return {};
  // The depth is kept within 0.42 of the height even where that is below 12 pixels.
  const double depth =
      std::min(std::max((s + 0.45) * std::max(len, 8.0) * 0.55, 12.0), 0.42 * height);

  // Each row written mirrors one source row above the baseline: the rows kept with their source
  // row, and the band of source rows they read (copied, so the writes never feed later reads).
  struct Mirror {
    uint32_t row, above;
    double fy, opacity;
  };
  std::vector<Mirror> mirrors;
  uint32_t band_first = height, band_end = 0;
  const auto rows = pixel_ops::clip_range(baseline, baseline + depth, height);
  for (uint32_t i = rows.begin; i < rows.end; ++i) {
    const double m = i + 0.5 - baseline;
    if (!(m > 0.5 && baseline - m >= 0)) continue;
    const double fade = 1.0 - std::min(m / depth, 1.0);
    const double a = s * fade * fade * 0.72;
    if (a < 0.01) continue;
    const double y = baseline - m;
    if (!(y <= height - 1.0)) continue;  // every sample outside: transparent, nothing blends
    const uint32_t y0 = static_cast<uint32_t>(y);
    mirrors.push_back({i, y0, y - y0, a});
    band_first = std::min(band_first, y0);
    band_end = std::max(band_end, std::min(y0 + 1, height - 1) + 1);
  }
  if (mirrors.empty()) return {};
  const size_t stride = size_t{width} * 4;
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> band,
                   bgra::copy(pixels.subspan(band_first * stride, (band_end - band_first) * stride),
                              width, band_end - band_first));

  // The sample at (x + 0.5, y) of the bilinear rule: columns x and x + 1 half and half; the
  // last column's sample falls outside the image and is transparent. Rows are written apart
  // from each other and read only the copied band, so they can go in bands on a few threads.
  auto mirror_rows = [&](uint32_t, uint32_t first, uint32_t end) {
    for (uint32_t n = first; n < end; ++n) {
      const Mirror& mirror = mirrors[n];
      const uint8_t* top_row = band.data() + (mirror.above - band_first) * stride;
      const uint8_t* bottom_row =
          band.data() + (std::min(mirror.above + 1, height - 1) - band_first) * stride;
      const double fy = mirror.fy, a = mirror.opacity;
      uint8_t* row = pixels.data() + size_t{mirror.row} * stride;
      for (uint32_t x = 0; x + 1 < width; ++x) {
        const double fx = (x + 0.5) - x;
        const uint8_t* pa = top_row + size_t{x} * 4;
        const uint8_t* pc = bottom_row + size_t{x} * 4;
        auto sample = [&](int k) {
          const double top = pa[k] + (double(pa[4 + k]) - pa[k]) * fx;
          const double bottom = pc[k] + (double(pc[4 + k]) - pc[k]) * fx;
          return static_cast<double>(round_byte(top + (bottom - top) * fy));
        };
        const double t = sample(3);
        if (t <= 7) continue;
        const double w = a * t / 255.0;
        uint8_t* p = row + size_t{x} * 4;
        for (int k = 0; k < 3; ++k) p[k] = round_byte((1 - w) * p[k] + w * sample(k));
        p[3] = std::max<uint8_t>(p[3], round_byte(w * t));
      }
    }
  };
  const uint32_t count = uint32_t(mirrors.size());
  row_bands::run(count, row_bands::bands_for(size_t{count} * width, kBandedPixels, kMaxBands),
                 mirror_rows);
  return {};
}

std::array<int, 2> dof_blur_radii(const Shot3d& settings) {
  const double k = clamp01((16.0 - settings.aperture) / 14.8);
  const double q = k * k;
  double scale = 1, hf = 1, vf = 1;
  switch (settings.bokeh) {
    case Shot3dBokeh::hexagon:
      scale = 0.82;
      break;
    case Shot3dBokeh::anamorphic:
      hf = 1.85;
      vf = 0.72;
      break;
    case Shot3dBokeh::circle:
      break;
  }
  const double r = std::max(std::clamp(q * 22 + 4, 4.0, 28.0) * 0.55 * scale, 2.0);
  auto radius = [](double v) { return static_cast<int>(std::clamp(std::round(v), 1.0, 24.0)); };
  return {radius(hf * r), radius(vf * r)};
}

namespace {

// Box blur of radius r along one row of `n` pixels (4 channels each) with the edge pixel
// repeated, into `out`. Only the first and last r + 1 positions need the edge rule.
void box_row(const uint8_t* in, uint32_t n, int r, uint8_t* out) {
  const pixel_ops::TruncDiv div(2 * r + 1);
  const int64_t last = int64_t{n} - 1;
  auto at = [&](int64_t j) { return in + size_t(std::clamp<int64_t>(j, 0, last)) * 4; };
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int64_t j = -r; j <= r; ++j)
    for (int k = 0; k < 4; ++k) sum[k] += at(j)[k];
  auto step = [&](uint32_t i, const uint8_t* add, const uint8_t* sub) {
    uint8_t* o = out + size_t{i} * 4;
    for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(div(sum[k]));
    for (int k = 0; k < 4; ++k) sum[k] = sum[k] + add[k] - sub[k];
  };
  // Positions whose window lies inside the row on both sides.
  const uint32_t mid_begin = std::min<uint32_t>(uint32_t(r), n);
  const uint32_t mid_end = std::max<uint32_t>(mid_begin, uint32_t(std::max<int64_t>(last - r, 0)));
  uint32_t i = 0;
  for (; i < mid_begin; ++i) step(i, at(int64_t{i} + r + 1), at(int64_t{i} - r));
  for (; i < mid_end; ++i) step(i, in + (size_t{i} + r + 1) * 4, in + (size_t{i} - r) * 4);
  for (; i < n; ++i) step(i, at(int64_t{i} + r + 1), at(int64_t{i} - r));
}

// Columns of a row whose pixel centres, at height y_centre, lie within `margin` px of the convex
// hull of the quad's corners (which holds every point of the card); the whole row when a corner
// is not finite.
pixel_ops::Range hull_columns(const Quad& quad, double y_centre, double margin, uint32_t width) {
  for (const Vec2& c : quad)
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return {0, width};
  double lo = INFINITY, hi = -INFINITY;
  auto take = [&](double x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  };
  // The hull within the band of rows y_centre ± margin reaches no further sideways than its
  // corners inside the band and the crossings of the band's edges with the lines between corners.
  for (const Vec2& c : quad)
    if (std::fabs(c.y - y_centre) <= margin) take(c.x);
  for (const double y : {y_centre - margin, y_centre + margin}) {
    for (size_t i = 0; i < 4; ++i) {
      for (size_t j = i + 1; j < 4; ++j) {
        const double xi = quad[i].x, yi = quad[i].y, xj = quad[j].x, yj = quad[j].y;
        if (std::min(yi, yj) > y || std::max(yi, yj) < y) continue;
        if (yi == yj) {
          take(xi);
          take(xj);
        } else {
          take(xi + (y - yi) * (xj - xi) / (yj - yi));
        }
      }
    }
  }
  if (!(lo <= hi)) return {};
  return pixel_ops::clip_range(lo - margin - 0.5, hi + margin + 0.5, width);
}

// The depth of a point of the tilted card, bilinear between its corners' depths (the corners in
// the order top-left, top-right, bottom-right, bottom-left).
struct CardDepth {
  double d0, d1, d2, d3;

  double at(double u, double v) const {
    const double top = d0 + (d1 - d0) * u, bottom = d3 + (d2 - d3) * u;
    return top + (bottom - top) * v;
  }
};

CardDepth card_depth(Pose pose) {
  const double ca = std::cos(double{pose.yaw}) * std::sin(double{pose.pitch});
  const double sa = std::sin(double{pose.yaw});
  return {sa - ca, -sa - ca, ca - sa, sa + ca};
}

// The blend of each (original, blurred) pair of bytes by the amount `blur`.
vexil_core::Result<std::vector<uint8_t>, bgra::AllocError> blend_table(double blur) {
  const double bp = clamp01(std::pow(blur, 0.85));
  std::vector<uint8_t> table;
  try {
    table.resize(256 * 256);
  } catch (const std::bad_alloc&) {
    return vexil_core::Err{bgra::AllocError{256, 256}};
  }
  for (int p = 0; p < 256; ++p)
    for (int blurred = 0; blurred < 256; ++blurred)
      table[size_t(p) * 256 + size_t(blurred)] = round_byte(p + bp * (double(blurred) - p));
  return table;
}

// The box blur of the picture in bands of rows. The blur is horizontal first, then vertical,
// always from the original pixels. Each band keeps the horizontally blurred rows its vertical
// window spans (2 ry + 1, edge rows repeated) in a ring, with running column sums over them, and
// blurs each row as the window reaches it. The rows of the neighbouring bands it reads (ry above
// its first row, ry below its last) are blurred before any band writes.
class BandedBlur {
 public:
  BandedBlur(std::span<uint8_t> pixels, uint32_t width, uint32_t height, int rx, int ry)
      : pixels_(pixels),
        width_(width),
        height_(height),
        rx_(rx),
        ry_(ry),
        stride_(size_t{width} * 4),
        window_(uint32_t(2 * ry + 1)),
        ring_bytes_(stride_ * window_),
        below_bytes_(stride_ * uint32_t(ry)) {}

  vexil_core::Result<void, bgra::AllocError> allocate(uint32_t bands) {
    try {
      rings_.resize(ring_bytes_ * bands);
      belows_.resize(below_bytes_ * bands);
      sums_.resize(stride_ * bands);
    } catch (const std::bad_alloc&) {
      return vexil_core::Err{
          bgra::AllocError{width_, uint64_t{window_ + uint32_t(ry_) + 1} * bands}};
    }
    return {};
  }

  uint32_t window() const { return window_; }

  // The first pass, before any band writes: the band's first window and the rows below it.
  void prime(uint32_t band, uint32_t first, uint32_t end) {
    uint8_t* ring = ring_of(band);
    for (int64_t j = int64_t{first} - ry_; j <= int64_t{first} + ry_; ++j)
      blur_row(j, slot(ring, first, j));
    for (int64_t j = end; j < int64_t{end} + ry_; ++j)
      blur_row(j, belows_.data() + below_bytes_ * band + size_t(j - end) * stride_);
  }

  // The column sums of the band's first window; divided by the window they are the blur.
  const uint32_t* start_sums(uint32_t band, uint32_t first) {
    uint8_t* ring = ring_of(band);
    uint32_t* sums = sums_.data() + stride_ * band;
    std::fill(sums, sums + stride_, 0u);
    for (int64_t j = int64_t{first} - ry_; j <= int64_t{first} + ry_; ++j) {
      const uint8_t* r = slot(ring, first, j);
      for (size_t i = 0; i < stride_; ++i) sums[i] += r[i];
    }
    return sums;
  }

  // Moves the band's window down from row y: row y - ry leaves and row y + ry + 1 takes its
  // slot: a row of this band not written yet (it lies below y), or one of the rows below the
  // band blurred beforehand.
  void advance(uint32_t band, uint32_t first, uint32_t end, uint32_t y) {
    uint8_t* ring = ring_of(band);
    uint32_t* sums = sums_.data() + stride_ * band;
    const int64_t next = int64_t{y} + ry_ + 1;
    uint8_t* to = slot(ring, first, next);  // the slot of row y - ry
    for (size_t i = 0; i < stride_; ++i) sums[i] -= to[i];
    if (next < int64_t{end}) {
      blur_row(next, to);
    } else {
      const uint8_t* from = belows_.data() + below_bytes_ * band + size_t(next - end) * stride_;
      std::copy(from, from + stride_, to);
    }
    for (size_t i = 0; i < stride_; ++i) sums[i] += to[i];
  }

 private:
  uint8_t* ring_of(uint32_t band) { return rings_.data() + ring_bytes_ * band; }

  void blur_row(int64_t j, uint8_t* out) const {
    const uint32_t source = uint32_t(std::clamp<int64_t>(j, 0, height_ - 1));
    box_row(pixels_.data() + size_t{source} * stride_, width_, rx_, out);
  }

  // Ring slot of row j of a band starting at `first`.
  uint8_t* slot(uint8_t* ring, uint32_t first, int64_t j) const {
    return ring + size_t((j - (int64_t{first} - ry_)) % int64_t{window_}) * stride_;
  }

  std::span<uint8_t> pixels_;
  uint32_t width_, height_;
  int rx_, ry_;
  size_t stride_;
  uint32_t window_;
  size_t ring_bytes_, below_bytes_;
  std::vector<uint8_t> rings_, belows_;
  std::vector<uint32_t> sums_;
};

}  // namespace

vexil_core::Result<void, bgra::AllocError> apply_dof(std::span<uint8_t> pixels, uint32_t width,
                                                     uint32_t height, const Quad& quad, Pose pose,
                                                     const Shot3d& settings) {
  if (width < 8 || height < 8 || !(settings.aperture < 7.4f) ||
      !bgra::holds(pixels.size(), width, height)) {
    return {};
  }
  const double k = clamp01((16.0 - settings.aperture) / 14.8);
  const double q = k * k;
  const std::array<int, 2> radii = dof_blur_radii(settings);

  // Depths of the card's corners and of the focus point.
  const CardDepth depth = card_depth(pose);
  const double d0 = depth.d0, d1 = depth.d1, d2 = depth.d2, d3 = depth.d3;
  const double focus = depth.at(clamp01(settings.focus_x), clamp01(settings.focus_y));
  const double hi = std::max({0.0, d0, d1, d2, d3}), lo = std::min({0.0, d0, d1, d2, d3});
  const double range = std::max(std::fabs(hi - lo), 0.08);
  const double background = 0.8 * range + std::max({focus, d0, d1, d2, d3});

  Quad fq;
  for (int i = 0; i < 4; ++i) fq[i] = {quad[i].x / float(width), quad[i].y / float(height)};

  // Every pixel off the card lies at the background's depth and blends by one amount; its blend
  // of each (original, blurred) pair of bytes is looked up.
  const double b_off = q * std::min(std::fabs(background - focus) / range, 1.0);
  const bool blur_off = !(b_off < 0.04);
  std::vector<uint8_t> off_blend;
  if (blur_off) {
    auto table = blend_table(b_off);
    if (!table) return vexil_core::Err{table.error()};
    off_blend = std::move(*table);
  }

  const size_t stride = size_t{width} * 4;
  const uint32_t bands = row_bands::bands_for(size_t{width} * height, kBandedPixels, kMaxBands);
  BandedBlur blur(pixels, width, height, radii[0], radii[1]);
  if (auto allocated = blur.allocate(bands); !allocated) return allocated;
  row_bands::run(height, bands, [&](uint32_t band, uint32_t first, uint32_t end) {
    blur.prime(band, first, end);
  });

  const BilinearInverse to_card(fq);
  // Pixel centres across the image as fractions of its width, as the card mapping takes them.
  std::vector<float> column_centres;
  try {
    column_centres.resize(width);
  } catch (const std::bad_alloc&) {
    return vexil_core::Err{bgra::AllocError{width, 1}};
  }
  for (uint32_t x = 0; x < width; ++x) column_centres[x] = float((x + 0.5) / width);
  const pixel_ops::TruncDiv div(blur.window());
  // Only the pixels near the card need its mapping; the rest are off the card.
  constexpr double kCardMargin = 2;
  row_bands::run(height, bands, [&](uint32_t band, uint32_t first, uint32_t end) {
    const uint32_t* sums = blur.start_sums(band, first);
    auto blend_off = [&](uint8_t* row, uint32_t x0, uint32_t x1) {
      for (size_t i = size_t{x0} * 4; i < size_t{x1} * 4; ++i)
        row[i] = off_blend[size_t{row[i]} * 256 + div(sums[i])];
    };
    for (uint32_t y = first; y < end; ++y) {
      uint8_t* row = pixels.data() + y * stride;
      const auto card = hull_columns(quad, y + 0.5, kCardMargin, width);
      if (blur_off) {
        blend_off(row, 0, card.begin);
        blend_off(row, card.end, width);
      }
      const float fy = float((y + 0.5) / height);
      for (uint32_t x = card.begin; x < card.end; ++x) {
        uint8_t* p = row + size_t{x} * 4;
        uint32_t blurred[4];
        for (int c = 0; c < 4; ++c) blurred[c] = div(sums[size_t{x} * 4 + c]);
        // Where the blur equals the pixel (flat areas), any amount leaves it as it is.
        if (blurred[0] == p[0] && blurred[1] == p[1] && blurred[2] == p[2] && blurred[3] == p[3])
          continue;
        const auto uv = to_card({column_centres[x], fy});
        if (!uv) {
          if (blur_off) blend_off(row, x, x + 1);
          continue;
        }
        const double b = q * std::min(std::fabs(depth.at(uv->x, uv->y) - focus) / range, 1.0);
        if (b < 0.04) continue;
        const double bp = clamp01(std::pow(b, 0.85));
        for (int c = 0; c < 4; ++c) p[c] = round_byte(p[c] + bp * (double(blurred[c]) - p[c]));
      }
      if (y + 1 == end) break;
      blur.advance(band, first, end, y);
    }
  });
  return {};
}

}  // namespace vexil_app::shot_3d
