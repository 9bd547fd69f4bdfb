#include "vexil_app/scene/layout.h"

#include <gtest/gtest.h>

#include "vexil_app/scene/scene.h"

namespace vexil_app::scene::layout {
namespace {

using shot_package::BackgroundAlign;
using shot_package::BackgroundFrame;
using shot_package::BackgroundStyle;

FrameLayout layout_of(const BackgroundStyle& bg, project::SourceCrop crop = {}, uint32_t w = 1920,
                      uint32_t h = 1080, uint32_t sw = 1920, uint32_t sh = 1080) {
  return layout_frame(w, h, sw, sh, SceneInput{}, bg, {}, crop);
}

void expect_rect(const Rect& got, Rect want, float tol = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

TEST(LayoutFrame, CardFillsAPlainOutput) {
  const FrameLayout f = layout_of(BackgroundStyle{});
  expect_rect(f.video_rect, {0, 0, 1920, 1080});
  EXPECT_EQ(f.crop_uv, (project::UvRect{0, 0, 1, 1}));
}

TEST(LayoutFrame, ShadowReservesItsMargin) {
  BackgroundStyle bg;
  bg.shadow = 0.5f;  // 2 * (16 + 26) = 84 pixels
  const FrameLayout f = layout_of(bg);
  const float h = 1080 - 84;
  expect_rect(f.video_rect, {(1920 - h * 16 / 9) / 2, 42, h * 16 / 9, h}, 0.05f);
}

TEST(LayoutFrame, CropAndPaddingLimits) {
  // Crop 0.6 and 0.6 leaves 8 % of the width: the card is 0.08 as wide for its height.
  const FrameLayout cropped = layout_of(BackgroundStyle{}, {0.6f, 0, 0.6f, 0});
  EXPECT_NEAR(cropped.video_rect.w / cropped.video_rect.h, 16.0f / 9 * 0.08f, 1e-4);
  EXPECT_NEAR(cropped.crop_uv.x, 0.46f, 1e-6);
  EXPECT_NEAR(cropped.crop_uv.w, 0.08f, 1e-6);

  BackgroundStyle bg;
  bg.inset = 0.3f;
  bg.padding = 0.4f;  // 0.48 of each side: the inner box is 4 % of the canvas
  const FrameLayout padded = layout_of(bg);
  expect_rect(padded.video_rect, {921.6f, 518.4f, 76.8f, 43.2f});
}

TEST(LayoutFrame, TopLeftAlignmentKeepsThePaddingAway) {
  BackgroundStyle bg;
  bg.padding = 0.1f;
  bg.align = BackgroundAlign::TopLeft;
  const FrameLayout f = layout_of(bg);
  expect_rect(f.video_rect, {0, 0, 1536, 864});
  bg.align = BackgroundAlign::BottomRight;
  expect_rect(layout_of(bg).video_rect, {384, 216, 1536, 864});
}

TEST(LayoutFrame, MacWindowBarOnASmallCard) {
  // A 400-pixel-high card: the bar is the clamp's minimum of 22, sides and bottom 1 pixel.
  const FrameInsets ins = device_insets(BackgroundFrame::MacWindow, 400);
  EXPECT_EQ(ins.top, 22);
  EXPECT_EQ(ins.left, 1);
  EXPECT_EQ(ins.right, 1);
  EXPECT_EQ(ins.bottom, 1);
  EXPECT_EQ(device_insets(BackgroundFrame::MacWindow, 2000).top, 40);
  EXPECT_EQ(device_insets(BackgroundFrame::None, 400).top, 0);

  // The card is fitted again so that card and frame fill the canvas.
  BackgroundStyle bg;
  bg.frame = BackgroundFrame::MacWindow;
  const FrameLayout f = layout_of(bg, {}, 800, 400, 800, 400);
  EXPECT_NEAR(f.video_rect.h + 23, 400, 0.01f);
  EXPECT_NEAR(f.video_rect.y, 22, 0.01f);
  EXPECT_NEAR(f.video_rect.w, 2 * f.video_rect.h, 0.01f);
}

TEST(PipRect, SizesAndPlacements) {
  using project::CameraAnchor;
  using project::CameraShape;
  const project::CameraPlacement corner{false, 0, 0, CameraAnchor::BottomRight};
  EXPECT_NEAR(pip_rect(1000, 800, 0.05f, CameraShape::Square, false, corner).w, 120, 1e-4);
  EXPECT_NEAR(pip_rect(500, 800, 0.05f, CameraShape::Square, false, corner).w, 80, 1e-4);
  const Rect custom =
      pip_rect(1000, 800, 0.2f, CameraShape::Square, false, {true, 1, 1, CameraAnchor::TopLeft});
  EXPECT_NEAR(custom.x + custom.w, 1000 - 16, 1e-3);
  EXPECT_NEAR(custom.y + custom.h, 800 - 16, 1e-3);
  const Rect top_left =
      pip_rect(1000, 800, 0.2f, CameraShape::Wide, false, {false, 0, 0, CameraAnchor::TopLeft});
  expect_rect(top_left, {16, 16, 200, 112.5f});

  // A 200 x 200 bubble on 1000 x 800 at each anchor; a code without a name sits bottom centre.
  struct Case {
    uint8_t anchor;
    float x, y;
  };
  for (const Case c : {Case{0, 16, 16}, Case{1, 400, 16}, Case{2, 784, 16}, Case{3, 16, 300},
                       Case{4, 784, 300}, Case{5, 16, 584}, Case{6, 400, 584}, Case{7, 784, 584},
                       Case{8, 400, 584}, Case{255, 400, 584}}) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    const project::CameraPlacement at{false, 0, 0, static_cast<CameraAnchor>(c.anchor)};
    expect_rect(pip_rect(1000, 800, 0.2f, CameraShape::Square, false, at), {c.x, c.y, 200, 200});
  }
  // The shape gives the height of a 200 wide bubble; Default is round only with camera_round.
  struct Shape {
    CameraShape shape;
    bool round;
    float h;
  };
  for (const Shape s :
       {Shape{CameraShape::Wide, false, 112.5f}, Shape{CameraShape::Standard, false, 150},
        Shape{CameraShape::Portrait, false, 800.0f / 3}, Shape{CameraShape::Circle, false, 200},
        Shape{CameraShape::Default, false, 150}, Shape{CameraShape::Default, true, 200},
        Shape{static_cast<CameraShape>(9), false, 150}}) {
    SCOPED_TRACE(static_cast<int>(s.shape));
    EXPECT_NEAR(pip_rect(1000, 800, 0.2f, s.shape, s.round, corner).h, s.h, 1e-3);
  }
}

TEST(CinematicPlacement, OffsetsScaleAndTilt) {
  const Rect r{100, 200, 400, 300};
  EXPECT_EQ(cinematic_place_card(r, {}, 1000, 1000), r);
  const Rect up = cinematic_place_card(r, {0, 0, 0, 0, 0.1f, 1}, 1000, 1000);
  expect_rect(up, {100, 100, 400, 300});
  const Rect tilted = cinematic_place_card(r, {0.5f, 0, 0.5f, 0, 0, 1}, 1000, 1000);
  const float k = 0.98f * cinematic_fit_scale({0.5f, 0, 0.5f, 0, 0, 1});
  EXPECT_NEAR(tilted.w, 400 * k, 1e-3);
  EXPECT_NEAR(tilted.x + tilted.w / 2, 300, 1e-3);
  EXPECT_LT(k, 0.98f);

  BackgroundStyle bg;
  bg.radius = 4;
  const BackgroundStyle staged = cinematic_stage(bg, {0.9f, 0.5f, 0.7f, 0, 0, 1});  // intensity 1
  EXPECT_FLOAT_EQ(staged.shadow, 0.42f);
  EXPECT_FLOAT_EQ(staged.padding, 0.12f);
  EXPECT_FLOAT_EQ(staged.radius, 12);
  EXPECT_EQ(cinematic_stage(bg, {}), bg);
}

}  // namespace
}  // namespace vexil_app::scene::layout
