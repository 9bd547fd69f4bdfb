// The area picker's drag and selection: either direction, whole pixels at every scale, the
// minimum in points, the panel that shows the label, where Start goes.
#include "vexil_ui/windows/recordings/area_picker/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::area_picker {
namespace {

TEST(AreaPickerSelection, AReverseDragEqualsTheForwardOne) {
  EXPECT_EQ(box_between({100, 50}, {740.4f, 410.6f}), (PixelBox{100, 50, 640, 361}));
  EXPECT_EQ(box_between({740.4f, 410.6f}, {100, 50}), box_between({100, 50}, {740.4f, 410.6f}));
  const PanelFrame one{0, 0, 1920, 1080, 1};
  const Selection s = selection_on({100, 50, 640, 361}, one);
  EXPECT_EQ(s, (Selection{100, 50, 640, 361, 640, 361, 100, 50, true}));
  // On a monitor that starts elsewhere, and negative points stored as 0.
  const Selection right = selection_on({1900, 10, 30, 190}, PanelFrame{1920, 0, 1920, 1080, 1});
  EXPECT_EQ(right.local_left, -20);
  EXPECT_EQ(right.screen_left, 1900);
  EXPECT_EQ(selection_on({-30, -30, 230, 230}, one).screen_left, 0);
}

// Each edge is a whole device pixel: the part of the still shown and the size stored are the
// pixels dragged over, at every scale.
TEST(AreaPickerSelection, EdgesAreWholePixelsAtEveryScale) {
  struct Case {
    double scale;
    PixelBox box;
    double local_left, local_width;
    uint32_t width;  // points
    int32_t screen_left;
  };
  for (const Case c : {Case{1, {300, 0, 400, 300}, 300, 400, 400, 300},
                       Case{1.5, {300, 0, 400, 300}, 200, 400 / 1.5, 267, 200},
                       Case{2, {301, 0, 401, 300}, 150.5, 200.5, 201, 151}}) {
    SCOPED_TRACE(c.scale);
    const Selection s = selection_on(c.box, PanelFrame{0, 0, 1920, 1080, c.scale});
    EXPECT_DOUBLE_EQ(s.local_left, c.local_left);
    EXPECT_DOUBLE_EQ(s.local_width, c.local_width);
    EXPECT_DOUBLE_EQ(s.local_left * c.scale, c.box.x);
    EXPECT_DOUBLE_EQ((s.local_left + s.local_width) * c.scale, c.box.x + double(c.box.width));
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.screen_left, c.screen_left);
  }
}

TEST(AreaPickerSelection, MinimumIs160By90Points) {
  struct Case {
    uint32_t w, h;
    double scale;
    bool valid;
  };
  for (const Case c : {Case{160, 90, 1, true}, Case{159, 300, 1, false}, Case{300, 89, 1, false},
                       Case{0, 0, 1, false}, Case{320, 180, 2, true}, Case{318, 180, 2, false},
                       Case{240, 135, 1.5, true}, Case{239, 135, 1.5, false}})
    EXPECT_EQ(selection_on({0, 0, c.w, c.h}, PanelFrame{0, 0, 1920, 1080, c.scale}).valid, c.valid)
        << c.w << "x" << c.h << " at " << c.scale;
}

TEST(AreaPickerSelection, TheLabelGoesToThePanelOfTheCentre) {
  const std::vector<PanelFrame> pair = {{0, 0, 960, 1080, 1}, {960, 0, 960, 1080, 1}};
  EXPECT_EQ(label_panel({100, 100, 400, 300}, pair), 0u);
  EXPECT_EQ(label_panel({800, 100, 400, 300}, pair), 1u) << "centre at 1000";
  EXPECT_EQ(label_panel({700, 100, 400, 300}, pair), 0u) << "centre at 900";
  EXPECT_EQ(anchor_panel({800, 100, 400, 300}, pair), 0u);
  // An L with a gap under the right monitor: the centre in the gap, the panel covered most.
  const std::vector<PanelFrame> ell = {{0, 0, 960, 1080, 1}, {960, 0, 960, 540, 1}};
  EXPECT_EQ(label_panel({1000, 400, 600, 400}, ell), 1u);
  EXPECT_EQ(label_panel({5000, 5000, 10, 10}, ell), 0u);
}

TEST(AreaPickerSelection, StartRowUnderOrAboveTheRectangle) {
  EXPECT_EQ(start_row(100, 100, 400, 300, 1080), (StartRow{100, 412, 400}));
  // Near the bottom: above, max(top − 52, 8).
  EXPECT_EQ(start_row(100, 700, 400, 340, 1080), (StartRow{100, 648, 400}));
  EXPECT_EQ(start_row(5, 20, 100, 1040, 1080), (StartRow{5, 8, 120}));
}

TEST(AreaPickerDrag, ABoxOnlyAfterAPress) {
  AreaDrag drag;
  EXPECT_FALSE(drag.box());
  // A release without a press: no rectangle.
  drag.release({50, 50});
  EXPECT_FALSE(drag.box());
  drag.press({10, 10});
  drag.move({400, 300});
  EXPECT_TRUE(drag.dragging());
  drag.release({400, 300});
  EXPECT_FALSE(drag.dragging());
  EXPECT_EQ(drag.box(), (PixelBox{10, 10, 390, 290}));
  // A click without a move: a zero rectangle.
  drag.press({20, 20});
  drag.release({20, 20});
  ASSERT_TRUE(drag.box());
  EXPECT_EQ(drag.box()->width, 0u);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_picker
