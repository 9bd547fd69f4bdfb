#include "vexil_capture/targeting.h"

#include <gtest/gtest.h>

#include <climits>

namespace vexil_capture::sources {
namespace {

TEST(Targeting, WheelClicksPerDirection) {
  struct Case {
    int32_t amount;
    bool negative, horizontal;
    WheelClicks want;
  } cases[] = {
      {3, false, false, {4, 3}},
      {3, true, false, {5, 3}},
      {-3, false, false, {4, 3}},
      {0, false, false, {4, 1}},
      {0, true, true, {7, 1}},
      {2, false, true, {6, 2}},
      {INT_MIN, true, false, {5, kMaxWheelLines}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wheel_clicks(c.amount, c.negative, c.horizontal), c.want)
        << c.amount << " " << c.negative << " " << c.horizontal;
}

TEST(Targeting, ScrollTargetIsTheFirstOtherNormalWindowAtThePoint) {
  const int32_t own = 10;
  std::vector<OnScreenWindow> windows = {
      {"Vexil Overlay", 1, 0, 0, 1920, 1080, 0, own},  // our own overlay in front
      {"palette", 2, 100, 100, 300, 300, 3, 20},       // not at the normal layer
      {"editor", 3, 100, 100, 500, 400, 0, 30},
      {"desktop", 4, 0, 0, 1920, 1080, 0, 40},
  };
  EXPECT_EQ(scroll_target_at(windows, 150, 150, own), (ScrollTarget{3, 30, {100, 100, 500, 400}}));
  EXPECT_EQ(scroll_target_at(windows, 600, 150, own)->window, 4u);  // x = 600 is outside 3
  EXPECT_EQ(scroll_target_at(windows, 99.5, 150, own)->window, 4u);
  EXPECT_FALSE(scroll_target_at(windows, 5000, 5000, own));
  EXPECT_FALSE(scroll_target_at({}, 1, 1, own));
}

}  // namespace
}  // namespace vexil_capture::sources
