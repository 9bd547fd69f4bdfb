// The frame window's rectangle and label.
#include "vexil_ui/windows/area_frame/layout.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::area_frame {
namespace {

TEST(AreaFrameLayout, GrowsFourPointsOnEverySide) {
  EXPECT_EQ(frame_window_rect({100, 50, 400, 300}), (FrameRect{96, 46, 408, 308}));
  EXPECT_EQ(frame_window_rect({0, 0, 1, 1}), (FrameRect{-4, -4, 9, 9}));
  EXPECT_EQ(frame_label(1280, 720), "1280\u00D7720");
}

}  // namespace
}  // namespace vexil_ui::windows::area_frame
