// Stills and lists against the Xvfb server of the x11 tests (1920 × 1080, RandR, Composite), with
// fixture windows made through xcb, with or without a window manager (the fixture keeps each
// window's inside where it was asked for).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vexil_capture/content.h"
#include "vexil_capture/permissions.h"
#include "vexil_capture/sources.h"
#include "vexil_capture/still.h"
#include "vexil_capture/sys.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture {
namespace {

using testing::X11Fixture;

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kMagenta = 0xff00ff, kGrey = 0x808080;

// The BGRA pixel of a 0xRRGGBB colour, as a little-endian word.
uint32_t bgra(uint32_t rgb) { return 0xff000000u | rgb; }

uint32_t pixel(const StillImage& s, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &s.pixels[(size_t(y) * s.width + x) * 4], 4);
  return p;
}

// Every pixel of `s` in the rectangle (x0, y0, w, h) of the image has colour `rgb`.
::testing::AssertionResult filled(const StillImage& s, uint32_t x0, uint32_t y0, uint32_t w,
                                  uint32_t h, uint32_t rgb) {
  for (uint32_t y = y0; y < y0 + h; ++y) {
    for (uint32_t x = x0; x < x0 + w; ++x) {
      if (pixel(s, x, y) != bgra(rgb)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << pixel(s, x, y) << ", expected " << bgra(rgb);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Grabs `area` until two grabs in a row agree: a window manager may still be drawing frames
// (a title bar losing the focus) when a window has just been mapped.
StillImage settled_still(const CaptureTarget& area) {
  auto last = capture_still(area);
  for (int i = 0; i < 200 && last.ok(); ++i) {
    auto next = capture_still(area);
    if (!next.ok() || next->pixels == last->pixels) break;
    last = std::move(next);
  }
  EXPECT_TRUE(last.ok()) << last.error().message();
  return last.ok() ? std::move(last).value() : StillImage{};
}

// One connection for the whole suite: a window of one test never has the id of a window of an
// earlier one (the capture's content cache may still list that one).
class X11Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = X11Fixture::open().release(); }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    fx_ = shared_;
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  void TearDown() override {
    if (fx_) fx_->destroy_all();
  }
  static inline X11Fixture* shared_ = nullptr;
  X11Fixture* fx_ = nullptr;
};

TEST_F(X11Capture, AreaOfAFixtureWindowIsExactlyItsPixels) {
  fx_->quadrants(100, 100, 400, 200, kRed, kGreen, kBlue, kWhite);
  fx_->sync();
  auto still = capture_still(CaptureTarget::Area{150, 150, 200, 100});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{150, 150, 200, 100}));
  ASSERT_EQ(still->width, 200u);
  ASSERT_EQ(still->height, 100u);
  ASSERT_EQ(still->pixels.size(), 200u * 100 * 4);
  // The quadrants meet at (300, 200): column 150 and row 50 of the still.
  EXPECT_TRUE(filled(*still, 0, 0, 150, 50, kRed));
  EXPECT_TRUE(filled(*still, 150, 0, 50, 50, kGreen));
  EXPECT_TRUE(filled(*still, 0, 50, 150, 50, kBlue));
  EXPECT_TRUE(filled(*still, 150, 50, 50, 50, kWhite));
}

// A buffer handed back is filled in place when it has the right size, and whatever it held or
// however large it was, the still is the same as a capture into a new buffer.
TEST_F(X11Capture, AReusedBufferGivesTheSameStill) {
  fx_->quadrants(100, 100, 400, 200, kRed, kGreen, kBlue, kWhite);
  fx_->sync();
  const CaptureTarget area = CaptureTarget::Area{150, 150, 200, 100};
  auto fresh = capture_still(area);
  ASSERT_TRUE(fresh.ok()) << fresh.error().message();

  std::vector<uint8_t> same_size(fresh->pixels.size(), 0x00);  // alpha 0 must become 255
  const uint8_t* const storage = same_size.data();
  auto into_same = capture_still(area, {}, std::move(same_size));
  ASSERT_TRUE(into_same.ok()) << into_same.error().message();
  EXPECT_EQ(into_same->pixels.data(), storage);
  EXPECT_EQ(into_same->pixels, fresh->pixels);

  for (size_t bytes : {size_t(16), fresh->pixels.size() * 3}) {
    auto into_other = capture_still(area, {}, std::vector<uint8_t>(bytes, 0x5a));
    ASSERT_TRUE(into_other.ok()) << into_other.error().message();
    EXPECT_EQ(into_other->width, 200u);
    EXPECT_EQ(into_other->pixels, fresh->pixels) << bytes << " bytes handed back";
  }

  auto display = capture_still(CaptureTarget::Display{0}, {}, std::move(into_same->pixels));
  ASSERT_TRUE(display.ok()) << display.error().message();
  ASSERT_EQ(display->pixels.size(), size_t(display->width) * display->height * 4);
  EXPECT_TRUE(filled(*display, 150, 150, 150, 50, kRed));
}

TEST_F(X11Capture, CoveredWindowGivesItsOwnPixels) {
  const xcb_window_t target = fx_->quadrants(600, 300, 200, 200, kRed, kGreen, kBlue, kWhite);
  fx_->window(650, 350, 100, 100, kMagenta);  // covers the middle of the target
  fx_->sync();

  // The screen shows the cover.
  const StillImage screen = settled_still(CaptureTarget::Area{600, 300, 200, 200});
  ASSERT_EQ(screen.width, 200u);
  EXPECT_TRUE(filled(screen, 50, 50, 100, 100, kMagenta));

  auto still = capture_still(CaptureTarget::Window{target}, {.window_only = true});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{600, 300, 200, 200}));
  ASSERT_EQ(still->width, 200u);
  ASSERT_EQ(still->height, 200u);
  EXPECT_TRUE(filled(*still, 0, 0, 100, 100, kRed));
  EXPECT_TRUE(filled(*still, 100, 0, 100, 100, kGreen));
  EXPECT_TRUE(filled(*still, 0, 100, 100, 100, kBlue));
  EXPECT_TRUE(filled(*still, 100, 100, 100, 100, kWhite));

  // The grab leaves the screen as it was: the cover stays in front. A window manager may redraw
  // the cover's frame meanwhile (its focus), so with one only the insides are compared.
  fx_->sync();
  auto again = capture_still(CaptureTarget::Area{600, 300, 200, 200});
  ASSERT_TRUE(again.ok());
  if (!fx_->window_manager_running()) {
    EXPECT_EQ(again->pixels, screen.pixels);
  } else {
    EXPECT_TRUE(filled(*again, 50, 50, 100, 100, kMagenta));
    EXPECT_TRUE(filled(*again, 0, 0, 40, 25, kRed));
    EXPECT_TRUE(filled(*again, 160, 175, 40, 25, kWhite));
  }
}

TEST_F(X11Capture, UncoveredAndPartlyOffScreenWindows) {
  const xcb_window_t plain = fx_->quadrants(100, 600, 120, 80, kRed, kGreen, kBlue, kWhite);
  const xcb_window_t off = fx_->quadrants(1850, 900, 140, 100, kRed, kGreen, kBlue, kGrey);
  fx_->sync();

  auto a = capture_still(CaptureTarget::Window{plain}, {.window_only = true});
  ASSERT_TRUE(a.ok()) << a.error().message();
  EXPECT_EQ(a->rect, (Rect{100, 600, 120, 80}));
  EXPECT_TRUE(filled(*a, 0, 0, 60, 40, kRed));
  EXPECT_TRUE(filled(*a, 60, 40, 60, 40, kWhite));

  // 70 of its 140 columns lie past the right edge of the screen; the window comes whole.
  auto b = capture_still(CaptureTarget::Window{off}, {.window_only = true});
  ASSERT_TRUE(b.ok()) << b.error().message();
  ASSERT_EQ(b->width, 140u);
  ASSERT_EQ(b->height, 100u);
  EXPECT_TRUE(filled(*b, 0, 0, 70, 50, kRed));
  EXPECT_TRUE(filled(*b, 70, 0, 70, 50, kGreen));
  EXPECT_TRUE(filled(*b, 70, 50, 70, 50, kGrey));
}

// The content cache holds window rectangles and ids: a window moved after it was filled is
// captured where it is now and listed there, and a destroyed one leaves the list.
TEST_F(X11Capture, AMovedWindowIsCapturedWhereItIsNow) {
  const xcb_window_t w = fx_->window(200, 150, 120, 80, kBlue);
  fx_->sync();
  ASSERT_TRUE(sources::list_windows().ok());  // the cache now holds the window at (200, 150)
  auto cached_frame = [&]() -> std::optional<Rect> {
    auto content = cached_shareable_content();
    if (!content.ok()) return std::nullopt;
    for (const ContentWindow& cw : content.value()->windows)
      if (cw.id == w) return cw.frame;
    return std::nullopt;
  };
  ASSERT_EQ(cached_frame(), (Rect{200, 150, 120, 80}));

  const uint32_t to[] = {900, 500};
  xcb_configure_window(fx_->conn().raw(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
  fx_->sync();
  EXPECT_TRUE(vexil_core::testing::poll_until(
      [&] {
        return cached_frame() == Rect{900, 500, 120, 80};
      },
      std::chrono::seconds(5)));
  const StillImage shot = settled_still(CaptureTarget::Window{w});
  EXPECT_EQ(shot.rect, (Rect{900, 500, 120, 80}));
  ASSERT_EQ(shot.width, 120u);
  EXPECT_TRUE(filled(shot, 0, 0, 120, 80, kBlue));

  fx_->destroy(w);
  fx_->sync();
  EXPECT_TRUE(vexil_core::testing::poll_until([&] { return !cached_frame().has_value(); },
                                              std::chrono::seconds(5)));
}

TEST_F(X11Capture, AreaPastTheRightEdgeGivesTheOnScreenPart) {
  fx_->window(1850, 500, 70, 100, kGreen);
  fx_->sync();
  auto still = capture_still(CaptureTarget::Area{1800, 500, 300, 100});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{1800, 500, 120, 100}));
  ASSERT_EQ(still->width, 120u);
  ASSERT_EQ(still->height, 100u);
  EXPECT_TRUE(filled(*still, 50, 0, 70, 100, kGreen));
}

TEST_F(X11Capture, DisplaysAndTargetsThatDoNotExist) {
  auto whole = capture_still(CaptureTarget::Display{0});
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(whole->rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(whole->width, 1920u);
  EXPECT_EQ(whole->height, 1080u);
  for (size_t i = 3; i < whole->pixels.size(); i += 4) ASSERT_EQ(whole->pixels[i], 255);

  auto second = capture_still(CaptureTarget::Display{1});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message(),
            "capture target unavailable: display index 1 does not exist (1 displays available)");

  auto ios = capture_still(CaptureTarget::IosDevice{"00008030-001"});
  ASSERT_FALSE(ios.ok());
  EXPECT_EQ(ios.error().message(),
            "capture target unavailable: iOS device capture does not use ScreenCaptureKit");

  const xcb_window_t gone = fx_->window(10, 10, 100, 100, kGrey);
  fx_->destroy(gone);
  fx_->sync();
  auto closed = capture_still(CaptureTarget::Window{gone}, {.window_only = true});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message(), "capture target unavailable: window id " +
                                          std::to_string(gone) + " does not exist or is closed");

  auto displays = sources::list_displays();
  ASSERT_TRUE(displays.ok());
  EXPECT_EQ(*displays, (std::vector<sources::DisplaySource>{{0, 0, 0, 1920, 1080}}));
}

TEST_F(X11Capture, ListWindowsLeavesOutOwnSmallAndOverlayWindows) {
  const uint32_t own = static_cast<uint32_t>(getpid());
  const xcb_window_t untitled = fx_->window(20, 20, 300, 100, kGrey);
  fx_->set_pid(untitled, own);
  const xcb_window_t overlay = fx_->window(0, 0, 800, 600, kGrey);
  fx_->set_net_wm_name(overlay, "Vexil Overlay");
  fx_->set_pid(overlay, own);
  const xcb_window_t small = fx_->window(40, 40, 79, 79, kGrey);
  fx_->set_net_wm_name(small, "Small");
  fx_->set_pid(small, 1);
  const xcb_window_t settings = fx_->window(60, 60, 300, 100, kGrey);
  fx_->set_net_wm_name(settings, "Settings");
  fx_->set_pid(settings, own);
  const xcb_window_t nameless = fx_->window(80, 80, 300, 200, kGrey);
  fx_->set_wm_class(nameless, "fixture", "FixtureApp");
  fx_->set_pid(nameless, 1);
  const xcb_window_t latin = fx_->window(100, 100, 200, 200, kGrey);
  fx_->set_wm_name(latin, "Caf\xe9");
  const xcb_window_t hidden = fx_->window(120, 120, 300, 300, kGrey, /*map=*/false);
  fx_->set_net_wm_name(hidden, "Hidden");
  fx_->sync();

  auto list = sources::list_windows();
  ASSERT_TRUE(list.ok()) << list.error().message();
  std::vector<sources::WindowSource> ours;
  for (const auto& w : *list) {
    for (xcb_window_t id : {untitled, overlay, small, settings, nameless, latin, hidden}) {
      if (w.id == id) ours.push_back(w);
    }
  }
  // Front to back: the last mapped window is in front.
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours[0].id, latin);
  EXPECT_EQ(ours[0].title, "Café");
  EXPECT_EQ(ours[1].id, nameless);
  EXPECT_EQ(ours[1].title, "FixtureApp");
  EXPECT_EQ(ours[1].app_name, "FixtureApp");
  EXPECT_EQ(ours[1].pid, 1);
  EXPECT_EQ(ours[2].id, settings);
  EXPECT_EQ(ours[2].title, "Settings");
  EXPECT_EQ(ours[2].pid, int32_t(own));
  EXPECT_EQ(ours[2].x, 60);
  EXPECT_EQ(ours[2].width, 300u);
  EXPECT_LT(ours[0].order, ours[1].order);

  auto apps = sources::list_applications();
  ASSERT_TRUE(apps.ok());
  EXPECT_NE(std::find(apps->begin(), apps->end(), sources::AppSource{"FixtureApp", "FixtureApp"}),
            apps->end());
  EXPECT_EQ(sources::bundle_id_for_pid(1), "FixtureApp");
}

TEST_F(X11Capture, PointerWindowUnderItAndFrontmostApplication) {
  const xcb_window_t back = fx_->window(500, 500, 300, 300, kGrey);
  fx_->set_pid(back, 1);
  const xcb_window_t overlay = fx_->window(450, 450, 400, 400, kGrey);
  fx_->set_net_wm_name(overlay, "Vexil Overlay");
  fx_->set_pid(overlay, static_cast<uint32_t>(getpid()));
  xcb_warp_pointer(fx_->conn().raw(), XCB_NONE, fx_->conn().root(), 0, 0, 0, 0, 600, 650);
  fx_->sync();

  auto p = sources::cursor_event_point();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 600);
  EXPECT_EQ(p->y, 650);
  EXPECT_EQ(sources::window_under_cursor(false), std::nullopt);
  EXPECT_EQ(sources::window_under_cursor(true), back);
  EXPECT_EQ(sources::window_owner_pid(back), 1);
  EXPECT_EQ(sources::window_bounds(back), (Rect{500, 500, 300, 300}));
  EXPECT_EQ(sources::frontmost_window_at(600, 650), 1);

  // A still never shows the pointer (Xvfb draws its cursor into the screen in software).
  auto around = capture_still(CaptureTarget::Area{570, 620, 60, 60});
  ASSERT_TRUE(around.ok()) << around.error().message();
  EXPECT_TRUE(filled(*around, 0, 0, 60, 60, kGrey));

  fx_->activate(back);
  EXPECT_EQ(sys::frontmost_app_pid(), 1);
  if (!fx_->window_manager_running()) {
    xcb_set_input_focus(fx_->conn().raw(), XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    fx_->sync();
  }
}

// Override-redirect windows place themselves, and a window manager never lists them among its
// clients: they are listed where they are stacked all the same, with a manager or without. A
// foreign menu over a window is no target (the window under it is); a notification of ours is
// kept out of a still of the display without the program's windows, whatever its title says.
TEST_F(X11Capture, OverrideRedirectWindowsAreListedAsPopUps) {
  const uint32_t own = static_cast<uint32_t>(getpid());
  xcb_connection_t* c = fx_->conn().raw();
  const xcb_window_t back = fx_->window(900, 100, 400, 300, kGrey);
  fx_->set_net_wm_name(back, "Document");
  fx_->set_pid(back, 1);
  const auto popup = [&](int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t pid) {
    const xcb_window_t id = fx_->window(x, y, w, h, kBlue, /*map=*/false);
    fx_->set_override_redirect(id);
    fx_->set_pid(id, pid);
    return id;
  };
  const xcb_window_t menu = popup(950, 150, 160, 120, 1);
  const xcb_window_t toast = popup(1400, 100, 320, 60, own);
  fx_->set_net_wm_name(toast, "Screenshot saved");
  auto* role = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 14, "WM_WINDOW_ROLE"), nullptr);
  ASSERT_NE(role, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, toast, role->atom, XCB_ATOM_STRING, 8, 16,
                      "Vexil Shot Toast");
  std::free(role);
  const xcb_window_t hidden = popup(1400, 300, 200, 200, 1);
  fx_->map(menu);
  fx_->map(toast);
  fx_->sync();

  std::vector<OnScreenWindow> on_screen;
  const auto at = [&](xcb_window_t id) {
    return std::find_if(on_screen.begin(), on_screen.end(),
                        [&](const OnScreenWindow& w) { return w.number == id; });
  };
  // A window manager may still be restacking the window it has just taken in.
  vexil_core::testing::poll_until([&] {
    on_screen = sources::on_screen_windows();
    return at(menu) != on_screen.end() && at(back) != on_screen.end() && at(menu) < at(back);
  });
  ASSERT_NE(at(back), on_screen.end());
  ASSERT_NE(at(menu), on_screen.end());
  ASSERT_NE(at(toast), on_screen.end());
  EXPECT_EQ(at(hidden), on_screen.end());
  EXPECT_LT(at(menu), at(back));
  EXPECT_EQ(at(menu)->layer, x11::kLayerPopUp);
  EXPECT_EQ(at(toast)->role, "Vexil Shot Toast");
  EXPECT_EQ(at(toast)->owner_pid, int32_t(own));
  EXPECT_EQ(sources::window_bounds(menu), (Rect{950, 150, 160, 120}));

  // Over the menu the pointer picks the window under it; neither pop-up is offered in the list.
  xcb_warp_pointer(c, XCB_NONE, fx_->conn().root(), 0, 0, 0, 0, 1000, 200);
  fx_->sync();
  EXPECT_EQ(sources::window_under_cursor(true), back);
  EXPECT_EQ(sources::frontmost_window_at(1000, 200), 1);
  auto list = sources::list_windows();
  ASSERT_TRUE(list.ok()) << list.error().message();
  for (const auto& w : *list) {
    EXPECT_NE(w.id, menu);
    EXPECT_NE(w.id, toast);
  }

  x11::X11ContentProvider provider;
  auto content = provider.shareable_content(/*on_screen_only=*/true);
  ASSERT_TRUE(content.ok()) << content.error().message();
  const ContentFilter filter = display_filter_without_own_windows(0, *content, int32_t(own));
  const auto& excluded = filter.excluded_windows;
  EXPECT_NE(std::find(excluded.begin(), excluded.end(), toast), excluded.end());
  EXPECT_EQ(std::find(excluded.begin(), excluded.end(), menu), excluded.end());
}

TEST_F(X11Capture, PermissionsWhereTheServerAnswers) {
  const auto fast = permissions::probe_fast();
  EXPECT_EQ(fast.screen_recording, permissions::PermissionState::Granted);
  EXPECT_EQ(fast.input_monitoring, permissions::PermissionState::Granted);  // Xvfb has XInput 2
  EXPECT_EQ(permissions::probe_input_monitoring(), fast.input_monitoring);
  const auto full = permissions::probe();
  EXPECT_EQ(full.screen_recording, permissions::PermissionState::Granted);
}

TEST_F(X11Capture, GrabsGoThroughSharedMemory) {
  x11::X11ContentProvider provider;
  EXPECT_TRUE(provider.uses_shm());
}

}  // namespace
}  // namespace vexil_capture
