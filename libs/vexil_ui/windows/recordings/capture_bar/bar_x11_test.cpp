// The capture bar on a real X server: where it lands on the primary screen, that a chip click
// leaves the keyboard focus alone, and that its menu opens above where the server has the bar
// and keeps its bottom edge there when its list shrinks it.
#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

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
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/menu.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/recordings/capture_bar/view.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::capture_bar {
namespace {

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

struct X11First {
  X11First() { testing::x11_qt_app(); }
};

// The screen at w × h through RandR while it lives (a mode of that size added to the output for
// it, as a display that changes resolution), then put back as it was.
class ResizedScreen {
 public:
  ResizedScreen(uint16_t w, uint16_t h) : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    auto* res = xcb_randr_get_screen_resources_current_reply(
        c_, xcb_randr_get_screen_resources_current(c_, screen_->root), nullptr);
    if (res == nullptr || res->num_crtcs == 0) {
      std::free(res);
      return;
    }
    crtc_ = xcb_randr_get_screen_resources_current_crtcs(res)[0];
    std::free(res);
    auto* crtc = xcb_randr_get_crtc_info_reply(
        c_, xcb_randr_get_crtc_info(c_, crtc_, XCB_CURRENT_TIME), nullptr);
    if (crtc == nullptr || crtc->num_outputs == 0) {
      std::free(crtc);
      return;
    }
    output_ = xcb_randr_get_crtc_info_outputs(crtc)[0];
    old_mode_ = crtc->mode;
    std::free(crtc);
    old_ = {screen_->width_in_pixels, screen_->height_in_pixels, screen_->width_in_millimeters,
            screen_->height_in_millimeters};
    const std::string name = "glimmet-test-" + std::to_string(w) + "x" + std::to_string(h);
    xcb_randr_mode_info_t info{};
    info.width = info.hsync_start = info.hsync_end = info.htotal = w;
    info.height = info.vsync_start = info.vsync_end = info.vtotal = h;
    info.dot_clock = uint32_t(w) * h * 60;
    info.name_len = uint16_t(name.size());
    auto* made = xcb_randr_create_mode_reply(
        c_, xcb_randr_create_mode(c_, screen_->root, info, info.name_len, name.data()), nullptr);
    if (made == nullptr) return;
    mode_ = made->mode;
    std::free(made);
    xcb_randr_add_output_mode(c_, output_, mode_);
    ok_ = set_crtc(mode_) && set_size({w, h, uint16_t(old_.mm_w * w / old_.w),
                                       uint16_t(old_.mm_h * h / old_.h)});
  }
  ~ResizedScreen() {
    if (mode_ != 0) {
      // Larger again: the screen grows before the display takes its old mode.
      set_size(old_);
      set_crtc(old_mode_);
      xcb_randr_delete_output_mode(c_, output_, mode_);
      xcb_randr_destroy_mode(c_, mode_);
    }
    sync();
    xcb_disconnect(c_);
  }
  bool ok() const { return ok_; }

 private:
  struct Size {
    uint16_t w, h, mm_w, mm_h;
  };
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  bool set_crtc(xcb_randr_mode_t mode) {
    auto* r = xcb_randr_set_crtc_config_reply(
        c_,
        xcb_randr_set_crtc_config(c_, crtc_, XCB_CURRENT_TIME, XCB_CURRENT_TIME, 0, 0, mode,
                                  XCB_RANDR_ROTATION_ROTATE_0, 1, &output_),
        nullptr);
    const bool done = r != nullptr && r->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    std::free(r);
    return done;
  }
  bool set_size(Size size) {
    return xcb_request_check(c_, xcb_randr_set_screen_size_checked(c_, screen_->root, size.w,
                                                                   size.h, size.mm_w,
                                                                   size.mm_h)) == nullptr;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_randr_crtc_t crtc_ = 0;
  xcb_randr_output_t output_ = 0;
  xcb_randr_mode_t old_mode_ = 0;
  xcb_randr_mode_t mode_ = 0;
  Size old_{};
  bool ok_ = false;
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
