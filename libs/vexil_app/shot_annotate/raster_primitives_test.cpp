#include "vexil_app/shot_annotate/raster_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/testing/test_canvas.h"

namespace vexil_app::shot_annotate {
namespace {

using Img = testing::TestCanvas;

const Rgb kWhite{255, 255, 255};

TEST(RotatedPixelBounds, BoxOrTurnedBoxGrownAndClipped) {
  EXPECT_EQ(rotated_pixel_bounds(10, 10, {2, 2, 4, 2}, 1, 0), (PixelBounds{1, 1, 7, 5}));
  EXPECT_EQ(rotated_pixel_bounds(10, 10, {2, 2, 4, 2}, 1, 0.005f), (PixelBounds{1, 1, 7, 5}));
  // Turned 45 degrees about (4, 3): corners span x 1.88..6.12 and y 0.88..5.12.
  EXPECT_EQ(rotated_pixel_bounds(10, 10, {2, 2, 4, 2}, 1, 45), (PixelBounds{0, 0, 8, 7}));
  EXPECT_EQ(rotated_pixel_bounds(6, 4, {2, 2, 40, 20}, 1, 0), (PixelBounds{1, 1, 6, 4}));
  EXPECT_EQ(rotated_pixel_bounds(6, 4, {2, 2, 4, 2}, 1, NAN), (PixelBounds{1, 1, 6, 4}));
}

TEST(FillDisc, TinyRadiusCoversTheCentrePixelFully) {
  Img img(5, 5);
  fill_disc(img.px, 5, 5, {200, 100, 50}, {2.5f, 2.5f}, 0.2f, 1.0f);
  EXPECT_EQ(img.at(2, 2)[0], 50);
  EXPECT_EQ(img.at(2, 2)[1], 100);
  EXPECT_EQ(img.at(2, 2)[2], 200);
  EXPECT_EQ(img.a(2, 2), 255);
  int touched = 0;
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 5; ++x) touched += img.touched(x, y);
  EXPECT_EQ(touched, 1);  // the neighbours lie 1 px away: coverage 0.5 - 1 + 0.5 = 0
}

TEST(FillDisc, PartialCoverageTruncates) {
  // Radius 1 at (2, 2): pixel (1, 1) has its centre 0.707 away, coverage 0.793; at opacity 0.5
  // on blue 100 with white: 0.396 x 255 + 0.604 x 100 = 161.5 -> 161.
  Img img(4, 4, 100);
  fill_disc(img.px, 4, 4, kWhite, {2, 2}, 1, 0.5f);
  EXPECT_EQ(img.b(1, 1), 161);
  EXPECT_FALSE(img.touched(0, 0));
}

TEST(StrokeCapsule, ZeroLengthIsADiscAndMultiplyDarkens) {
  std::mt19937 rng(4);
  Img a(12, 12), b(12, 12);
  for (size_t i = 0; i < a.px.size(); ++i) a.px[i] = b.px[i] = static_cast<uint8_t>(rng());
  stroke_capsule(a.px, 12, 12, {10, 200, 90}, false, {5.3f, 6.1f}, {5.3f, 6.1f}, 2.5f, 0.8f);
  fill_disc(b.px, 12, 12, {10, 200, 90}, {5.3f, 6.1f}, 2.5f, 0.8f);
  EXPECT_EQ(a.px, b.px);

  // Multiply with blue 128 at full strength on 200: 200 x 128 / 255 = 100.39 -> 100.
  Img m(8, 8, 200);
  stroke_capsule(m.px, 8, 8, {255, 255, 128}, true, {1, 4}, {7, 4}, 1.5f, 1.0f);
  EXPECT_EQ(m.b(4, 4), 100);
  EXPECT_EQ(m.at(4, 4)[1], 200);
}

TEST(FillEllipse, InsideFullOutsideUntouched) {
  Img img(10, 10);
  fill_ellipse(img.px, 10, 10, kWhite, {1, 3, 8, 4}, 1.0f, 0);
  EXPECT_EQ(img.b(5, 5), 255);
  EXPECT_FALSE(img.touched(0, 3));  // beyond the ellipse's left end
  EXPECT_FALSE(img.touched(5, 1));
  // Turned a quarter, the ellipse stands upright.
  Img turned(10, 10);
  fill_ellipse(turned.px, 10, 10, kWhite, {1, 3, 8, 4}, 1.0f, 90);
  EXPECT_EQ(turned.b(4, 2), 255);
  EXPECT_EQ(turned.b(4, 1), 173);  // turned back to (1.5, 5.5): coverage 0.68
  EXPECT_FALSE(turned.touched(1, 4));
}

TEST(StrokeEllipse, RingHalfInsideHalfOutside) {
  // Circle of radius 4 around (5, 5), stroke 2: pixel (5, 1) (centre 3.5 from the middle, 0.5
  // inside the circle) is fully covered; the middle pixel is not touched.
  Img img(10, 10);
  stroke_ellipse(img.px, 10, 10, kWhite, {1, 1, 8, 8}, 2, 1.0f, 0);
  EXPECT_EQ(img.b(5, 1), 255);
  EXPECT_EQ(img.b(5, 0), 247);  // centre 4.53 from the middle: coverage 0.97
  EXPECT_FALSE(img.touched(5, 5));
}

TEST(FillRoundRect, HalfRoundingMakesACircleAndTinyRadiusIsSharp) {
  Img round(8, 8), sharp(8, 8), almost(8, 8);
  fill_round_rect(round.px, 8, 8, kWhite, false, {0, 0, 8, 8}, 0.5f, 1.0f, 0);
  fill_round_rect(sharp.px, 8, 8, kWhite, false, {0, 0, 8, 8}, 0.03f, 1.0f, 0);  // radius 0.24
  fill_round_rect(almost.px, 8, 8, kWhite, false, {0, 0, 8, 8}, 0.04f, 1.0f, 0);
  EXPECT_FALSE(round.touched(0, 0));
  EXPECT_EQ(round.b(4, 1), 255);
  EXPECT_EQ(round.b(4, 0), 245);  // centre 3.54 from the middle: coverage 0.96
  EXPECT_EQ(sharp.b(0, 0), 255);
  EXPECT_EQ(almost.b(0, 0), 255);  // radius 0.32 is too small to cut the corner pixel's centre
}

TEST(StrokeRoundRect, UnroundedBandsDoubleTheCornersRoundedRingDoesNot) {
  Img bands(8, 8, 0), ring(8, 8, 0);
  stroke_round_rect_solid(bands.px, 8, 8, kWhite, {1, 1, 6, 6}, 1, 0.5f, 0, 0);
  EXPECT_EQ(bands.b(3, 1), 127);  // one band: 127.5 -> 127
  EXPECT_EQ(bands.b(1, 1), 191);  // two bands: 127.5 + 63.5
  EXPECT_FALSE(bands.touched(0, 1));
  EXPECT_FALSE(bands.touched(3, 3));

  stroke_round_rect_solid(ring.px, 8, 8, kWhite, {1, 1, 6, 6}, 1, 0.5f, 0.01f, 0);
  EXPECT_EQ(ring.b(3, 1), 127);
  EXPECT_EQ(ring.b(1, 1), 101);  // outer radius 1: coverage 0.79 at the corner, blended once
  EXPECT_FALSE(ring.touched(3, 3));
}

TEST(StrokeRoundRect, NarrowBoxIsFilled) {
  Img img(6, 6);
  stroke_round_rect_solid(img.px, 6, 6, kWhite, {1, 1, 3, 3}, 2, 1.0f, 0.1f, 0);
  EXPECT_EQ(img.b(2, 2), 255);
}

TEST(RoundRectOutline, CornersOrArcs) {
  auto sharp = round_rect_outline({0, 0, 10, 4}, 0.1f, 0);  // radius 0.4
  EXPECT_EQ(sharp, (std::vector<PixelPoint>{{0, 0}, {10, 0}, {10, 4}, {0, 4}}));
  auto rounded = round_rect_outline({0, 0, 10, 4}, 0.5f, 0);  // radius 2: 4 steps an arc
  ASSERT_EQ(rounded.size(), 5u + 4u * 4);
  EXPECT_EQ(rounded[0], (PixelPoint{2, 0}));
  EXPECT_EQ(rounded[1], (PixelPoint{8, 0}));
  EXPECT_NEAR(rounded[5].x, 10, 1e-5);  // end of the first arc
  EXPECT_NEAR(rounded[5].y, 2, 1e-5);
}

TEST(FillPolygon, TwoPointsNothingAndEvenOddLeavesOverlapsEmpty) {
  Img img(32, 32);
  const std::vector<PixelPoint> line{{1, 1}, {30, 30}};
  fill_polygon(img.px, 32, 32, line, kWhite, 1.0f);
  EXPECT_EQ(img.px, Img(32, 32).px);

  // A pentagram: its inner pentagon is covered twice and stays empty.
  std::vector<PixelPoint> star;
  for (int k = 0; k < 5; ++k) {
    const double t = (k * 2 % 5) * 2 * M_PI / 5 - M_PI / 2;
    star.push_back({float(16 + 14 * std::cos(t)), float(16 + 14 * std::sin(t))});
  }
  fill_polygon(img.px, 32, 32, star, kWhite, 0.5f);
  EXPECT_FALSE(img.touched(15, 16));
  EXPECT_FALSE(img.touched(16, 15));
  EXPECT_EQ(img.b(15, 6), 127);  // in the top spike, covered once
}

TEST(StrokePolyline, SolidOverlapsBlendOnce) {
  // The stroke runs out and back over itself: every pixel is covered by two segments.
  Img img(10, 10);
  const std::vector<PixelPoint> pts{{1, 5}, {8, 5}, {1, 5}};
  stroke_polyline_solid(img.px, 10, 10, pts, false, kWhite, 2, 0.5f);
  EXPECT_EQ(img.b(4, 4), 127);
  EXPECT_EQ(img.b(4, 5), 127);
  EXPECT_FALSE(img.touched(4, 2));
  Img closed(10, 10);
  stroke_polyline_solid(closed.px, 10, 10, pts, true, kWhite, 2, 0.5f);
  EXPECT_EQ(closed.px, img.px);  // the closing segment lies on the others
}

TEST(StrokePolyline, SolidSegmentMatchesTheCapsule) {
  std::mt19937 rng(11);
  Img a(64, 40), b(64, 40);
  for (size_t i = 0; i < a.px.size(); ++i) a.px[i] = b.px[i] = static_cast<uint8_t>(rng());
  const std::vector<PixelPoint> seg{{3.3f, 30.2f}, {58.9f, 7.6f}};
  stroke_polyline_solid(a.px, 64, 40, seg, false, {30, 60, 90}, 7, 0.7f);
  stroke_capsule(b.px, 64, 40, {30, 60, 90}, false, seg[0], seg[1], 3.5f, 0.7f);
  EXPECT_EQ(a.px, b.px);
}

TEST(StrokePolyline, DottedStepsThePattern) {
  // Stroke 2: dots of 1.6 and gaps of 3.4 (period 5), discs of radius 1 at whole-pixel steps
  // 0, 1, 5, 6, 10, ... along the line.
  Img img(20, 10);
  const std::vector<PixelPoint> pts{{0, 5}, {19, 5}};
  stroke_polyline_dotted(img.px, 20, 10, pts, false, kWhite, 2, 1.0f);
  EXPECT_TRUE(img.touched(1, 4));
  EXPECT_FALSE(img.touched(2, 4));
  EXPECT_FALSE(img.touched(3, 4));
  EXPECT_TRUE(img.touched(4, 4));
  EXPECT_TRUE(img.touched(5, 5));
  EXPECT_FALSE(img.touched(8, 5));
}

TEST(StrokePolyline, DashClosingWithinAQuarterPixelIsDropped) {
  // Segment (1, 4) -> (8.2, 4) is sampled at 0, 1, ..., 7 and 7.2 px. The runs open a dash at 0
  // (closed at 1, drawn) and at 7; at 7.2 the pattern is off again, 0.2 px after the opening.
  const std::vector<PixelPoint> pts{{1, 4}, {8.2f, 4}};
  const std::vector<overlay::DashRun> closing{{true, 1}, {false, 6}, {true, 0.15f}, {false, 5}};
  Img img(10, 8);
  stroke_polyline_runs(img.px, 10, 8, pts, false, kWhite, 1, 1.0f, closing);
  EXPECT_TRUE(img.touched(1, 4));
  EXPECT_FALSE(img.touched(5, 4));
  EXPECT_FALSE(img.touched(8, 4));
  // A dash still open at the segment's end is drawn to the end, however short.
  const std::vector<overlay::DashRun> open{{true, 1}, {false, 6}, {true, 5}};
  Img img2(10, 8);
  stroke_polyline_runs(img2.px, 10, 8, pts, false, kWhite, 1, 1.0f, open);
  EXPECT_TRUE(img2.touched(8, 4));
  EXPECT_FALSE(img2.touched(5, 4));
}

TEST(TrimPolylineEnd, ShortensFromTheEnd) {
  const std::vector<PixelPoint> seg{{0, 0}, {10, 0}};
  EXPECT_EQ(trim_polyline_end(seg, 12), (std::vector<PixelPoint>{{0, 0}}));
  EXPECT_EQ(trim_polyline_end(seg, 4), (std::vector<PixelPoint>{{0, 0}, {6, 0}}));
  EXPECT_EQ(trim_polyline_end(seg, 0), seg);
  EXPECT_EQ(trim_polyline_end(seg, 9.8f), (std::vector<PixelPoint>{{0, 0}}));  // 0.2 left
  const std::vector<PixelPoint> bent{{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(trim_polyline_end(bent, 5), (std::vector<PixelPoint>{{0, 0}, {10, 0}, {10, 5}}));
  EXPECT_EQ(trim_polyline_end(bent, 15), (std::vector<PixelPoint>{{0, 0}, {5, 0}}));
}

using vexil_capture::text::TextBitmap;

TextBitmap bitmap(uint32_t w, uint32_t h) {
  return TextBitmap{std::vector<uint8_t>(size_t{w} * h * 4, 0), w, h};
}
void ink(TextBitmap& bm, uint32_t x, uint32_t y, uint8_t alpha) {
  bm.pixels[(size_t{y} * bm.width + x) * 4 + 3] = alpha;
}

TEST(TrimTextBitmap, CropsToInkWithOnePixelMargin) {
  auto empty = bitmap(6, 5);
  ink(empty, 2, 2, 12);  // below the ink threshold
  auto same = trim_text_bitmap(empty);
  EXPECT_EQ(same.width, 6u);
  EXPECT_EQ(same.height, 5u);
  EXPECT_EQ(same.pixels, empty.pixels);

  auto mid = bitmap(6, 5);
  ink(mid, 2, 2, 13);
  ink(mid, 3, 2, 200);
  auto t = trim_text_bitmap(mid);
  EXPECT_EQ(t.width, 4u);   // columns 1..4
  EXPECT_EQ(t.height, 3u);  // rows 1..3
  EXPECT_EQ(t.pixels[(1 * 4 + 2) * 4 + 3], 200);

  auto edge = bitmap(6, 5);
  ink(edge, 0, 0, 255);
  ink(edge, 5, 4, 255);
  auto e = trim_text_bitmap(edge);
  EXPECT_EQ(e.width, 6u);
  EXPECT_EQ(e.height, 5u);
}

TEST(BlitPremultiplied, BlendsAndClipsAtTheEdges) {
  // A 2 x 2 bitmap of premultiplied (100, 50, 0, 128) placed at (-0.5, 2.5) -> (-1, 3): only its
  // right column lands, on pixels (0, 3) and (0, 4).
  const std::vector<uint8_t> bm{100, 50, 0, 128, 100, 50, 0, 128, 100, 50, 0, 128, 100, 50, 0, 128};
  Img img(4, 5, 200);
  blit_premultiplied(img.px, 4, 5, bm, 2, 2, -0.5f, 2.5f, 1.0f);
  EXPECT_EQ(img.at(0, 3)[0], 199);  // 100 + (1 - 128/255) x 200 = 199.6
  EXPECT_EQ(img.at(0, 3)[1], 149);
  EXPECT_EQ(img.at(0, 3)[2], 99);
  EXPECT_EQ(img.a(0, 3), 255);
  EXPECT_EQ(img.a(0, 4), 255);
  EXPECT_EQ(img.a(1, 3), 7);
  EXPECT_EQ(img.a(0, 2), 7);
  // At opacity 0.5 the bitmap's colour is scaled too: 50 + (1 - 0.251) x 200 = 199.8.
  Img half(2, 2, 200);
  blit_premultiplied(half.px, 2, 2, bm, 2, 2, 0, 0, 0.5f);
  EXPECT_EQ(half.b(1, 1), 199);
}

// Unturned filled shapes take a faster path (spans of full coverage, four pixels a blend); it
// must give the bytes of the plain per-pixel rule.
TEST(Primitives, FastFillsMatchThePerPixelRule) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> pos(-5, 45), size(0, 40), frac(0, 0.6f), op(0, 1.2f);
  for (int round = 0; round < 300; ++round) {
    Img base(40, 30);
    for (auto& v : base.px) v = static_cast<uint8_t>(rng());
    const PixelBox box{pos(rng), pos(rng), size(rng), size(rng)};
    const float corner = frac(rng), opacity = op(rng);
    const bool multiply = round % 2 == 1;
    const Rgb c{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                static_cast<uint8_t>(rng())};
    const pixel_ops::Rgb3 col{float(c.r), float(c.g), float(c.b)};

    Img got = base, want = base;
    fill_round_rect(got.px, 40, 30, c, multiply, box, corner, opacity, 0);
    const float hx = box.width / 2, hy = box.height / 2;
    float k = std::fmin(std::fmin(corner * std::min(box.width, box.height), std::fmax(hx, 0.0f)),
                        std::fmax(hy, 0.0f));
    if (!(k > 0.25f)) k = 0;
    const auto b = rotated_pixel_bounds(40, 30, box, 1, 0);
    for (uint32_t y = b.y0; y < b.y1; ++y) {
      for (uint32_t x = b.x0; x < b.x1; ++x) {
        const float qx = std::fabs(x + 0.5f - (box.x + hx)) - (hx - k);
        const float qy = std::fabs(y + 0.5f - (box.y + hy)) - (hy - k);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - k;
        const float cov = pixel_ops::clamp01(0.5f - d);
        if (cov > 0)
          pixel_ops::blend(&want.px[(y * 40 + x) * 4], col, pixel_ops::clamp01(opacity * cov),
                           multiply);
      }
    }
    ASSERT_EQ(got.px, want.px) << "round rect " << round;

    got = base;
    want = base;
    fill_ellipse(got.px, 40, 30, c, box, opacity, 0);
    const float rx = std::fmax(hx, 1.0f), ry = std::fmax(hy, 1.0f), m = std::min(rx, ry);
    for (uint32_t y = b.y0; y < b.y1; ++y) {
      for (uint32_t x = b.x0; x < b.x1; ++x) {
        const float u = (x + 0.5f - (box.x + hx)) / rx, v = (y + 0.5f - (box.y + hy)) / ry;
        const float cov = pixel_ops::clamp01(0.5f - m * (std::sqrt(u * u + v * v) - 1.0f));
        if (cov > 0)
          pixel_ops::blend_normal(&want.px[(y * 40 + x) * 4], col,
                                  pixel_ops::clamp01(opacity * cov));
      }
    }
    ASSERT_EQ(got.px, want.px) << "ellipse " << round;

    // A random polygon of 3 to 9 corners, self-intersecting as it comes.
    std::vector<PixelPoint> poly(3 + round % 7);
    for (auto& p : poly) p = {pos(rng), pos(rng) * 0.75f};
    if (round % 5 == 0) poly[1].y = poly[0].y;  // a level edge
    got = base;
    want = base;
    fill_polygon(got.px, 40, 30, poly, c, opacity);
    for (uint32_t y = 0; y < 30; ++y) {
      for (uint32_t x = 0; x < 40; ++x) {
        const float xc = x + 0.5f, yc = y + 0.5f;
        bool inside = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
          if ((yc < poly[i].y) != (yc < poly[j].y) &&
              xc < poly[i].x + (yc - poly[i].y) * (poly[j].x - poly[i].x) /
                                   (poly[j].y - poly[i].y + 0.00000011920929f)) {
            inside = !inside;
          }
        }
        if (inside)
          pixel_ops::blend_normal(&want.px[(y * 40 + x) * 4], col, pixel_ops::clamp01(opacity));
      }
    }
    ASSERT_EQ(got.px, want.px) << "polygon " << round;
  }
}

TEST(Primitives, ShortBufferIsNeverOverrun) {
  // Three rows and two pixels of a 4 x 4 image: drawing over all of it stays inside the buffer.
  std::vector<uint8_t> px(4 * 4 * 3 + 8, 0);
  fill_disc(px, 4, 4, kWhite, {2, 2}, 5, 1.0f);
  fill_round_rect(px, 4, 4, kWhite, false, {0, 0, 4, 4}, 0, 1.0f, 30);
  const std::vector<PixelPoint> pts{{0, 0}, {4, 4}, {0, 4}};
  fill_polygon(px, 4, 4, pts, kWhite, 1.0f);
  stroke_polyline_solid(px, 4, 4, pts, true, kWhite, 3, 1.0f);
  EXPECT_EQ(px[4 * 4 * 3 + 4], 255);  // the last pixel the buffer holds was drawn
}

}  // namespace
}  // namespace vexil_app::shot_annotate
