// Scrolling captures on the Xvfb server: a client window of another process id (or of none) shows
// part of a page and moves it 40 pixels for each wheel click, redrawing at once. An Auto capture
// over it, or a Manual one while the test scrolls, must give back the whole page.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <optional>
#include <sstream>
#include <thread>

#include "vexil_app/scrolling/session.h"
#include "vexil_app/testing/lines_page.h"
#include "vexil_app/testing/noise_page.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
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
                  std::vector<uint8_t> toolbar = {}, uint32_t toolbar_rows = 0,
                  bool with_pid = true, uint32_t click = kClick)
      : fx_(X11Fixture::open()),
        page_(std::move(page)),
        toolbar_(std::move(toolbar)),
        page_w_(page_w),
        page_h_(page_h),
        toolbar_rows_(toolbar_rows),
        click_(click),
        sideways_(sideways) {
    if (!fx_) return;
    xcb_connection_t* c = fx_->conn().raw();
    window_ = fx_->window(kX, kY, kViewW, kViewH, 0x000000, /*map=*/false);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &events);
    fx_->set_net_wm_name(window_, "reader");
    if (with_pid) fx_->set_pid(window_, kOtherPid);  // Tk and Xt windows carry none
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window_, 0, nullptr);
    back_ = xcb_generate_id(c);
    xcb_create_pixmap(c, fx_->conn().screen().root_depth, back_, window_, kViewW, kViewH);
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
  // From now on each repaint waits `pause` after every band of rows it draws (a slow toolkit).
  void draw_slowly(std::chrono::milliseconds pause) { strip_pause_ms_ = uint32_t(pause.count()); }
  // From now on the wheel does not move the page.
  void freeze() { frozen_ = true; }
  // From now on a band of `rows` rows at `top` blinks dark and light every `period`.
  void blink(uint32_t top, uint32_t rows, std::chrono::milliseconds period) {
    blink_top_ = top;
    blink_rows_ = rows;
    blink_period_ms_ = uint32_t(period.count());
  }
  uint32_t blinks() const { return blinks_; }
  uint32_t offset() const { return offset_; }
  uint32_t max_offset() const {
    return sideways_ ? page_w_ - kViewW : page_h_ - (kViewH - toolbar_rows_);
  }
  // Draws the view. A window that draws slowly shows each band as it is drawn; otherwise the
  // view is drawn off the screen and shown at once, as a toolkit's double buffer does: a client
  // thread held up halfway (a loaded machine) would leave the window half drawn.
  void draw() {
    xcb_connection_t* c = fx_->conn().raw();
    const bool slowly = strip_pause_ms_ > 0;
    const xcb_drawable_t target = slowly ? window_ : back_;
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
        if (blink_on_ && y >= blink_top_ && y < blink_top_ + blink_rows_)
          for (uint32_t x = 0; x < kViewW; ++x) out[size_t{x} * 4] = out[size_t{x} * 4 + 1] = 0;
      }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc_, kViewW, kStrip, 0,
                    static_cast<int16_t>(y0), 0, fx_->conn().screen().root_depth,
                    static_cast<uint32_t>(strip.size()), strip.data());
      if (const uint32_t pause = strip_pause_ms_) {
        xcb_flush(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      }
    }
    if (!slowly) xcb_copy_area(c, back_, window_, gc_, 0, 0, 0, 0, kViewW, kViewH);
    xcb_flush(c);
  }
  void loop() {
    xcb_connection_t* c = fx_->conn().raw();
    auto last_blink = std::chrono::steady_clock::now();
    while (!stop_) {
      pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&pfd, 1, 20);
      bool redraw = false;
      if (const uint32_t period = blink_period_ms_;
          period > 0 &&
          std::chrono::steady_clock::now() - last_blink >= std::chrono::milliseconds(period)) {
        last_blink = std::chrono::steady_clock::now();
        blink_on_ = !blink_on_;
        ++blinks_;
        redraw = true;
      }
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_EXPOSE) redraw = true;
        if (type == XCB_BUTTON_PRESS) {
          const uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(ev)->detail;
          const bool forward = !frozen_ && button == (sideways_ ? 7 : 5);
          const bool back = !frozen_ && button == (sideways_ ? 6 : 4);
          if (forward) offset_ = std::min(offset_ + click_, max_offset());
          if (back) offset_ = offset_ >= click_ ? offset_ - click_ : 0;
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
  uint32_t page_w_, page_h_, toolbar_rows_, click_;
  bool sideways_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_pixmap_t back_ = 0;  // where a window that draws at once draws its view first
  std::atomic<uint32_t> offset_{0};
  std::atomic<uint32_t> clicks_{0};
  std::atomic<uint32_t> strip_pause_ms_{0};
  std::atomic<bool> frozen_{false};
  std::atomic<uint32_t> blink_top_{0}, blink_rows_{0}, blink_period_ms_{0}, blinks_{0};
  bool blink_on_ = false;  // the client thread's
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

// The rows the run has stitched so far, as its preview shows them (200 pixels wide).
uint32_t stitched_rows(ScrollPreview& preview) {
  std::lock_guard lock(preview.mu);
  if (!preview.thumbnail || preview.thumbnail->width == 0) return 0;
  return preview.thumbnail->height * kViewW / preview.thumbnail->width;
}

// A Manual capture while the test scrolls the client eight clicks at a time, each batch once the
// run has stitched everything the one before showed (a frame joined halfway through a batch is
// not enough: the next batch would then move the page further than the area is high).
ScrollResult capture_manual(const ScrollingClient& client) {
  auto control = std::make_shared<ScrollControl>();
  auto preview = std::make_shared<ScrollPreview>();
  auto session = ScrollCaptureSession::begin(
      {{kX, kY, kViewW, kViewH}, control, preview, 32768, false, ScrollMode::Manual});
  EXPECT_TRUE(session) << session.error().message();
  if (!session) return {};
  std::optional<vexil_core::Result<ScrollResult, ScrollError>> result;
  std::thread run([&] { result.emplace(std::move(*session).run()); });
  vexil_capture::testing::XTestInput input;
  EXPECT_TRUE(input.ok());
  auto wait_for = [](auto condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  // The preview rounds to a quarter of the rows: a few rows short of the view is all of it.
  constexpr uint32_t kRounding = 8;
  const auto caught_up = [&] {
    return stitched_rows(*preview) + kRounding >= client.offset() + kViewH;
  };
  if (!wait_for(caught_up)) ADD_FAILURE() << "the run took no first frame";
  while (input.ok() && client.offset() < client.max_offset()) {
    const uint32_t clicks = client.clicks();
    for (int i = 0; i < 8; ++i) input.button(5);  // at the pointer: the run put it on the area
    input.sync();
    if (!wait_for([&] { return client.clicks() >= clicks + 8; })) {
      ADD_FAILURE() << "the client did not scroll from " << client.offset();
      break;
    }
    if (!wait_for(caught_up)) {
      ADD_FAILURE() << "the run stitched " << stitched_rows(*preview) << " rows of "
                    << client.offset() + kViewH;
      break;
    }
  }
  control->stop = true;
  run.join();
  EXPECT_TRUE(result && *result) << (result && !*result ? result->error().message() : "");
  return result && *result ? std::move(**result) : ScrollResult{};
}

// The line numbers text recognition reads in the first columns of a page of numbered lines,
// top to bottom: bands of lines, grey, enlarged four times smoothly for the recogniser.
std::vector<uint32_t> line_numbers(const ScrollResult& r, uint32_t pitch) {
  constexpr uint32_t kColumns = 30, kScale = 4, kBandLines = 250, kMargin = 16;
  std::vector<uint32_t> numbers;
  auto grey = [&](int64_t x, int64_t y) {
    x = std::clamp<int64_t>(x, 0, r.width - 1);
    y = std::clamp<int64_t>(y, 0, r.height - 1);
    const uint8_t* p = &r.pixels[(size_t(y) * r.width + size_t(x)) * 4];
    return (p[0] + p[1] + p[2]) / 3.0;
  };
  for (uint32_t top = 0; top < r.height; top += kBandLines * pitch) {
    const uint32_t rows = std::min(kBandLines * pitch, r.height - top);
    const uint32_t w = kColumns * kScale + 2 * kMargin, h = rows * kScale + 2 * kMargin;
    std::vector<uint8_t> band(size_t{w} * h * 4, 255);
    for (uint32_t y = 0; y < rows * kScale; ++y) {
      const double sy = (y + 0.5) / kScale - 0.5;
      const auto y0 = static_cast<int64_t>(std::floor(sy));
      const double fy = sy - double(y0);
      for (uint32_t x = 0; x < kColumns * kScale; ++x) {
        const double sx = (x + 0.5) / kScale - 0.5;
        const auto x0 = static_cast<int64_t>(std::floor(sx));
        const double fx = sx - double(x0);
        const int64_t t = top;
        const double v = (grey(x0, t + y0) * (1 - fx) + grey(x0 + 1, t + y0) * fx) * (1 - fy) +
                         (grey(x0, t + y0 + 1) * (1 - fx) + grey(x0 + 1, t + y0 + 1) * fx) * fy;
        uint8_t* out = &band[(size_t{y + kMargin} * w + x + kMargin) * 4];
        out[0] = out[1] = out[2] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
    }
    auto layout = vexil_capture::recognize_layout(band, w, h);
    EXPECT_TRUE(layout) << layout.error().message();
    if (!layout) return numbers;
    for (const auto& line : layout->lines) {
      std::string digits;
      for (char c : line.text) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        if (c == 'O' || c == 'o') digits += '0';
      }
      if (!digits.empty())
        numbers.push_back(static_cast<uint32_t>(std::stoul(digits.substr(0, 6))));
    }
  }
  return numbers;
}

// Where the numbers read back differ from 1, 2, ..., count: the first few, for the message.
std::string numbering_faults(const std::vector<uint32_t>& numbers, uint32_t count) {
  std::ostringstream out;
  int shown = 0;
  for (uint32_t i = 0; i < std::max<size_t>(numbers.size(), count) && shown < 8; ++i) {
    const uint32_t got = i < numbers.size() ? numbers[i] : 0;
    if (got == i + 1) continue;
    out << " line " << i + 1 << " read as " << got << ";";
    ++shown;
  }
  return out.str();
}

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
  EXPECT_EQ(vexil_capture::sources::scroll_target_pid().load(), int32_t{kOtherPid});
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

// 1,000 lines that differ only in their numbers, ten pixels apart, scrolled 48 rows a click (an
// automatic step of 144 rows): a sampled comparison joins such frames at look-alike lines. The
// mistake is made at a join, whatever the page's length: 10,000 rows give about 70 automatic
// joins and 25 manual ones, each of which must land on the right line.
constexpr uint32_t kLookAlikeLines = 1000, kLookAlikePitch = 10;

const vexil_app::testing::LinesPage& look_alike_page() {
  static const auto page =
      vexil_app::testing::numbered_lines_page(kLookAlikeLines, kViewW, kLookAlikePitch, 9);
  return page;
}

// What the run said of its steps that did not add rows, and how it ended: why a run stopped short.
std::string run_story() {
  std::string story;
  for (const std::string& line : vexil_core::testing::captured_log())
    if (line.find("no progress") != std::string::npos || line.find("stop ") != std::string::npos ||
        line.find("done") != std::string::npos)
      story += "\n  " + line;
  return story;
}

// Captures the look-alike page with and without _NET_WM_PID; each stitched image must be the page.
void expect_every_look_alike_line(ScrollMode mode) {
  const auto& lines = look_alike_page();
  for (const bool with_pid : {true, false}) {
    SCOPED_TRACE(with_pid ? "with _NET_WM_PID" : "no _NET_WM_PID");
    vexil_core::testing::start_log_capture();
    ScrollingClient client(lines.pixels, kViewW, lines.height, false, {}, 0, with_pid, 48);
    ASSERT_TRUE(client.ok());
    const ScrollResult r = mode == ScrollMode::Auto ? capture_auto(false) : capture_manual(client);
    EXPECT_EQ(r.width, kViewW);
    EXPECT_EQ(r.height, lines.height) << run_story();
    EXPECT_TRUE(r.grew);
    if (r.pixels == lines.pixels) continue;
    // A wrong join: name the lines lost or repeated, as the recogniser reads them. Glyphs 9 pixels
    // high are at its limit (it may take a 9 for a 3), so the page read the same way is the
    // reference, and it must give one number a line. Reading 10,000 rows is slow, so only a
    // failure pays for it.
    ADD_FAILURE() << "the stitched image is not the page";
    const ScrollResult page{lines.pixels, lines.width, lines.height, false, true};
    const std::vector<uint32_t> on_page = line_numbers(page, kLookAlikePitch);
    ASSERT_EQ(on_page.size(), kLookAlikeLines);
    const std::vector<uint32_t> read = line_numbers(r, kLookAlikePitch);
    EXPECT_TRUE(read == on_page) << numbering_faults(read, kLookAlikeLines);
  }
}

TEST_F(ScrollSessionX11, EveryLookAlikeLineComesBackOnceAndInOrder) {
  expect_every_look_alike_line(ScrollMode::Auto);
}

// The Manual runs over the same page, and the other Manual tests: a suite of their own, so that
// two X servers share the long captures.
class ScrollSessionManualX11 : public ScrollSessionX11 {};

TEST_F(ScrollSessionManualX11, EveryLookAlikeLineComesBackOnceAndInOrder) {
  expect_every_look_alike_line(ScrollMode::Manual);
}

// Real pages where few rows differ, scrolled 50 rows a click as a Tk text scrolls: short numbers
// on white, one line repeated, a dense page of long lines that differ in their numbers. Each run
// gives back the page exactly, or the part of it up to where it says it lost the page, never a
// page with rows left out.
TEST_F(ScrollSessionX11, RealPagesComeBackWholeOrSayWhereTheyStop) {
  std::vector<std::string> numbers, same, dense;
  for (uint32_t i = 1; i <= 400; ++i) {
    numbers.push_back(std::to_string(i));
    same.push_back("same line");
    dense.push_back("line " + std::to_string(i) + " of a dense page, every line long and alike");
  }
  struct Case {
    const std::vector<std::string>* lines;
    bool whole;  // every join can be verified
    const char* what;
  };
  const Case cases[] = {{&numbers, true, "short numbers on white"},
                        {&dense, true, "dense long lines"},
                        {&same, false, "one line repeated"}};
  for (const Case& c : cases) {
    const auto page = vexil_app::testing::lines_page(*c.lines, kViewW, 22, 14);
    for (const ScrollMode mode : {ScrollMode::Auto, ScrollMode::Manual}) {
      // The manual helper scrolls on only once the run has joined what the page shows.
      if (mode == ScrollMode::Manual && !c.whole) continue;
      SCOPED_TRACE(std::string(c.what) + (mode == ScrollMode::Auto ? ", auto" : ", manual"));
      ScrollingClient client(page.pixels, kViewW, page.height, false, {}, 0, false, 50);
      ASSERT_TRUE(client.ok());
      const ScrollResult r =
          mode == ScrollMode::Auto ? capture_auto(false) : capture_manual(client);
      ASSERT_EQ(r.width, kViewW);
      if (c.whole) {
        EXPECT_EQ(r.lost_at, std::nullopt);
        EXPECT_EQ(r.height, page.height);
        EXPECT_TRUE(r.pixels == page.pixels);
        continue;
      }
      // Nothing tells one step from another: the run says where it lost the page, and what it
      // holds is the page's top, rows unbroken.
      ASSERT_TRUE(r.lost_at.has_value());
      EXPECT_EQ(*r.lost_at, r.height);
      // It names the whole lines it holds: line k of the page ends in its band k + 1 of 22 rows.
      EXPECT_EQ(r.lost_after_lines, r.height / 22 - 1);
      EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), page.pixels.begin()));
    }
  }
}

// A window that does not scroll, plain but for a caret blinking: its frames differ, yet nothing
// moved, and neither run may join them.
TEST_F(ScrollSessionX11, AWindowThatDoesNotScrollGivesNothingNew) {
  std::vector<uint8_t> plain(size_t{kViewW} * 6000 * 4, 235);
  for (const ScrollMode mode : {ScrollMode::Auto, ScrollMode::Manual}) {
    SCOPED_TRACE(mode == ScrollMode::Auto ? "auto" : "manual");
    ScrollingClient client(plain, kViewW, 6000, false);
    ASSERT_TRUE(client.ok());
    client.freeze();
    client.blink(300, 16, std::chrono::milliseconds(90));
    ScrollResult r;
    if (mode == ScrollMode::Auto) {
      r = capture_auto(false);
    } else {
      auto control = std::make_shared<ScrollControl>();
      auto session = ScrollCaptureSession::begin(
          {{kX, kY, kViewW, kViewH}, control, nullptr, 32768, false, ScrollMode::Manual});
      ASSERT_TRUE(session) << session.error().message();
      std::optional<vexil_core::Result<ScrollResult, ScrollError>> result;
      std::thread run([&] { result.emplace(std::move(*session).run()); });
      // The user waits while the caret blinks a dozen times, then stops.
      const uint32_t from = client.blinks();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (client.blinks() < from + 12 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      control->stop = true;
      run.join();
      ASSERT_TRUE(result && *result);
      r = std::move(**result);
    }
    EXPECT_EQ(r.width, kViewW);
    EXPECT_EQ(r.height, kViewH);
    EXPECT_FALSE(r.grew);
  }
}

// A window that draws each scrolled position in bands, a little at a time: a manual run joins
// only what it finished drawing, and gives back the page exactly.
TEST_F(ScrollSessionManualX11, AManualRunOverASlowlyRepaintingWindowJoinsOnlyWholeFrames) {
  const auto page = noise_page(kViewW, 4000, 25);
  ScrollingClient client(page, kViewW, 4000, false);
  ASSERT_TRUE(client.ok());
  client.draw_slowly(std::chrono::milliseconds(2));
  const ScrollResult r = capture_manual(client);
  EXPECT_EQ(r.width, kViewW);
  EXPECT_EQ(r.height, 4000u);
  EXPECT_TRUE(r.pixels == page);
}

}  // namespace
}  // namespace vexil_app::scrolling
