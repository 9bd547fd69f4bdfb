// The capture bar on a real X server: where it lands on the primary screen, that a chip click
// leaves the keyboard focus alone, and that its menu opens above where the server has the bar
// and keeps its bottom edge there when its list shrinks it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/resized_screen.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

using vexil_ui::testing::ResizedScreen;
using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

struct X11First {
  X11First() { testing::x11_qt_app(); }
};

class CaptureBarX11 : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.save_dir = shots_.path().string();
  }
  void TearDown() override {
    close(*app_);
    run_for(50);
  }
  X11First first_;
  vexil_app::settings::testing::TempDir shots_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
};

TEST_F(CaptureBarX11, LandsAboveTheBottomCentreAndItsMenuAboveIt) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  const PointF want = bar_origin(d.x(), d.y(), d.width(), d.height(), 423, 64);
  std::optional<QPointF> at;
  ASSERT_TRUE(wait_for([&] {
    at = x11::window_origin_on_root(bar);
    return at && std::abs(at->x() - want.x) <= 1 && std::abs(at->y() - want.y) <= 1;
  })) << (at ? at->x() : -1)
      << "," << (at ? at->y() : -1);
  EXPECT_EQ(bar->size(), QSize(423, 64));
  EXPECT_FALSE(bar->isActiveWindow()) << "the bar never takes the keyboard";

  toggle_dropdown(*bar, DropdownKind::Home, 397);
  auto* menu = qobject_cast<DropdownView*>(app_->bar_dropdown_window.data());
  ASSERT_NE(menu, nullptr);
  const PointF menu_at = dropdown_origin(at->x(), at->y(), 397, 408);
  EXPECT_NEAR(menu->x(), menu_at.x, 1);
  EXPECT_NEAR(menu->y(), menu_at.y, 1);
  // No shots: it shrinks to its empty line, its bottom edge still 6 above the bar where the
  // server has it.
  std::optional<QPointF> menu_origin;
  EXPECT_TRUE(wait_for([&] {
    menu_origin = x11::window_origin_on_root(menu);
    return menu->size() == QSize(300, 104) && menu_origin &&
           std::abs(menu_origin->y() + 104 - (at->y() - 6)) <= 1;
  })) << menu->width()
      << "x" << menu->height() << " at y " << (menu_origin ? menu_origin->y() : -1);
  // A chip click on the bar (which takes no focus) closes the menu before the shot and leaves
  // the keyboard where it was.
  EXPECT_TRUE(wait_for([&] { return menu->isVisible(); }));
  bar->findChild<QToolButton*>(QStringLiteral("shot-previous"))->click();
  run_for(50);
  EXPECT_TRUE(app_->bar_dropdown_window.isNull());
  EXPECT_FALSE(bar->isActiveWindow());
}

// The screen changes size under the bar: it moves to the new bottom edge, and back again.
TEST_F(CaptureBarX11, FollowsTheScreenWhenItChangesSize) {
  CaptureBarView* bar = open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return bar->isVisible() && x11::window_origin_on_root(bar); }));
  std::optional<QPointF> at;
  auto lands_on = [&](int screen_width, int screen_height) {
    const PointF want = bar_origin(0, 0, screen_width, screen_height, bar->width(), bar->height());
    return wait_for([&] {
      at = x11::window_origin_on_root(bar);
      return at && std::abs(at->x() - want.x) <= 1 && std::abs(at->y() - want.y) <= 1;
    });
  };
  ASSERT_TRUE(lands_on(1920, 1080));
  {
    ResizedScreen smaller(1600, 900);
    ASSERT_TRUE(smaller.ok()) << "the server cannot change the screen's size";
    ASSERT_TRUE(wait_for(
        [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1600, 900); }));
    EXPECT_TRUE(lands_on(1600, 900)) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
  }
  ASSERT_TRUE(wait_for(
      [] { return QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1920, 1080); }));
  EXPECT_TRUE(lands_on(1920, 1080)) << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::capture_bar
