#include "vexil_ui/windows/shared/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vexil_ui::windows::placement;

TEST(Placement, ToastStartsOnTheScreenUnderThePointer) {
  const std::vector<QRectF> one{{0, 0, 1920, 1080}};
  const std::vector<QRectF> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    std::optional<QPointF> pointer;
    const std::vector<QRectF>* screens;
    std::size_t primary;
    QPointF expected;
  };
  const std::vector<QRectF> none;
  const Case cases[] = {
      {QPointF(500, 500), &one, 0, {780, 940}},
      {QPointF(2500, 500), &two, 0, {2380, 884}},
      // The shared edge belongs to the first screen that holds it.
      {QPointF(1920, 10), &two, 1, {780, 940}},
      // Outside every screen, or no pointer: the primary one.
      {QPointF(-50, -50), &two, 1, {2380, 884}},
      {std::nullopt, &two, 1, {2380, 884}},
      {QPointF(10, 10), &none, 0, {780, 940}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toast_origin(c.pointer, *c.screens, c.primary), c.expected)
        << (c.pointer ? c.pointer->x() : -1);
  }
}

TEST(Placement, ToastSitsAboveTheBottomOfTheVisibleFrame) {
  EXPECT_EQ(toast_in_visible_frame({0, 0, 1920, 1080}, {360, 44}), QPointF(780, 940));
  EXPECT_EQ(toast_in_visible_frame({0, 0, 1920, 1040}, {360, 44}), QPointF(780, 900));
  EXPECT_EQ(toast_in_visible_frame({1920, 24, 1280, 1000}, {300, 60}), QPointF(2410, 868));
}

TEST(Placement, OverlayCornersAndOffsets) {
  const QRectF vf(0, 0, 1440, 875);
  const QSizeF size(320, 200);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    uint8_t corner;  // a ShotOverlayCorner, 9 without a name
    double offset;
    QPointF expected;
  };
  const Case cases[] = {
      {0, 0, {16, 16}},    {1, 0, {1104, 16}},   {1, 210, {1104, 226}},
      {2, 0, {16, 659}},   {3, 0, {1104, 659}},  {9, 0, {1104, 659}},
      {1, -5, {1104, 16}}, {1, nan, {1104, 16}}, {2, 100, {16, 559}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        overlay_origin(vf, size, static_cast<vexil_app::settings::ShotOverlayCorner>(c.corner),
                       c.offset),
        c.expected)
        << "corner " << int(c.corner) << " offset " << c.offset;
}

// A notice opened where others are open stands above them; one beside them stays.
TEST(Placement, NoticesStackInsteadOfOverlapping) {
  const QRectF place(780, 900, 360, 44);
  struct Case {
    const char* what;
    std::vector<QRectF> open;
    double top_expected;
  };
  for (const Case& c : {
           Case{"none open", {}, 900},
           Case{"one at its place", {place}, 900 - 8 - 44},
           // A taller notice under it, then a toast above that one: above both.
           Case{
               "two stacked", {QRectF(700, 880, 520, 80), QRectF(780, 828, 360, 44)}, 828 - 8 - 44},
           Case{"one elsewhere on the screen", {QRectF(100, 900, 300, 44)}, 900},
           // Never above the screen's top: it stays there, over the others.
           Case{"a screen full of them", {QRectF(700, 30, 520, 1000)}, 20},
       }) {
    const QRectF got = clear_of_open_notices(place, c.open, 20);
    EXPECT_EQ(got.top(), c.top_expected) << c.what;
    EXPECT_EQ(got.size(), place.size()) << c.what;
    EXPECT_EQ(got.left(), place.left()) << c.what;
  }
}

TEST(Placement, Badge) { EXPECT_EQ(badge_frame({100, 100, 800, 600}), QRectF(852, 108, 40, 40)); }

TEST(Placement, ScreenHoldingAPoint) {
  const std::vector<QRectF> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    QPointF p;
    QRectF expected;
  };
  const Case cases[] = {
      {{0, 0}, two[0]},       // left and top edges belong to the screen
      {{1920, 500}, two[1]},  // the right edge of the first is the left of the second
      {{1919.5, 1079.5}, two[0]},
      {{1920, 1024}, {0, 0, 1920, 1080}},  // bottom edge of the second: outside every screen
      {{5000, 10}, {0, 0, 1920, 1080}},    // right of all displays: the first at (0, 0)
      {{-1, 10}, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) EXPECT_EQ(screen_holding(c.p, two), c.expected) << c.p.x();
  const std::vector<QRectF> offset{{100, 50, 800, 600}};
  EXPECT_EQ(screen_holding({2000, 10}, offset), QRectF(0, 0, 800, 600));
  EXPECT_FALSE(screen_holding({0, 0}, {}));
}

}  // namespace
