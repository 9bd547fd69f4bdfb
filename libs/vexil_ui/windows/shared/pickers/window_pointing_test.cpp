#include "vexil_ui/windows/shared/pickers/window_pointing.h"

#include <gtest/gtest.h>

#include "vexil_ui/testing/window_sources.h"

namespace {

using namespace vexil_ui::windows::pickers;
using vexil_capture::Point;
using vexil_capture::Rect;
using vexil_capture::sources::WindowSource;
constexpr auto win = vexil_ui::testing::listed_window;

TEST(WindowPointing, FallbackByOrderThenArea) {
  const std::vector<WindowSource> windows = {
      win(1, 0, 0, 800, 600, 1), win(2, 100, 100, 900, 700, 0), win(3, 50, 50, 100, 100, 1)};
  // The frontmost wins, larger or not.
  EXPECT_EQ(pick_hovered(windows, std::nullopt, Point{200, 200}), 2u);
  // Same order: the smaller area.
  EXPECT_EQ(pick_hovered(windows, std::nullopt, Point{60, 60}), 3u);
  // The pointer query wins when it names a listed window; an unlisted one falls back.
  EXPECT_EQ(pick_hovered(windows, 1u, Point{200, 200}), 1u);
  EXPECT_EQ(pick_hovered(windows, 99u, Point{200, 200}), 2u);
  EXPECT_EQ(pick_hovered(windows, std::nullopt, Point{5000, 5000}), std::nullopt);
  EXPECT_EQ(pick_hovered(windows, std::nullopt, std::nullopt), std::nullopt);
  // A smaller window in front of a larger one wins as well.
  const std::vector<WindowSource> small_front = {win(5, 40, 40, 50, 50, 0),
                                                 win(6, 0, 0, 800, 600, 1)};
  EXPECT_EQ(pick_hovered(small_front, std::nullopt, Point{60, 60}), 5u);
  EXPECT_EQ(pick_hovered(small_front, std::nullopt, Point{10, 10}), 6u);
}

TEST(WindowPointing, MasksLeaveExactlyTheVisiblePartUndimmed) {
  // A window hanging past the left and top edges.
  const auto masks = screen_masks(Rect{-50, -20, 250, 120}, 1000, 800);
  ASSERT_EQ(masks.size(), 4u);
  EXPECT_EQ(masks[0], (Rect{0, 0, 1000, 0}));      // above
  EXPECT_EQ(masks[1], (Rect{0, 100, 1000, 700}));  // below
  EXPECT_EQ(masks[2], (Rect{0, 0, 0, 100}));       // left
  EXPECT_EQ(masks[3], (Rect{200, 0, 800, 100}));   // right
  EXPECT_EQ(screen_masks(std::nullopt, 1000, 800), (std::vector<Rect>{{0, 0, 1000, 800}}));
  // Wholly elsewhere: the whole screen stays dimmed.
  const auto away = screen_masks(Rect{1500, 100, 200, 200}, 1000, 800);
  double dimmed = 0;
  for (const auto& m : away) dimmed += m.width * m.height;
  EXPECT_EQ(dimmed, 1000.0 * 800);
}

}  // namespace
