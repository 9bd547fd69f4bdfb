// Result cards on two monitors (xrandr --setmonitor on the test server): each monitor keeps its
// own stack, so a card added on one does not push up the cards of the other, and each stands
// clear of a dock along the bottom of both.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <memory>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/card/opener.h"
#include "vexil_ui/windows/screenshots/card/shot_overlay_view.h"

namespace vexil_ui::windows::screenshots::card {
namespace cards_per_monitor_test {
namespace {

bool xrandr(const QStringList& args) {
  return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
}

// Two monitors side by side; answers once Qt has both.
bool add_monitors() {
  return xrandr({"--setmonitor", "VexilCardsLeft", "960/254x1080/286+0+0", "screen"}) &&
         xrandr({"--setmonitor", "VexilCardsRight", "960/254x1080/286+960+0", "none"}) &&
         vexil_ui::testing::wait_for([] { return QGuiApplication::screens().size() == 2; });
}

// Removes the two monitors and waits until Qt has the one screen again: the suites after start
// from the screen as it was.
void remove_monitors() {
  xrandr({"--delmonitor", "VexilCardsRight"});
  xrandr({"--delmonitor", "VexilCardsLeft"});
  vexil_ui::testing::wait_for([] {
    const auto screens = QGuiApplication::screens();
    return screens.size() == 1 && screens[0]->geometry() == QRect(0, 0, 1920, 1080);
  });
}

vexil_app::shot_delivery::ShotImage shot_at(double x, double y) {
  vexil_app::shot_delivery::ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t{200} * 100 * 4, 120);
  shot.width = 200;
  shot.height = 100;
  shot.rect = {x, y, 200, 100};
  return shot;
}

TEST(CardsOnTwoMonitors, EachMonitorKeepsItsOwnStack) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  const bool two = add_monitors();
  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.overlay_auto_close_secs = 0;
  std::vector<ShotOverlayView*> cards;
  if (two) {
    cards.push_back(open_shot_overlay(*app, shot_at(100, 100)));   // left
    cards.push_back(open_shot_overlay(*app, shot_at(1100, 100)));  // right
    cards.push_back(open_shot_overlay(*app, shot_at(1300, 500)));  // right, newer
  }
  remove_monitors();
  ASSERT_TRUE(two);
  // The left card stays at the foot of its monitor; the right ones stack among themselves.
  EXPECT_EQ(cards[0]->offset(), 0);
  EXPECT_EQ(cards[2]->offset(), 0);
  EXPECT_GT(cards[1]->offset(), 0);
  EXPECT_LT(cards[0]->x(), 960);
  EXPECT_GE(cards[1]->x(), 960);
  for (auto& card : app->shot_overlays)
    if (!card.isNull()) card->close();
  app->shot_overlays.clear();
}

// A dock's strut along the bottom of both monitors: Qt's available geometry of each is the whole
// monitor (it reads no work area with several), the card stands above the dock all the same.
TEST(CardsOnTwoMonitors, EachStandsClearOfADock) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  const auto dock = fx->window(0, 1040, 1920, 40, 0x202020);
  fx->set_u32_list(dock, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                   {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
  fx->sync();
  const bool two = add_monitors();
  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.overlay_auto_close_secs = 0;
  std::vector<QRect> frames;
  if (two) {
    for (const double x : {100.0, 1100.0}) {
      ShotOverlayView* card = open_shot_overlay(*app, shot_at(x, 100));
      frames.push_back(card->frameGeometry());
    }
  }
  remove_monitors();
  fx->unmap(dock);
  fx->sync();
  ASSERT_TRUE(two);
  ASSERT_EQ(frames.size(), 2u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(frames[i].bottom() + 1, 1040);
    EXPECT_EQ(frames[i].left() >= 960, i == 1);
  }
  for (auto& card : app->shot_overlays)
    if (!card.isNull()) card->close();
  app->shot_overlays.clear();
}

}  // namespace
}  // namespace cards_per_monitor_test
}  // namespace vexil_ui::windows::screenshots::card
