// A whole scrolling capture on the X server: a client window of another process id shows an
// 800 × 600 view of a page of 300 rows of 20 pixels (each its own shade, its number as a 10-bit
// code of 16-pixel black and white cells at the left) and scrolls 40 pixels a wheel click. The
// area picker lies over it in capture mode, the bar and the preview beside it; the run must
// scroll the client, never a panel of ours, and stitch the page exactly.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "vexil_capture/targeting.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/shot_area_picker/view.h"
#include "vexil_ui/windows/shot_scrolling/bar_view.h"
#include "vexil_ui/windows/shot_scrolling/preview_view.h"
#include "vexil_ui/windows/shot_scrolling/scroller.h"

namespace {

namespace vt = vexil_ui::testing;
using namespace vexil_ui;
using namespace vexil_ui::windows::shot_scrolling;
using vexil_capture::testing::X11Fixture;

constexpr int kX = 100, kY = 100;
constexpr uint32_t kViewW = 800, kViewH = 600, kClick = 40;
constexpr uint32_t kRows = 300, kRowH = 20, kPageH = kRows * kRowH;
constexpr uint32_t kOtherPid = 4321;

// BGRA of the page at (x, y).
std::array<uint8_t, 4> page_pixel(uint32_t x, uint32_t y) {
  const uint32_t row = y / kRowH;
  if (x < 160) {
    const bool one = (row >> (9 - x / 16)) & 1;
    const uint8_t v = one ? 255 : 0;
    return {v, v, v, 255};
  }
  return {uint8_t(64 + row % 128), uint8_t((row * 7) % 256), uint8_t(200 - row % 150), 255};
}

class PageClient {
 public:
  PageClient() : fx_(X11Fixture::open()) {
    if (!fx_) return;
    xcb_connection_t* c = fx_->conn().raw();
    window_ = fx_->window(kX, kY, kViewW, kViewH, 0x000000, /*map=*/false);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &events);
    fx_->set_net_wm_name(window_, "long page");
    fx_->set_pid(window_, kOtherPid);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window_, 0, nullptr);
    fx_->map(window_);
    draw();
    fx_->sync();
    thread_ = std::thread([this] { loop(); });
  }
  ~PageClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return fx_ != nullptr; }
  xcb_window_t window() const { return window_; }
  uint32_t clicks() const { return clicks_; }
  void reset() {
    offset_ = 0;
    redraw_ = true;
  }

 private:
  void draw() {
    xcb_connection_t* c = fx_->conn().raw();
    constexpr uint32_t kStrip = 40;
    std::vector<uint8_t> strip(size_t{kViewW} * kStrip * 4);
    const uint32_t offset = offset_;
    for (uint32_t y0 = 0; y0 < kViewH; y0 += kStrip) {
      for (uint32_t y = y0; y < y0 + kStrip; ++y)
        for (uint32_t x = 0; x < kViewW; ++x) {
          const auto p = page_pixel(x, y + offset);
          std::copy(p.begin(), p.end(), strip.data() + (size_t{y - y0} * kViewW + x) * 4);
        }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, kViewW, kStrip, 0, int16_t(y0), 0,
                    fx_->conn().screen().root_depth, uint32_t(strip.size()), strip.data());
    }
    xcb_flush(c);
  }
  void loop() {
    xcb_connection_t* c = fx_->conn().raw();
    while (!stop_) {
      pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&pfd, 1, 20);
      bool redraw = redraw_.exchange(false);
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_EXPOSE) redraw = true;
        if (type == XCB_BUTTON_PRESS) {
          const uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(ev)->detail;
          if (button == 5) offset_ = std::min(offset_ + kClick, kPageH - kViewH);
          if (button == 4) offset_ = offset_ >= kClick ? offset_ - kClick : 0;
          if (button == 4 || button == 5) ++clicks_;
          redraw = redraw || button == 4 || button == 5;
        }
        std::free(ev);
      }
      if (redraw) draw();
    }
  }

  std::unique_ptr<X11Fixture> fx_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::atomic<uint32_t> offset_{0};
  std::atomic<uint32_t> clicks_{0};
  std::atomic<bool> redraw_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

template <class Pred>
bool wait_until(Pred pred, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > ms) return false;
    run_for(10);
  }
  return true;
}

// The top-level window (a child of the root) that holds `window`, and the root's children from
// bottom to top.
xcb_window_t top_of(xcb_connection_t* c, xcb_window_t window) {
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (tree == nullptr) return window;
    const xcb_window_t parent = tree->parent, root = tree->root;
    free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}
int stacking_index(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t top = top_of(c, window);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree == nullptr) return -1;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  int index = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    if (kids[i] == top) index = i;
  free(tree);
  return index;
}

// How many 20-pixel rows of `image` (800 wide, BGRA) differ from the page, and the codes read.
std::vector<uint32_t> read_codes(const QImage& image) {
  std::vector<uint32_t> codes;
  for (int band = 0; band * int(kRowH) < image.height(); ++band) {
    const int y = band * int(kRowH) + int(kRowH) / 2;
    uint32_t code = 0;
    for (int bit = 0; bit < 10; ++bit) code = code << 1 | (qGray(image.pixel(bit * 16 + 8, y)) > 128);
    codes.push_back(code);
  }
  return codes;
}

size_t wrong_pixels(const QImage& image) {
  size_t wrong = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const auto p = page_pixel(uint32_t(x), uint32_t(y));
      if (image.pixel(x, y) != qRgb(p[2], p[1], p[0])) ++wrong;
    }
  return wrong;
}

class ScrollerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::x11_qt_app();
    if (!client_.ok()) GTEST_SKIP() << "no X server";
    saved_ = scroller_services();
    // The real session, screens and XTEST; the target's activation is the system's too.
    app_->settings.screenshot.save_dir = folder_.path().string();
    app_->settings.screenshot.auto_save_to_file = true;
  }
  void TearDown() override {
    if (!client_.ok()) return;
    close_shot_scroller(*app_);
    delete picker_.data();
    app_->shot_area_pickers.clear();
    run_for(50);
    scroller_services() = saved_;
  }
  // A picker panel over the whole screen, as the area picker leaves it in scrolling mode.
  void open_picker() {
    windows::shot_area_picker::PickerState state;
    state.mode = windows::ShotPickerMode::Scrolling;
    state.scroll_locked = true;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(1920) * 1080 * 4, 0x30);
    state.still = windows::shot_area_picker::Still{pixels, 1920, 1080, 1};
    picker_ = new windows::shot_area_picker::ShotAreaPickerView(&*app_, std::move(state));
    picker_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                            Qt::WindowStaysOnTopHint);
    picker_->setWindowTitle(QStringLiteral("Vexil Overlay 1"));
    picker_->setGeometry(0, 0, 1920, 1080);
    picker_->show();
    picker_->raise();
    app_->shot_area_pickers.emplace_back(picker_.data());
    run_for(100);
  }
  std::vector<std::filesystem::path> pngs() const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
      if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
  }

  PageClient client_;
  vt::ScopedAppState app_;
  vt::ScopedCaptureFlow flow_;
  vexil_core::testing::TempDir folder_{"scroll-x11"};
  ScrollerServices saved_;
  QPointer<windows::shot_area_picker::ShotAreaPickerView> picker_;
};

TEST_F(ScrollerX11, AnAutoRunUnderThePickerStitchesThePageExactly) {
  open_picker();
  vexil_capture::sources::SCROLL_TARGET_PID.store(0);
  open_shot_scroller_ex(*app_, Area{kX, kY, kViewW, kViewH}, true, true);
  // Our windows stay above the page once the session has raised it.
  ASSERT_TRUE(wait_until(
      [&] {
        auto* p = qobject_cast<ShotScrollPreviewView*>(app_->shot_scroll_preview.data());
        return p != nullptr && p->generation() >= 2;
      },
      30000));
  run_for(100);
  auto* bar = qobject_cast<ShotScrollBarView*>(app_->shot_scroll_bar.data());
  auto* preview = qobject_cast<ShotScrollPreviewView*>(app_->shot_scroll_preview.data());
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(preview, nullptr);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const int page = stacking_index(c, client_.window());
  EXPECT_GT(stacking_index(c, xcb_window_t(bar->winId())), page);
  EXPECT_GT(stacking_index(c, xcb_window_t(preview->winId())), page);
  xcb_disconnect(c);

  ASSERT_TRUE(wait_until([&] { return !flow_.calls().empty(); }, 90000));
  // The session worked on the page's window, not on a panel of ours.
  EXPECT_EQ(vexil_capture::sources::SCROLL_TARGET_PID.load(), int32_t(kOtherPid));
  EXPECT_GT(client_.clicks(), 0u);
  const auto files = pngs();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("Glimmet-", 0), 0u);
  const QImage image(QString::fromStdString(files[0].string()));
  ASSERT_EQ(image.width(), int(kViewW));
  ASSERT_EQ(image.height(), int(kPageH));
  std::vector<uint32_t> expected(kRows);
  for (uint32_t i = 0; i < kRows; ++i) expected[i] = i;
  EXPECT_EQ(read_codes(image), expected);
  // Not a pixel of the bar, the preview or the picker's still.
  EXPECT_EQ(wrong_pixels(image), 0u);
  EXPECT_EQ(app_->shot_scroll_bar.data(), nullptr);
  EXPECT_EQ(app_->shot_scroll_preview.data(), nullptr);
}

}  // namespace
