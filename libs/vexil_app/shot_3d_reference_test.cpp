// The floor reflection and the depth of field skip work (source rows not read, pixels far off the
// card, bands on several threads) and must give the same bytes as the plain per-pixel rule over a
// full copy of the image. The plain rule is kept here as the reference; tolerance 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "vexil_app/shot_3d.h"

namespace vexil_app::shot_3d {
namespace {

uint8_t plain_round(double v) {
  const double r = std::round(v);
  if (!(r > 0)) return 0;
  return r >= 255 ? 255 : static_cast<uint8_t>(r);
}

double plain_clamp01(double v) { return std::fmin(std::fmax(v, 0.0), 1.0); }

bool plain_sample(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, double x, double y,
                  double out[4]) {
  if (!(x >= 0 && y >= 0 && x <= w - 1.0 && y <= h - 1.0)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return false;
  }
  const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
  const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  auto p = [&](uint32_t px_, uint32_t py, int k) { return px[(size_t{py} * w + px_) * 4 + k]; };
  for (int k = 0; k < 4; ++k) {
    const double top = p(x0, y0, k) + (double(p(x1, y0, k)) - p(x0, y0, k)) * fx;
    const double bottom = p(x0, y1, k) + (double(p(x1, y1, k)) - p(x0, y1, k)) * fx;
    out[k] = plain_round(top + (bottom - top) * fy);
  }
  return true;
}

void plain_reflection(std::vector<uint8_t>& px, uint32_t w, uint32_t h, const Quad& quad,
                      float strength) {
  const double s = plain_clamp01(strength);
  if (w <= 3 || h <= 3 || s < 0.02) return;
  const double len = std::hypot(double{quad[2].x} - quad[3].x, double{quad[2].y} - quad[3].y);
  const double baseline = (double{quad[3].y} + quad[2].y) / 2.0;
  if (!std::isfinite(baseline) || !std::isfinite(len)) return;
  const double depth = std::min(std::max((s + 0.45) * std::max(len, 8.0) * 0.55, 12.0), 0.42 * h);
  const std::vector<uint8_t> copy = px;
  const double first = std::max(std::floor(baseline), 0.0);
  const double end = std::min(double(h), std::ceil(baseline + depth));
  for (double row = first; row < end; ++row) {
    const uint32_t i = static_cast<uint32_t>(row);
    const double m = i + 0.5 - baseline;
    if (!(m > 0.5 && baseline - m >= 0)) continue;
    const double fade = 1.0 - std::min(m / depth, 1.0);
    const double a = s * fade * fade * 0.72;
    if (a < 0.01) continue;
    for (uint32_t x = 0; x < w; ++x) {
      double v[4];
      plain_sample(copy, w, h, x + 0.5, baseline - m, v);
      const double t = v[3];
      if (t <= 7) continue;
      const double wt = a * t / 255.0;
      uint8_t* p = &px[(size_t{i} * w + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = plain_round((1 - wt) * p[k] + wt * v[k]);
      p[3] = std::max<uint8_t>(p[3], plain_round(wt * t));
    }
  }
}

// Box blur of radius r along one line, edge repeated, sums divided with truncation.
void plain_box(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint32_t w, uint32_t h,
               int r, bool across) {
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (int k = 0; k < 4; ++k) {
        uint32_t sum = 0;
        for (int j = -r; j <= r; ++j) {
          const int64_t sx = across ? std::clamp<int64_t>(int64_t{x} + j, 0, w - 1) : x;
          const int64_t sy = across ? y : std::clamp<int64_t>(int64_t{y} + j, 0, h - 1);
          sum += in[(size_t(sy) * w + size_t(sx)) * 4 + k];
        }
        out[(size_t{y} * w + x) * 4 + k] = static_cast<uint8_t>(sum / uint32_t(2 * r + 1));
      }
    }
  }
}

void plain_dof(std::vector<uint8_t>& px, uint32_t w, uint32_t h, const Quad& quad, Pose pose,
               const Shot3d& s) {
  if (w < 8 || h < 8 || !(s.aperture < 7.4f)) return;
  const double k = plain_clamp01((16.0 - s.aperture) / 14.8);
  const double q = k * k;
  const auto [rx, ry] = dof_blur_radii(s);
  std::vector<uint8_t> across(px.size()), blurred(px.size());
  plain_box(px, across, w, h, rx, true);
  plain_box(across, blurred, w, h, ry, false);
  const double c = std::cos(double{pose.yaw}) * std::sin(double{pose.pitch});
  const double sa = std::sin(double{pose.yaw});
  const double d0 = sa - c, d1 = -sa - c, d2 = c - sa, d3 = sa + c;
  auto depth_at = [&](double u, double v) {
    const double top = d0 + (d1 - d0) * u, bottom = d3 + (d2 - d3) * u;
    return top + (bottom - top) * v;
  };
  const double focus = depth_at(plain_clamp01(s.focus_x), plain_clamp01(s.focus_y));
  const double hi = std::max({0.0, d0, d1, d2, d3}), lo = std::min({0.0, d0, d1, d2, d3});
  const double range = std::max(std::fabs(hi - lo), 0.08);
  const double background = 0.8 * range + std::max({focus, d0, d1, d2, d3});
  Quad fq;
  for (int i = 0; i < 4; ++i) fq[i] = {quad[i].x / float(w), quad[i].y / float(h)};
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const auto uv = inverse_bilinear({float((x + 0.5) / w), float((y + 0.5) / h)}, fq);
      const double depth = uv ? depth_at(uv->x, uv->y) : background;
      const double b = q * std::min(std::fabs(depth - focus) / range, 1.0);
      if (b < 0.04) continue;
      const double bp = plain_clamp01(std::pow(b, 0.85));
      const size_t at = (size_t{y} * w + x) * 4;
      for (int ch = 0; ch < 4; ++ch)
        px[at + ch] = plain_round(px[at + ch] + bp * (double(blurred[at + ch]) - px[at + ch]));
    }
  }
}

// Noise in colour and alpha (so the reflection's skip of faint samples is met) over a few flat
// blocks (so blurred and original bytes also meet at equal values).
std::vector<uint8_t> test_image(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      if ((x / 16 + y / 16) % 5 == 0) {
        p[0] = 40, p[1] = 90, p[2] = 200, p[3] = 255;
      } else {
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(rng());
      }
    }
  }
  return px;
}

// The card's corners seen through the composer's camera: a card of half the canvas turned by
// yaw and pitch (radians) with perspective, in canvas pixels.
Quad tilted_card(uint32_t w, uint32_t h, float yaw, float pitch, float persp, float shift_x) {
  const float hx = w * 0.25f, hy = h * 0.25f, cx = w * (0.5f + shift_x), cy = h * 0.45f;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  Quad quad;
  for (size_t i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    const float X = x * std::cos(yaw) + y * std::sin(pitch) * std::sin(yaw);
    const float Y = y * std::cos(pitch);
    const float Z = -x * std::sin(yaw) + y * std::sin(pitch) * std::cos(yaw);
    const float d = std::max(1 - Z * persp, 0.18f);
    quad[i] = {cx + hx * X / d, cy + hy * Y / d};
  }
  return quad;
}

struct Case {
  std::string name;
  uint32_t w, h;
  Quad quad;
  Pose pose;
  float aperture;
  Shot3dBokeh bokeh;
  float focus_x, focus_y;
  float reflection;
};

std::vector<Case> cases() {
  using B = Shot3dBokeh;
  const float nan = std::nanf("");
  return {
      {"hero",
       240,
       150,
       tilted_card(240, 150, 0.396f, 0.171f, 0.5f, 0),
       {0.396f, 0.171f},
       2.8f,
       B::circle,
       0.5f,
       0.5f,
       0.4f},
      {"turned left, focus in a corner, anamorphic",
       203,
       131,
       tilted_card(203, 131, -0.9f, 0.3f, 0.7f, 0.1f),
       {-0.9f, 0.3f},
       1.2f,
       B::anamorphic,
       0.05f,
       0.9f,
       1.0f},
      {"steep pitch, hexagon",
       97,
       160,
       tilted_card(97, 160, 0.2f, -0.5f, 0.7f, -0.2f),
       {0.2f, -0.5f},
       4.0f,
       B::hexagon,
       1,
       0,
       0.16f},
      {"long lens, focus off the card's depth",
       180,
       120,
       tilted_card(180, 120, 0.5f, 0.5f, 0.04f, 0),
       {0.5f, 0.5f},
       7.3f,
       B::circle,
       0.3f,
       0.7f,
       0.05f},
      {"card beyond the canvas",
       120,
       90,
       Quad{{{-40, -20}, {150, 5}, {170, 120}, {-30, 100}}},
       {0.3f, 0.1f},
       1.6f,
       B::circle,
       0.5f,
       0.5f,
       0.7f},
      {"crossed corners",
       100,
       100,
       Quad{{{10, 10}, {90, 80}, {90, 20}, {10, 90}}},
       {0.6f, 0.2f},
       2.0f,
       B::circle,
       0.5f,
       0.5f,
       0.5f},
      {"flat card: only the background blurs",
       64,
       48,
       Quad{{{8, 8}, {56, 8}, {56, 40}, {8, 40}}},
       {0, 0},
       1.2f,
       B::circle,
       0.5f,
       0.5f,
       0.3f},
      {"corner not a number",
       64,
       48,
       Quad{{{8, 8}, {nan, 8}, {56, 40}, {8, 40}}},
       {0.4f, 0.2f},
       2.0f,
       B::circle,
       0.5f,
       0.5f,
       0.3f},
      // Large enough to run in bands on several threads.
      {"banded",
       720,
       450,
       tilted_card(720, 450, 0.45f, 0.2f, 0.45f, 0.05f),
       {0.45f, 0.2f},
       1.8f,
       B::circle,
       0.6f,
       0.4f,
       0.6f},
      // A reflection of some 210 rows across 1400 px: written in bands.
      {"reflection in bands",
       1400,
       700,
       tilted_card(1400, 700, 0.2f, 0.1f, 0.3f, 0),
       {0.2f, 0.1f},
       7.3f,
       B::circle,
       0.5f,
       0.5f,
       1.0f},
      // Bands of 10 rows, shorter than the vertical radius 14: each reads rows of several others.
      {"bands shorter than the blur",
       7000,
       40,
       tilted_card(7000, 40, -0.3f, 0.4f, 0.6f, 0),
       {-0.3f, 0.4f},
       1.2f,
       B::circle,
       0.5f,
       0.5f,
       0.5f},
  };
}

TEST(Shot3dExact, ReflectionAndDepthOfFieldMatchThePlainRuleToTheByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Shot3d s;
    s.aperture = c.aperture;
    s.bokeh = c.bokeh;
    s.focus_x = c.focus_x;
    s.focus_y = c.focus_y;
    const auto image = test_image(c.w, c.h, c.w * 31 + c.h);

    auto fast = image, plain = image;
    ASSERT_TRUE(apply_reflection(fast, c.w, c.h, c.quad, c.reflection).ok());
    plain_reflection(plain, c.w, c.h, c.quad, c.reflection);
    EXPECT_EQ(fast, plain) << "reflection";

    ASSERT_TRUE(apply_dof(fast, c.w, c.h, c.quad, c.pose, s).ok());
    plain_dof(plain, c.w, c.h, c.quad, c.pose, s);
    ASSERT_EQ(fast.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < fast.size(); ++i) differing += fast[i] != plain[i];
    EXPECT_EQ(differing, 0u) << "depth of field";
    // The case changed something, so the comparison is not of two untouched copies.
    EXPECT_NE(fast, image);
  }
}

}  // namespace
}  // namespace vexil_app::shot_3d
