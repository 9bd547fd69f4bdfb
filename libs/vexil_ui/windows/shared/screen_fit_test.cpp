#include "vexil_ui/windows/shared/screen_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vexil_ui::windows::screen_fit {
namespace {

TEST(FittedOrigin, WindowsLeftOutsideComeBackOntoTheScreenTheyOverlapMost) {
  const QRect small(0, 0, 1600, 900);
  const std::vector<QRect> one{small};
  // Two screens side by side, the right one lower and shorter.
  const std::vector<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 720)};
  struct Case {
    const char* what;
    QRect frame;
    std::vector<QRect> screens;
    std::optional<QPoint> at;
  };
  const Case cases[] = {
      {"within the screen", {100, 100, 680, 560}, one, std::nullopt},
      {"touching the edges", {0, 0, 1600, 900}, one, std::nullopt},
      {"past the right and bottom edges after a shrink",
       {1500, 700, 680, 560},
       one,
       QPoint(920, 340)},
      {"past the bottom only: keeps its x", {300, 800, 400, 300}, one, QPoint(300, 600)},
      {"above and left of the screen", {-50, -20, 400, 300}, one, QPoint(0, 0)},
      {"wholly outside, beyond the corner", {2000, 1200, 300, 200}, one, QPoint(1300, 700)},
      {"larger than the screen: top-left corner on it", {200, 100, 1800, 1000}, one, QPoint(0, 0)},
      {"larger and already at the corner", {0, 0, 1800, 1000}, one, std::nullopt},
      {"across two screens, within both together", {1800, 300, 400, 300}, two, std::nullopt},
      {"across two screens, mostly below the left one",
       {1700, 900, 400, 300},
       two,
       QPoint(1520, 780)},
      {"mostly on the right screen, below it", {2400, 850, 400, 300}, two, QPoint(2400, 620)},
      {"no screens", {5000, 5000, 10, 10}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitted_origin(c.frame, c.screens), c.at) << c.what;
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screen_fit
