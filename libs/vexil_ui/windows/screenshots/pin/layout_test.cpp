// The pin's geometry: first sizes, the display copy, zoom, the aspect-keeping resize, hit tests,
// the slider and the menu's place.
#include "vexil_ui/windows/screenshots/pin/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vexil_ui::windows::screenshots::pin {
namespace {

TEST(PinLayout, FirstWindowSize) {
  const SizeF display{1440, 900};
  EXPECT_EQ(window_size(100, 50, display), (SizeF{100, 60}));  // never enlarged, height 60
  EXPECT_EQ(window_size(3000, 1500, display), (SizeF{360, 180}));
  EXPECT_EQ(window_size(3000, 3000, std::nullopt), (SizeF{480, 480}));
  EXPECT_EQ(window_size(0, 0, display), (SizeF{80, 60}));
}

TEST(PinLayout, NewPinsCascadeFromTheNewestOnTheirDisplay) {
  const FrameF display{1920, 0, 1440, 900};  // the second display, right of a first one
  const SizeF size{360, 180};
  struct Case {
    const char* what;
    std::optional<PointF> last;
    PointF expected;
  };
  const Case cases[] = {
      {"first pin", std::nullopt, {2040, 120}},
      {"after the first", PointF{2040, 120}, {2064, 144}},
      {"after one the user moved", PointF{2500, 300}, {2524, 324}},
      {"fits to the edge", PointF{2976, 696}, {3000, 720}},
      {"would leave the right edge", PointF{2990, 300}, {2040, 120}},
      {"would leave the bottom", PointF{2500, 700}, {2040, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pin_origin(display, size, c.last), c.expected);
  }
}

TEST(PinLayout, DisplayCopyKeepsTheLongerSideAt2048) {
  struct Case {
    uint32_t w, h;
    PixelSize want;
  } cases[] = {{4000, 3000, {2048, 1536}},
               {2048, 100, {2048, 100}},
               {2049, 1, {2048, 1}},
               {1, 100000, {1, 2048}},
               {0, 5000, {0, 5000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(display_copy_size(c.w, c.h), c.want);
  }
}

TEST(PinLayout, ZoomSteps) {
  float in = 1, out = 1;
  for (int i = 0; i < 7; ++i) in = zoom_step(in, 1.25f);
  for (int i = 0; i < 5; ++i) out = zoom_step(out, 0.8f);
  EXPECT_EQ(in, 4.0f);
  EXPECT_EQ(out, 0.35f);
  EXPECT_EQ(zoom_step(4.0f, 1.25f), 4.0f);
  EXPECT_FLOAT_EQ(zoom_step(zoom_step(1, 1.25f), 0.8f), 1.0f);
  EXPECT_EQ(base_size(1920, 1080), (SizeF{1920, 1080}));
  EXPECT_EQ(base_size(2048, 1536), (SizeF{1920, 1440}));
  EXPECT_EQ(zoomed_size(2048, 1152, 1.0f), (SizeF{1920, 1080}));
  EXPECT_EQ(zoomed_size(200, 100, 0.35f), (SizeF{80, 60}));  // the minimums, not 70 x 35
}

TEST(PinLayout, ZoomButtonsStepFromTheCurrentSizeAndStayOnScreen) {
  const FrameF screen{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    FrameF current;
    float factor;
    FrameF expected;
  };
  const Case cases[] = {
      // A 1920 x 1080 shot fitted to 432 x 243: one "+" is a quarter larger, not 2400 x 1350.
      {"fitted pin, in", {120, 120, 432, 243}, 1.25f, {120, 120, 540, 303.75}},
      {"fitted pin, out", {120, 120, 432, 243}, 0.8f, {120, 120, 345.6, 194.4}},
      // At full size "+" would pass the screen: the largest size that fits, moved onto it.
      {"full size, in", {300, 200, 1920, 1080}, 1.25f, {0, 0, 1920, 1080}},
      // Near the right edge the pin moves left so its buttons stay reachable.
      {"at the edge", {1700, 900, 432, 243}, 1.25f, {1380, 776.25, 540, 303.75}},
      // The smallest window size bounds a zoom out.
      {"tiny", {10, 10, 80, 60}, 0.8f, {10, 10, 80, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ZoomedFrame z = zoom_frame(c.current, 1920, 1080, c.factor, screen);
    EXPECT_NEAR(z.frame.x, c.expected.x, 0.01);
    EXPECT_NEAR(z.frame.y, c.expected.y, 0.01);
    EXPECT_NEAR(z.frame.width, c.expected.width, 0.01);
    EXPECT_NEAR(z.frame.height, c.expected.height, 0.01);
    EXPECT_FLOAT_EQ(z.zoom, zoom_for_size(1920, 1080, {z.frame.width, z.frame.height}));
  }
  // A pin at the minimum size of a shot smaller than it grows at "+" and comes back at "-".
  const FrameF small_in = zoom_frame({10, 10, 80, 60}, 60, 40, 1.25f, screen).frame;
  EXPECT_GT(small_in.width, 80);
  EXPECT_GT(small_in.height, 60);
  EXPECT_LT(zoom_frame(small_in, 60, 40, 0.8f, screen).frame.width, small_in.width);
  // Without a screen only the zoom limit bounds it.
  EXPECT_EQ(zoom_frame({0, 0, 1920, 1080}, 1920, 1080, 1.25f, {}).frame,
            (FrameF{0, 0, 2400, 1350}));
}

TEST(PinLayout, ResizeKeepsTheAspectAndTheOppositeSide) {
  using E = PinResizeEdge;
  const FrameF pin{100, 100, 400, 200};  // 2:1
  struct Case {
    const char* name;
    E edge;
    FrameF start;
    double mx, my;
    uint32_t dw, dh;
    FrameF want;
  } cases[] = {
      {"right edge far out stops at 2400",
       E::Right,
       pin,
       9000,
       0,
       400,
       200,
       {100, 100, 2400, 1200}},
      {"left edge past the right side", E::Left, pin, 700, 0, 400, 200, {300, 100, 200, 100}},
      {"top edge anchors the bottom", E::Top, pin, 0, 200, 400, 200, {100, 200, 200, 100}},
      {"50:1 by the bottom", E::Bottom, {0, 0, 3000, 60}, 0, 10, 5000, 100, {0, 0, 3000, 60}},
      {"1:50 by the right", E::Right, {0, 0, 80, 4000}, 5, 0, 100, 5000, {0, 0, 80, 4000}},
      // Both relative distances 1.5: the width decides.
      {"corner tie", E::BottomRight, pin, 700, 400, 400, 200, {100, 100, 600, 300}},
      {"top-left corner by height", E::TopLeft, pin, 400, -100, 400, 200, {-300, -100, 800, 400}},
      {"1920 wide to 960", E::Right, {0, 0, 1920, 1080}, 960, 0, 1920, 1080, {0, 0, 960, 540}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameF got = resize_frame(c.edge, c.start, c.mx, c.my, c.dw, c.dh);
    EXPECT_NEAR(got.x, c.want.x, 1e-9);
    EXPECT_NEAR(got.y, c.want.y, 1e-9);
    EXPECT_NEAR(got.width, c.want.width, 1e-9);
    EXPECT_NEAR(got.height, c.want.height, 1e-9);
  }
  EXPECT_FLOAT_EQ(zoom_for_size(1920, 1080, {960, 540}), 0.5f);
  EXPECT_EQ(zoom_for_size(1920, 1080, {9000, 9000}), 4.0f);
}

TEST(PinLayout, HitTests) {
  using E = PinResizeEdge;
  const double w = 400, h = 300;
  EXPECT_EQ(edge_at(5, 150, w, h), E::Left);
  EXPECT_EQ(edge_at(5, 5, w, h), E::TopLeft);
  EXPECT_EQ(edge_at(5, 295, w, h), E::BottomLeft);
  EXPECT_EQ(edge_at(395, 150, w, h), E::Right);
  EXPECT_EQ(edge_at(200, -8, w, h), E::Top);
  EXPECT_EQ(edge_at(200, -9, w, h), E::None);
  EXPECT_EQ(edge_at(200, 150, w, h), E::None);
  // The right corners belong to the buttons.
  EXPECT_TRUE(in_close_square(395, 5, w, h));
  EXPECT_TRUE(in_edit_square(395, 295, w, h));
  EXPECT_FALSE(in_close_square(365, 5, w, h));
  EXPECT_FALSE(in_edit_square(395, 150, w, h));
}

// At every size, from the smallest pin up, no two controls overlap, each lies inside the pin,
// and a press at the middle of each finds that control; below the full form's size the controls
// take the compact form, without the slider.
TEST(PinLayout, ControlsNeverOverlap) {
  const std::pair<double, double> sizes[] = {{80, 60},  {100, 75}, {160, 90}, {243, 200},
                                             {400, 79}, {244, 80}, {480, 320}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const bool compact = w < kFullControlsWidth || h < kFullControlsHeight;
    EXPECT_EQ(compact_controls(w, h), compact);
    std::vector<PinPart> parts = {PinPart::Close, PinPart::Edit, PinPart::Drag, PinPart::ZoomOut,
                                  PinPart::ZoomIn};
    if (!compact) parts.push_back(PinPart::Opacity);
    EXPECT_EQ(part_frame(PinPart::Opacity, w, h).width == 0, compact);
    for (const PinPart part : parts) {
      const FrameF f = part_frame(part, w, h);
      EXPECT_GE(f.x, 0);
      EXPECT_GE(f.y, 0);
      EXPECT_LE(f.x + f.width, w);
      EXPECT_LE(f.y + f.height, h);
      const double cx = f.x + f.width / 2, cy = f.y + f.height / 2;
      EXPECT_EQ(part_at(cx, cy, w, h, true, std::nullopt), part) << int(part);
      EXPECT_EQ(in_close_square(cx, cy, w, h), part == PinPart::Close) << int(part);
      EXPECT_EQ(in_edit_square(cx, cy, w, h), part == PinPart::Edit) << int(part);
      for (const PinPart other : parts) {
        if (other == part) continue;
        const FrameF g = part_frame(other, w, h);
        const bool apart = f.x + f.width <= g.x || g.x + g.width <= f.x || f.y + f.height <= g.y ||
                           g.y + g.height <= f.y;
        EXPECT_TRUE(apart) << int(part) << " over " << int(other);
      }
    }
    // The bar behind its buttons reaches neither close nor edit.
    const FrameF bar = part_frame(PinPart::Bar, w, h);
    for (const PinPart square : {PinPart::Close, PinPart::Edit}) {
      const FrameF g = part_frame(square, w, h);
      EXPECT_TRUE(bar.x + bar.width <= g.x || bar.y + bar.height <= g.y || g.y + g.height <= bar.y)
          << int(square);
    }
  }
}

TEST(PinLayout, OpacitySlider) {
  struct Case {
    double x;
    float opacity;
    double knob;
  } cases[] = {{0, 0.2f, 0}, {104, 0.2f, 0}, {152, 0.6f, 42}, {200, 1.0f, 84}, {500, 1.0f, 84}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(opacity_at(c.x), c.opacity);
    EXPECT_NEAR(knob_offset(opacity_at(c.x)), c.knob, 1e-4);
  }
  EXPECT_EQ(initial_opacity(std::nullopt), 0.8f);
  EXPECT_EQ(initial_opacity(0.5f), 0.5f);
  EXPECT_EQ(initial_opacity(0.01f), 0.2f);
  EXPECT_EQ(initial_opacity(7.0f), 1.0f);
}

TEST(PinLayout, MenuStaysInside) {
  EXPECT_EQ(menu_origin(10, 10, 400, 300), (PointF{10, 10}));
  EXPECT_EQ(menu_origin(390, 290, 400, 300), (PointF{192, 144}));
  EXPECT_EQ(menu_origin(2, 3, 400, 300), (PointF{8, 8}));
  EXPECT_EQ(menu_origin(140, 90, 150, 100), (PointF{8, 8}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::pin
