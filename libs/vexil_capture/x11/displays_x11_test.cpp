// Displays in points and pixels against the Xvfb server of the x11 tests (1920 × 1080): a scale
// of 2 as the interface's toolkit would draw with, and two monitors set with RandR, through the
// stills and the area stream.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "vexil_capture/content.h"
#include "vexil_capture/still.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/content_provider.h"
#include "vexil_capture/x11/displays.h"
#include "vexil_capture/x11/screen_stream.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace displays_test {
namespace {

using namespace std::chrono_literals;
using testing::X11Fixture;
using vexil_core::testing::poll_until;

constexpr uint32_t kRed = 0xd02020, kGreen = 0x20c040, kBlue = 0x2040e0, kYellow = 0xf0e010;

uint32_t pixel(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &bgra[(size_t(y) * width + x) * 4], 4);
  return p & 0xffffffu;
}

void refresh_displays() {
  auto backend = default_backend();
  if (auto fresh = backend.provider.shareable_content(false))
    backend.cache.store_shareable_content(std::move(*fresh));
}

// Root pixels as the screen shows them now.
std::vector<uint8_t> root_pixels(const Connection& conn, int32_t x, int32_t y, uint32_t w,
                                 uint32_t h) {
  X11ContentProvider provider;
  ContentDisplay whole;
  whole.pixel_width = conn.screen().width_in_pixels;
  whole.pixel_height = conn.screen().height_in_pixels;
  auto grabbed = provider.grab_display(whole, PixelRect{uint32_t(x), uint32_t(y), w, h}, {});
  EXPECT_TRUE(grabbed.ok());
  return grabbed.ok() ? grabbed->pixels : std::vector<uint8_t>{};
}

bool xrandr(const std::string& args) {
  return std::system(("xrandr " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// Two RandR monitors side by side on the server while it lives, as `xrandr --setmonitor` makes
// them (the fixture's connection keeps the server from resetting, which would drop them).
class TwoMonitors {
 public:
  TwoMonitors() {
    ok_ = xrandr("--setmonitor VexilDisplaysLeft 960/254x1080/286+0+0 screen") &&
          xrandr("--setmonitor VexilDisplaysRight 960/254x1080/286+960+0 none");
  }
  ~TwoMonitors() {
    xrandr("--delmonitor VexilDisplaysRight");
    xrandr("--delmonitor VexilDisplaysLeft");
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

class Displays : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    // A pattern across the screen: four colours meeting at root pixel (960, 540).
    pattern_ = fx_->quadrants(0, 0, 1920, 1080, kRed, kGreen, kBlue, kYellow);
    fx_->set_override_redirect(pattern_);
    fx_->map(pattern_);
    // The pointer away from the areas captured (a stream draws it).
    xcb_warp_pointer(fx_->conn().raw(), XCB_NONE, fx_->conn().root(), 0, 0, 0, 0, 5, 5);
    fx_->sync();
  }
  void TearDown() override {
    set_monitor_scales({});
    if (fx_) fx_->destroy_all();
    refresh_displays();
  }
  std::unique_ptr<X11Fixture> fx_;
  uint32_t pattern_ = 0;
};

// At a scale of 2 a display's points are half its pixels, an area in points is captured at full
// pixels from the place it names, and the window list and the pointer are given in points.
TEST_F(Displays, AtScaleTwoPointsAreHalfThePixels) {
  set_monitor_scales({{0, 0, 1920, 1080, 2.0}});
  X11ContentProvider provider;
  auto content = provider.shareable_content(false);
  ASSERT_TRUE(content.ok());
  ASSERT_EQ(content->displays.size(), 1u);
  const ContentDisplay& d = content->displays[0];
  EXPECT_EQ(d.bounds, (Rect{0, 0, 960, 540}));
  EXPECT_EQ(d.pixel_width, 1920u);
  EXPECT_EQ(d.pixel_height, 1080u);
  for (const ContentWindow& w : content->windows) {
    if (w.id != pattern_) continue;
    EXPECT_EQ(w.frame, (Rect{0, 0, 960, 540}));
  }
  EXPECT_EQ(pixels_to_points(content->displays, Point{300, 200}).x, 150);
  EXPECT_EQ(points_to_pixels(content->displays, Point{150, 100}).y, 200);

  refresh_displays();
  // 200 × 150 points at (430, 220) are 400 × 300 pixels at (860, 440), over the crossing.
  auto still = capture_still(CaptureTarget::Area{430, 220, 200, 150});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{430, 220, 200, 150}));
  ASSERT_EQ(still->width, 400u);
  ASSERT_EQ(still->height, 300u);
  EXPECT_EQ(still->pixels, root_pixels(fx_->conn(), 860, 440, 400, 300));
  EXPECT_EQ(pixel(still->pixels, 400, 99, 99), kRed);
  EXPECT_EQ(pixel(still->pixels, 400, 100, 99), kGreen);
  EXPECT_EQ(pixel(still->pixels, 400, 99, 100), kBlue);
  EXPECT_EQ(pixel(still->pixels, 400, 100, 100), kYellow);

  // The whole display is its pixels.
  auto whole = capture_still(CaptureTarget::Display{0});
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->width, 1920u);
  EXPECT_EQ(whole->rect, (Rect{0, 0, 960, 540}));
}

// An area recording at a scale of 2 streams the place in pixels, at full pixels.
TEST_F(Displays, AtScaleTwoAnAreaStreamReadsItsPlaceAtFullPixels) {
  set_monitor_scales({{0, 0, 1920, 1080, 2.0}});
  X11ContentProvider provider;
  ShareableContentCache cache(provider);
  X11ScreenCapturer capturer({provider, cache}, clock::SessionClock::start_now(), {}, std::nullopt);
  std::mutex mu;
  VideoFrame last;
  ASSERT_TRUE(capturer
                  .start(
                      CaptureTarget::Area{430, 220, 200, 150},
                      [&](VideoFrame f) {
                        std::lock_guard lock(mu);
                        last = std::move(f);
                      },
                      [](CaptureEvent) {})
                  .ok());
  ASSERT_TRUE(poll_until(
      [&] {
        std::lock_guard lock(mu);
        return !last.bgra.empty();
      },
      10s));
  ASSERT_TRUE(capturer.stop().ok());
  EXPECT_EQ(last.width, 400u);
  EXPECT_EQ(last.height, 300u);
  EXPECT_EQ(last.bgra, root_pixels(fx_->conn(), 860, 440, 400, 300));
}

// Two monitors side by side: listed in the server's order, an area across their boundary is
// captured whole, and a display past the last does not exist.
TEST_F(Displays, AnAreaAcrossTwoMonitorsIsCapturedWhole) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  fx_->sync();
  refresh_displays();
  auto content = cached_shareable_content();
  ASSERT_TRUE(content.ok());
  ASSERT_EQ((*content)->displays.size(), 2u);
  EXPECT_EQ((*content)->displays[0].bounds, (Rect{0, 0, 960, 1080}));
  EXPECT_EQ((*content)->displays[1].bounds, (Rect{960, 0, 960, 1080}));

  auto still = capture_still(CaptureTarget::Area{660, 400, 600, 300});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{660, 400, 600, 300}));
  ASSERT_EQ(still->width, 600u);
  ASSERT_EQ(still->height, 300u);
  EXPECT_EQ(still->pixels, root_pixels(fx_->conn(), 660, 400, 600, 300));

  // Each display number names its own monitor.
  for (uint32_t id : {0u, 1u}) {
    auto shot = capture_still(CaptureTarget::Display{id});
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot->rect, (*content)->displays[id].bounds);
    EXPECT_EQ(shot->pixels, root_pixels(fx_->conn(), int32_t(960 * id), 0, 960, 1080));
  }
}

// Three monitors in a row: the last keeps its number when the middle one is removed (the list
// then has it second), the middle one takes its own again when it comes back (listed last now),
// and a number names its monitor for a capture all along.
TEST_F(Displays, AMonitorKeepsItsNumberWhenAnotherIsRemovedAndAddedBack) {
  const auto add_middle = [] {
    return xrandr("--setmonitor VexilNumbersB 640/169x1080/286+640+0 none");
  };
  const bool three = xrandr("--setmonitor VexilNumbersA 640/169x1080/286+0+0 screen") &&
                     add_middle() &&
                     xrandr("--setmonitor VexilNumbersC 640/169x1080/286+1280+0 none");
  struct Remove {
    ~Remove() {
      for (const char* name : {"VexilNumbersC", "VexilNumbersB", "VexilNumbersA"})
        xrandr(std::string("--delmonitor ") + name);
    }
  } remove;
  ASSERT_TRUE(three);
  // The session's number of each monitor now, by its left edge.
  const auto listed = [] {
    refresh_displays();
    std::map<int32_t, uint32_t> by_left;
    if (auto content = cached_shareable_content())
      for (size_t i = 0; i < (*content)->displays.size(); ++i)
        by_left[(*content)->displays[i].pixel_x] = display_id_at(**content, i);
    return by_left;
  };
  const std::map<int32_t, uint32_t> first = listed();
  ASSERT_EQ(first.size(), 3u);
  std::set<uint32_t> distinct;
  for (const auto& [left, id] : first) distinct.insert(id);
  EXPECT_EQ(distinct.size(), 3u);

  ASSERT_TRUE(xrandr("--delmonitor VexilNumbersB"));
  const std::map<int32_t, uint32_t> without = listed();
  ASSERT_EQ(without.size(), 2u);
  EXPECT_EQ(without.at(0), first.at(0));
  EXPECT_EQ(without.at(1280), first.at(1280));
  // The last monitor's number still takes the last monitor; the middle one's takes nothing.
  auto last = capture_still(CaptureTarget::Display{first.at(1280)});
  ASSERT_TRUE(last.ok()) << last.error().message();
  EXPECT_EQ(last->pixels, root_pixels(fx_->conn(), 1280, 0, 640, 1080));
  EXPECT_FALSE(capture_still(CaptureTarget::Display{first.at(640)}).ok());

  ASSERT_TRUE(add_middle());
  EXPECT_EQ(listed(), first);
  auto middle = capture_still(CaptureTarget::Display{first.at(640)});
  ASSERT_TRUE(middle.ok()) << middle.error().message();
  EXPECT_EQ(middle->pixels, root_pixels(fx_->conn(), 640, 0, 640, 1080));
}

}  // namespace
}  // namespace displays_test
}  // namespace vexil_capture::x11
