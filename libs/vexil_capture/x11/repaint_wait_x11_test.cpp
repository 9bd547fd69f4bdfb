// The wait of a grab after a window of ours was drawn off the screen, against the Xvfb server of
// the x11 tests: once it ends, the screen shows what lay under our window, and drawing elsewhere
// on the screen does not hold it up.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/repaint_wait.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace {
namespace repaint_wait_x11_test {

using testing::X11Fixture;

constexpr uint32_t kOurs = 0xff0000, kUnder = 0x00ff00;

// The pixels (0xRRGGBB) of `r` on the root.
std::vector<uint32_t> root_pixels(const X11Fixture& fx, const ScreenRect& r) {
  xcb_connection_t* c = fx.conn().raw();
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, fx.conn().root(), int16_t(r.x), int16_t(r.y),
                        uint16_t(r.width), uint16_t(r.height), ~0u),
          nullptr),
      &std::free);
  std::vector<uint32_t> out;
  if (!image) return out;
  const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
  out.assign(data, data + xcb_get_image_data_length(image.get()) / 4);
  for (uint32_t& p : out) p &= 0xffffff;
  return out;
}

size_t count_of(const std::vector<uint32_t>& pixels, uint32_t rgb) {
  size_t n = 0;
  for (uint32_t p : pixels) n += p == rgb;
  return n;
}

// Another program drawing without a pause (a clock, a video) in a corner of the screen or at
// `at`, on a connection of its own, until it is destroyed.
class BusyCorner {
 public:
  explicit BusyCorner(const ScreenRect& at = {1800, 960, 100, 100}) : fx_(X11Fixture::open()) {
    if (!fx_) return;
    window_ = fx_->window(int16_t(at.x), int16_t(at.y), uint16_t(at.width), uint16_t(at.height),
                          0x0000ff);
    xcb_connection_t* c = fx_->conn().raw();
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window_, 0, nullptr);
    fx_->sync();
    thread_ = std::thread([this, c, at] {
      for (uint32_t i = 0; !stop_.load(); ++i) {
        const uint32_t colour = (i % 2) != 0 ? 0x0000ff : 0xffff00;
        xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, uint16_t(at.width), uint16_t(at.height)};
        xcb_poly_fill_rectangle(c, window_, gc_, 1, &all);
        fx_->sync();
      }
    });
  }
  xcb_window_t window() const { return window_; }
  ~BusyCorner() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  BusyCorner(const BusyCorner&) = delete;
  BusyCorner& operator=(const BusyCorner&) = delete;

 private:
  std::unique_ptr<X11Fixture> fx_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_gcontext_t gc_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RepaintWaitX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  void TearDown() override {
    if (fx_) fx_->destroy_all();
  }
  std::unique_ptr<X11Fixture> fx_;
};

// Our window (red) is drawn off the screen over the bare root or over another program's window,
// also with a third program drawing all the while elsewhere on the screen: the wait ends with
// the area drawn again, and the screen shows no pixel of ours where the window was.
TEST_F(RepaintWaitX11, AWindowDrawnOffTheScreenLeavesWhatLayUnderItToTheGrab) {
  struct Case {
    std::string name;
    bool window_under;
    bool busy_elsewhere;
  };
  const std::vector<Case> cases = {
      {"over the bare root", false, false},
      {"over another program's window", true, false},
      {"over another program's window while a third draws elsewhere", true, true},
  };
  const ScreenRect ours_at{300, 200, 400, 300};
  const ScreenRect screen{0, 0, 1920, 1080};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (tc.window_under) fx_->window(250, 150, 500, 400, kUnder);
    std::optional<BusyCorner> busy;
    if (tc.busy_elsewhere) busy.emplace();
    const xcb_window_t ours = fx_->window(int16_t(ours_at.x), int16_t(ours_at.y),
                                          uint16_t(ours_at.width), uint16_t(ours_at.height), kOurs);
    fx_->sync();
    ASSERT_EQ(count_of(root_pixels(*fx_, ours_at), kOurs), size_t(ours_at.width * ours_at.height));

    const uint64_t id = ours;
    const std::vector<uint64_t> tops = redirect_off_screen(fx_->conn().raw(), {&id, 1});
    ASSERT_EQ(tops.size(), 1u);
    ASSERT_NE(tops[0], 0u) << "the server draws the window off the screen (Composite)";
    note_windows_hidden({&ours_at, 1});
    EXPECT_EQ(wait_for_repaint({}, screen, {}), RepaintWait::Quiet);
    const std::vector<uint32_t> still = root_pixels(*fx_, ours_at);
    EXPECT_EQ(count_of(still, kOurs), 0u);
    if (tc.window_under) {
      EXPECT_EQ(count_of(still, kUnder), still.size());
    }

    redirect_back(fx_->conn().raw(), tops);
    let_window_back(id);
    fx_->sync();
    EXPECT_EQ(count_of(root_pixels(*fx_, ours_at), kOurs), still.size()) << "our window is back";
    fx_->destroy_all();
  }
}

// Our bar drawn off the screen over a pin that draws all the while (a playing clip) and that the
// grab paints out of its picture: the wait ends at once, where for the same window, not painted
// out, it waits for the drawing to stop until its bound.
TEST_F(RepaintWaitX11, WhatAWindowPaintedOutOfThePictureDrawsIsNotWaitedFor) {
  const ScreenRect bar_at{300, 200, 400, 60};
  const ScreenRect screen{0, 0, 1920, 1080};
  BusyCorner pin({250, 150, 500, 400});
  const xcb_window_t bar = fx_->window(int16_t(bar_at.x), int16_t(bar_at.y), uint16_t(bar_at.width),
                                       uint16_t(bar_at.height), kOurs);
  fx_->sync();
  const xcb_window_t pin_top = top_levels_of(fx_->conn(), {pin.window()}).front();
  ASSERT_NE(pin_top, XCB_WINDOW_NONE);
  const uint64_t id = bar;
  for (const bool painted_out : {false, true}) {
    SCOPED_TRACE(painted_out ? "the pin painted out" : "the pin in the picture");
    const std::vector<uint64_t> tops = redirect_off_screen(fx_->conn().raw(), {&id, 1});
    ASSERT_NE(tops.front(), 0u) << "the server draws the window off the screen (Composite)";
    note_windows_hidden({&bar_at, 1});
    const std::set<uint32_t> out = painted_out ? std::set<uint32_t>{pin_top} : std::set<uint32_t>{};
    EXPECT_EQ(wait_for_repaint({}, screen, {}, {}, out),
              painted_out ? RepaintWait::Quiet : RepaintWait::TimedOut);
    redirect_back(fx_->conn().raw(), tops);
    let_window_back(id);
    fx_->sync();
  }
}

}  // namespace repaint_wait_x11_test
}  // namespace
}  // namespace vexil_capture::x11
