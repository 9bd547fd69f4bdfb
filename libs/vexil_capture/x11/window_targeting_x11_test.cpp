// Window targeting against Xvfb, with or without a window manager.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/targeting.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::sources {
namespace {

using namespace std::chrono_literals;
using testing::FixtureWindow;
using testing::XTestInput;

const int32_t kOwn = static_cast<int32_t>(getpid());

uint32_t focused_window(xcb_connection_t* c) {
  auto* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  uint32_t w = r ? r->focus : 0;
  std::free(r);
  return w;
}

class TargetingX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  XTestInput input;
};

std::pair<int, int> pointer_at(xcb_connection_t* c) {
  auto* p = xcb_query_pointer_reply(
      c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), nullptr);
  std::pair<int, int> at{p ? p->root_x : -1, p ? p->root_y : -1};
  std::free(p);
  return at;
}

TEST_F(TargetingX11, ScrollWheelSendsOneButtonClickPerLine) {
  FixtureWindow target(200, 200, 400, 300, "target", 600);
  input.move_pointer(300, 300);
  input.sync();
  constexpr WheelStep kScrolled = WheelStep::Scrolled;
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0, 3, 2, /*negative=*/true, /*horizontal=*/false),
            kScrolled);
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0, 0, 0, false, false), kScrolled);
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0, -2, 1, false, true), kScrolled);
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0, 1, 1, true, true), kScrolled);
  target.drain();
  EXPECT_EQ(target.buttons(), (std::vector<uint8_t>{5, 5, 5, 5, 5, 5, 4, 6, 6, 7}));
  EXPECT_EQ(ignore_mouse_depth().load(), 0);
}

// The wheel at a point: the pointer is put there for the clicks and back where the user had it,
// and nothing is scrolled where another window lies in front of the one asked for, nor while the
// user holds a button.
TEST_F(TargetingX11, ScrollWheelAtAPointReachesOnlyTheWindowAskedFor) {
  FixtureWindow target(200, 200, 400, 300, "target", 600, /*unmanaged=*/true);
  FixtureWindow other(700, 200, 200, 200, "other", 601, /*unmanaged=*/true);
  input.move_pointer(800, 300);  // the user left the pointer on the other window
  input.sync();
  EXPECT_EQ(post_scroll_wheel_at(300, 300, target.id(), 1, 2, /*negative=*/true, false),
            WheelStep::Scrolled);
  EXPECT_EQ(pointer_at(target.connection()), (std::pair{800, 300}));
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0, 1, 1, /*negative=*/false, false),
            WheelStep::Scrolled);
  // A window in front of the target at the point takes nothing either.
  FixtureWindow front(250, 250, 100, 100, "in front", 602, /*unmanaged=*/true);
  EXPECT_EQ(post_scroll_wheel_at(300, 300, target.id(), 1, 3, /*negative=*/true, false),
            WheelStep::OffPage);
  EXPECT_EQ(post_scroll_wheel_at(300, 300, 0x1fffffff, 1, 1, true, false), WheelStep::OffPage);
  EXPECT_EQ(pointer_at(target.connection()), (std::pair{800, 300}));
  // The user presses a button on the other window: the step leaves the pointer under their hand.
  input.button_down(1);
  input.sync();
  EXPECT_EQ(post_scroll_wheel_at(200 + 10, 200 + 10, target.id(), 1, 1, true, false),
            WheelStep::ButtonHeld);
  EXPECT_EQ(pointer_at(target.connection()), (std::pair{800, 300}));
  input.button_up(1);
  input.sync();
  target.drain();
  other.drain();
  front.drain();
  EXPECT_EQ(target.buttons(), (std::vector<uint8_t>{5, 5, 4}));
  EXPECT_EQ(other.buttons(), (std::vector<uint8_t>{1}));
  EXPECT_TRUE(front.buttons().empty());
  EXPECT_EQ(ignore_mouse_depth().load(), 0);
}

// Over a shielded area the user's clicks and wheel reach no window; the wheel of a step still
// reaches the page at the one point left open, and the area is open again once the shield goes.
TEST_F(TargetingX11, AShieldKeepsClicksOffTheAreaButForTheWheelsPoint) {
  FixtureWindow page(200, 200, 400, 300, "page", 600, /*unmanaged=*/true);
  {
    auto shield = shield_area(Rect{200, 200, 400, 300}, 400, 350);
    ASSERT_NE(shield, nullptr);
    for (auto [x, y] : {std::pair{250, 250}, {399, 350}, {401, 350}, {400, 349}, {590, 490}}) {
      input.move_pointer(x, y);
      input.button(1);
      input.button(5);
    }
    input.sync();
    EXPECT_EQ(post_scroll_wheel_at(400, 350, page.id(), 1, 2, /*negative=*/true, false),
              WheelStep::Scrolled);
    shield->keep_on_top();
    page.drain();
    EXPECT_EQ(page.buttons(), (std::vector<uint8_t>{5, 5}));
  }
  input.move_pointer(250, 250);
  input.button(1);
  input.sync();
  page.drain();
  EXPECT_EQ(page.buttons(), (std::vector<uint8_t>{5, 5, 1}));
}

TEST_F(TargetingX11, OverlappingBurstsKeepTheOverlaysIgnoringThePointerUntilTheLastEnds) {
  FixtureWindow overlay(0, 0, 800, 600, "Vexil Overlay", kOwn);
  FixtureWindow numbered(0, 0, 100, 100, " Vexil Overlay 2 ", kOwn);
  FixtureWindow settings(0, 0, 100, 100, "Settings", kOwn);
  FixtureWindow foreign(0, 0, 100, 100, "Vexil Overlay", kOwn + 1);
  ASSERT_EQ(overlay.input_shape_rectangles(), 1);

  std::mutex mu;
  std::condition_variable cv;
  bool first_in = false, release_first = false;
  std::thread first([&] {
    IgnoreMouseScope scope;
    std::unique_lock lock(mu);
    first_in = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release_first; });
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return first_in; });
  }
  EXPECT_EQ(overlay.input_shape_rectangles(), 0);
  {
    IgnoreMouseScope second;
    {
      std::lock_guard lock(mu);
      release_first = true;
    }
    cv.notify_all();
    first.join();  // the first burst ends while the second still runs
    EXPECT_EQ(ignore_mouse_depth().load(), 1);
    EXPECT_EQ(overlay.input_shape_rectangles(), 0);
    EXPECT_EQ(numbered.input_shape_rectangles(), 0);
    EXPECT_EQ(settings.input_shape_rectangles(), 1);
    EXPECT_EQ(foreign.input_shape_rectangles(), 1);
  }
  EXPECT_EQ(ignore_mouse_depth().load(), 0);
  EXPECT_EQ(overlay.input_shape_rectangles(), 1);
  EXPECT_EQ(numbered.input_shape_rectangles(), 1);
}

TEST_F(TargetingX11, ActivatePidRaisesAndFocusesItsWindow) {
  FixtureWindow first(100, 100, 300, 300, "first", 601);
  FixtureWindow second(150, 150, 300, 300, "second", 602);
  // The second application in front to begin with: a window manager focuses new windows a moment
  // after showing them, which could otherwise land after the request.
  second.activate();
  activate_pid(601);
  // At once without a window manager; once it has acted on the request with one.
  EXPECT_TRUE(vexil_core::testing::poll_until([&] {
    return focused_window(first.connection()) == first.id();
  })) << focused_window(first.connection());
  // Stacked above the second window now: the point they share is the first's.
  input.move_pointer(200, 200);
  input.button(1);
  input.sync();
  first.drain();
  second.drain();
  EXPECT_EQ(first.buttons(), std::vector<uint8_t>{1});
  EXPECT_TRUE(second.buttons().empty());
  // Nothing for pid 0, for the program itself, or for the application already in front.
  activate_pid(0);
  activate_pid(kOwn);
  activate_pid(601);
  EXPECT_EQ(focused_window(first.connection()), first.id());
}

TEST_F(TargetingX11, FocusScrollTargetLooksThroughOwnOverlaysAndClicksTheWindowBelow) {
  forget_scroll_zorder();
  FixtureWindow target(100, 100, 400, 300, "document", 700);
  FixtureWindow overlay(0, 0, 1000, 800, "Vexil Overlay", kOwn);  // in front, over the target
  auto chosen = focus_scroll_target(200, 200, /*click=*/true, std::nullopt);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->window, target.id());
  EXPECT_EQ(chosen->pid, 700);
  EXPECT_EQ(chosen->rect, (Rect{100, 100, 400, 300}));
  EXPECT_EQ(scroll_target_pid().load(), 700);
  EXPECT_EQ(focused_window(target.connection()), target.id());
  target.drain();
  overlay.drain();
  EXPECT_EQ(target.buttons(), std::vector<uint8_t>{1});
  EXPECT_TRUE(overlay.buttons().empty());
  EXPECT_EQ(overlay.input_shape_rectangles(), 1);  // the pointer is the overlay's again
}

TEST_F(TargetingX11, FocusScrollTargetWithoutAWindowThereMovesThePointerOnly) {
  forget_scroll_zorder();
  FixtureWindow elsewhere(1500, 900, 100, 100, "elsewhere", 701);
  EXPECT_FALSE(focus_scroll_target(300, 400, /*click=*/true, std::nullopt));
  auto* p = xcb_query_pointer_reply(
      elsewhere.connection(),
      xcb_query_pointer(elsewhere.connection(),
                        xcb_setup_roots_iterator(xcb_get_setup(elsewhere.connection())).data->root),
      nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->root_x, 300);
  EXPECT_EQ(p->root_y, 400);
  std::free(p);
  elsewhere.drain();
  EXPECT_TRUE(elsewhere.buttons().empty());
}

TEST_F(TargetingX11, DocumentApplicationsAreNotClickedInto) {
  forget_scroll_zorder();
  FixtureWindow sheet(100, 100, 400, 300, "budget", 703);
  sheet.set_wm_class("et", "cn.wps.moffice.et");
  auto chosen = focus_scroll_target(250, 250, /*click=*/true, std::nullopt);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->window, sheet.id());
  sheet.drain();
  EXPECT_TRUE(sheet.buttons().empty());
  EXPECT_EQ(focused_window(sheet.connection()), sheet.id());
}

TEST_F(TargetingX11, InjectionIsAvailableAndThePointerIsWarped) {
  EXPECT_TRUE(input_injection_available());
  FixtureWindow probe(1500, 900, 100, 100, "probe", 704);
  auto pointer = [&] {
    xcb_connection_t* c = probe.connection();
    auto* p = xcb_query_pointer_reply(
        c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), nullptr);
    std::pair<int, int> at{p ? p->root_x : -1, p ? p->root_y : -1};
    std::free(p);
    return at;
  };
  warp_pointer(410.4, 300.6);
  EXPECT_EQ(pointer(), (std::pair{410, 301}));
  warp_pointer(std::nan(""), 5);  // ignored
  EXPECT_EQ(pointer(), (std::pair{410, 301}));
  warp_pointer(20, 30);
  EXPECT_EQ(pointer(), (std::pair{20, 30}));
}

TEST(AccessibilityX11, WithoutAnAccessibilityBusNothingIsFound) {
  using vexil_core::testing::ScopedEnv;
  ScopedEnv bus("AT_SPI_BUS_ADDRESS", std::nullopt);
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_FALSE(
      ui_element_chain_at(static_cast<int32_t>(getppid()), 1, Rect{0, 0, 500, 500}, 10, 10));
}

}  // namespace
}  // namespace vexil_capture::sources
