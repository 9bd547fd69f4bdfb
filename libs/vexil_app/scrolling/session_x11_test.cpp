// Scrolling captures on the Xvfb server: a client window of another process id shows part of a
// noise page and moves it 40 pixels for each wheel click, redrawing at once. An Auto capture over
// it must give back the whole page.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <thread>

#include "vexil_app/scrolling/session.h"
#include "vexil_app/testing/noise_page.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/servers.h"

namespace vexil_app::scrolling {
namespace {

using vexil_app::testing::noise_page;
using vexil_app::testing::stacked;
using vexil_capture::testing::X11Fixture;

constexpr int kX = 100, kY = 100;
constexpr uint32_t kViewW = 800, kViewH = 600, kClick = 40;
constexpr uint32_t kOtherPid = 4321;

// A window that shows `toolbar` (fixed, `toolbar_rows` high) above a view of `page`, and scrolls
// the page with buttons 4 and 5 (6 and 7 when `sideways`).
class ScrollingClient {
 public:
  ScrollingClient(std::vector<uint8_t> page, uint32_t page_w, uint32_t page_h, bool sideways,
                  std::vector<uint8_t> toolbar = {}, uint32_t toolbar_rows = 0)
      : fx_(X11Fixture::open()),
        page_(std::move(page)),
        toolbar_(std::move(toolbar)),
        page_w_(page_w),
        page_h_(page_h),
        toolbar_rows_(toolbar_rows),
        sideways_(sideways) {
    if (!fx_) return;
    xcb_connection_t* c = fx_->conn().raw();
    window_ = fx_->window(kX, kY, kViewW, kViewH, 0x000000, /*map=*/false);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &events);
    fx_->set_net_wm_name(window_, "reader");
    fx_->set_pid(window_, kOtherPid);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window_, 0, nullptr);
    fx_->map(window_);
    draw();
    fx_->sync();
    thread_ = std::thread([this] { loop(); });
  }
  ~ScrollingClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return fx_ != nullptr; }
  uint32_t clicks() const { return clicks_; }

 private:
  uint32_t max_offset() const {
    return sideways_ ? page_w_ - kViewW : page_h_ - (kViewH - toolbar_rows_);
  }
  void draw() {
    xcb_connection_t* c = fx_->conn().raw();
    constexpr uint32_t kStrip = 40;  // rows per request, well below the request size limit
    std::vector<uint8_t> strip(size_t{kViewW} * kStrip * 4);
    for (uint32_t y0 = 0; y0 < kViewH; y0 += kStrip) {
      for (uint32_t y = y0; y < y0 + kStrip; ++y) {
        uint8_t* out = strip.data() + size_t{y - y0} * kViewW * 4;
        const uint8_t* from;
        if (y < toolbar_rows_) {
          from = toolbar_.data() + size_t{y} * kViewW * 4;
        } else if (sideways_) {
          from = page_.data() + (size_t{y} * page_w_ + offset_) * 4;
        } else {
          from = page_.data() + size_t{y - toolbar_rows_ + offset_} * page_w_ * 4;
        }
        std::copy(from, from + size_t{kViewW} * 4, out);
      }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, kViewW, kStrip, 0,
                    static_cast<int16_t>(y0), 0, fx_->conn().screen().root_depth,
                    static_cast<uint32_t>(strip.size()), strip.data());
    }
    xcb_flush(c);
  }
  void loop() {
    xcb_connection_t* c = fx_->conn().raw();
    while (!stop_) {
      pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&pfd, 1, 20);
      bool redraw = false;
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_EXPOSE) redraw = true;
        if (type == XCB_BUTTON_PRESS) {
          const uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(ev)->detail;
          const bool forward = button == (sideways_ ? 7 : 5);
          const bool back = button == (sideways_ ? 6 : 4);
          if (forward) offset_ = std::min(offset_ + kClick, max_offset());
          if (back) offset_ = offset_ >= kClick ? offset_ - kClick : 0;
          if (forward || back) ++clicks_;
          redraw = redraw || forward || back;
        }
        std::free(ev);
      }
      if (redraw) draw();
    }
  }

  std::unique_ptr<X11Fixture> fx_;
  std::vector<uint8_t> page_, toolbar_;
  uint32_t page_w_, page_h_, toolbar_rows_;
  bool sideways_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  uint32_t offset_ = 0;
  std::atomic<uint32_t> clicks_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

ScrollResult capture_auto(bool horizontal) {
  auto session = ScrollCaptureSession::begin({{kX, kY, kViewW, kViewH},
                                              std::make_shared<ScrollControl>(),
                                              nullptr,
                                              32768,
                                              horizontal,
                                              ScrollMode::Auto});
  EXPECT_TRUE(session) << session.error().message();
  if (!session) return {};
  auto result = std::move(*session).run();
  EXPECT_TRUE(result) << result.error().message();
  return result ? std::move(*result) : ScrollResult{};
}

class ScrollSessionX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X11Fixture::open()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    vexil_core::testing::start_log_capture();
  }
};

TEST_F(ScrollSessionX11, AutoCaptureScrollsThroughTheWholePage) {
  const auto page = noise_page(kViewW, 6000, 21);
  ScrollingClient client(page, kViewW, 6000, false);
  ASSERT_TRUE(client.ok());
  ScrollResult r = capture_auto(false);
  EXPECT_EQ(r.width, 800u);
  EXPECT_EQ(r.height, 6000u);
  EXPECT_TRUE(r.grew);
  EXPECT_FALSE(r.full);
  EXPECT_TRUE(r.pixels == page);  // alpha 255 throughout, like the page
  EXPECT_EQ(vexil_capture::sources::SCROLL_TARGET_PID.load(), int32_t{kOtherPid});
  const auto log = vexil_core::testing::captured_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "scroll.session: auto done reason=match_not_found size=800x6000 grew=true");
}

TEST_F(ScrollSessionX11, AFixedToolbarAppearsOnceAboveThePage) {
  const auto page = noise_page(kViewW, 6000, 22);
  const auto toolbar = noise_page(kViewW, 60, 23);
  ScrollingClient client(page, kViewW, 6000, false, toolbar, 60);
  ASSERT_TRUE(client.ok());
  ScrollResult r = capture_auto(false);
  EXPECT_EQ(r.width, 800u);
  EXPECT_EQ(r.height, 6060u);
  EXPECT_TRUE(r.pixels == stacked(toolbar, page));
}

TEST_F(ScrollSessionX11, SidewaysCaptureScrollsRight) {
  const auto page = noise_page(6000, kViewH, 24);
  ScrollingClient client(page, 6000, kViewH, true);
  ASSERT_TRUE(client.ok());
  ScrollResult r = capture_auto(true);
  EXPECT_EQ(r.width, 6000u);
  EXPECT_EQ(r.height, 600u);
  EXPECT_TRUE(r.grew);
  EXPECT_TRUE(r.pixels == page);
  const auto log = vexil_core::testing::captured_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "scroll.session: auto done reason=match_not_found size=6000x600 grew=true");
}

}  // namespace
}  // namespace vexil_app::scrolling
