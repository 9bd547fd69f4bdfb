// The area picker's drag and selection: either direction, the minimum, where Start goes.
#include "vexil_ui/windows/recordings/area_picker/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::area_picker {
namespace {

TEST(AreaPickerSelection, AReverseDragEqualsTheForwardOne) {
  const PointF origin{0, 0};
  const Selection forward = selection_between({100, 50}, {740.4f, 410.6f}, origin);
  const Selection reverse = selection_between({740.4f, 410.6f}, {100, 50}, origin);
  EXPECT_EQ(forward, reverse);
  EXPECT_EQ(forward, (Selection{100, 50, 640, 361, 100, 50, true}));
  // On a screen whose content starts elsewhere, and negative points stored as 0.
  EXPECT_EQ(selection_between({10, 10}, {-20, 200}, {1920, 0}),
            (Selection{0, 10, 30, 190, 1900, 10, false}));
  EXPECT_EQ(selection_between({-30, -30}, {200, 200}, {0, 0}).screen_left, 0);
}

TEST(AreaPickerSelection, MinimumIs160By90) {
  struct Case {
    float w, h;
    bool valid;
  };
  for (const Case c : {Case{160, 90, true}, Case{159, 300, false}, Case{300, 89, false},
                       Case{0, 0, false}, Case{159.5f, 90, true}})
    EXPECT_EQ(selection_between({0, 0}, {c.w, c.h}, {0, 0}).valid, c.valid) << c.w << "x" << c.h;
}

TEST(AreaPickerSelection, StartRowUnderOrAboveTheRectangle) {
  EXPECT_EQ(start_row({100, 100, 400, 300, 100, 100, true}, 1080), (StartRow{100, 412, 400}));
  // Near the bottom: above, max(top − 52, 8).
  EXPECT_EQ(start_row({100, 700, 400, 340, 100, 700, true}, 1080), (StartRow{100, 648, 400}));
  EXPECT_EQ(start_row({5, 20, 100, 1040, 5, 20, true}, 1080), (StartRow{5, 8, 120}));
}

TEST(AreaPickerDrag, StartShowsOnlyOnceTheButtonIsUp) {
  AreaDrag drag;
  EXPECT_FALSE(drag.selection({0, 0}));
  // A release without a press: no rectangle.
  drag.release({50, 50});
  EXPECT_FALSE(drag.selection({0, 0}));
  drag.press({10, 10});
  drag.move({400, 300});
  EXPECT_TRUE(drag.dragging());
  EXPECT_FALSE(drag.start_shown({0, 0}));
  drag.release({400, 300});
  EXPECT_TRUE(drag.start_shown({0, 0}));
  // A click without a move: a zero rectangle, no Start.
  drag.press({20, 20});
  drag.release({20, 20});
  ASSERT_TRUE(drag.selection({0, 0}));
  EXPECT_EQ(drag.selection({0, 0})->width, 0u);
  EXPECT_FALSE(drag.start_shown({0, 0}));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_picker
