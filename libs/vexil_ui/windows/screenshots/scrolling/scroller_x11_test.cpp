// A whole scrolling capture on the X server: a client window of another process id shows an
// 800 × 600 view of a page of 300 rows of 20 pixels (each its own shade, its number as a 10-bit
// code of 16-pixel black and white cells at the left) and scrolls 40 pixels a wheel click. The
// area picker lies over it in capture mode, the bar and the preview beside it; the run must
// scroll the client, never a panel of ours, and stitch the page exactly. The program itself,
// started as a user starts it, does the same from a URL command, by itself or with the wheel.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPalette>
#include <QTimer>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "vexil_capture/targeting.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/scrolling_bar.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_windows.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/scrolling/bar_view.h"
#include "vexil_ui/windows/screenshots/scrolling/preview_view.h"
#include "vexil_ui/windows/screenshots/scrolling/scroller.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace {

using namespace std::chrono_literals;

namespace vt = vexil_ui::testing;
using namespace vexil_ui;
using namespace vexil_ui::windows::screenshots::scrolling;
using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;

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
  // `pid`: the process the window says it belongs to.
  explicit PageClient(uint32_t pid = kOtherPid) : fx_(X11Fixture::open()) {
    if (!fx_) return;
    xcb_connection_t* c = fx_->conn().raw();
    window_ = fx_->window(kX, kY, kViewW, kViewH, 0x000000, /*map=*/false);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &events);
    fx_->set_net_wm_name(window_, "long page");
    fx_->set_pid(window_, pid);
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, window_, 0, nullptr);
    // Drawn off screen and copied in one request, as a double-buffered program does: no still
    // ever shows half a scroll.
    buffer_ = xcb_generate_id(c);
    xcb_create_pixmap(c, fx_->conn().screen().root_depth, buffer_, window_, kViewW, kViewH);
    fx_->map(window_);
    draw();
    fx_->sync();
    fx_->sync_with_manager();  // placed, framed and shown: origin() is where it stays
    thread_ = std::thread([this] { loop(); });
  }
  ~PageClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return fx_ != nullptr; }
  xcb_window_t window() const { return window_; }
  // Where the window manager put the view, in root coordinates.
  std::pair<int, int> origin() const {
    xcb_connection_t* c = fx_->conn().raw();
    auto* r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window_, fx_->conn().root(), 0, 0), nullptr);
    std::pair<int, int> at{kX, kY};
    if (r != nullptr) at = {r->dst_x, r->dst_y};
    free(r);
    return at;
  }
  uint32_t clicks() const { return clicks_; }
  uint32_t offset() const { return offset_; }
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
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, buffer_, gc_, kViewW, kStrip, 0, int16_t(y0), 0,
                    fx_->conn().screen().root_depth, uint32_t(strip.size()), strip.data());
    }
    xcb_copy_area(c, buffer_, window_, gc_, 0, 0, 0, 0, kViewW, kViewH);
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
  xcb_pixmap_t buffer_ = 0;
  std::atomic<uint32_t> offset_{0};
  std::atomic<uint32_t> clicks_{0};
  std::atomic<bool> redraw_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

using vexil_ui::testing::run_for;

using vexil_ui::testing::wait_for;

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

bool window_viewable(xcb_window_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
  free(a);
  xcb_disconnect(c);
  return viewable;
}

// How many 20-pixel rows of `image` (800 wide, BGRA) differ from the page, and the codes read.
std::vector<uint32_t> read_codes(const QImage& image) {
  std::vector<uint32_t> codes;
  for (int band = 0; band * int(kRowH) < image.height(); ++band) {
    const int y = band * int(kRowH) + int(kRowH) / 2;
    uint32_t code = 0;
    for (int bit = 0; bit < 10; ++bit)
      code = code << 1 | (qGray(image.pixel(bit * 16 + 8, y)) > 128);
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
    vt::settle();
    scroller_services() = saved_;
  }
  // A picker panel over the whole screen, as the area picker leaves it in scrolling mode.
  void open_picker() {
    windows::screenshots::area_picker::PickerState state;
    state.mode = flow::ShotPickerMode::Scrolling;
    state.scroll_locked = true;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(1920) * 1080 * 4, 0x30);
    state.still = windows::screenshots::area_picker::Still{pixels, 1920, 1080, 1};
    picker_ = new windows::screenshots::area_picker::ShotAreaPickerView(&*app_, std::move(state));
    picker_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                            Qt::WindowStaysOnTopHint);
    picker_->setWindowTitle(QStringLiteral("Vexil Overlay 1"));
    picker_->setGeometry(0, 0, 1920, 1080);
    picker_->show();
    picker_->raise();
    app_->shot_area_pickers.emplace_back(picker_.data());
    ASSERT_TRUE(wait_for([&] { return window_viewable(xcb_window_t(picker_->winId())); }));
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
  QPointer<windows::screenshots::area_picker::ShotAreaPickerView> picker_;
};

TEST_F(ScrollerX11, AnAutoRunUnderThePickerStitchesThePageExactly) {
  open_picker();
  // A pinned shot over the area, above the page: off the screen for the run, back after it.
  QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
  windows::set_window_role(&pin, "Vexil Shot Pin");
  pin.setAttribute(Qt::WA_ShowWithoutActivating);
  pin.setAutoFillBackground(true);
  QPalette magenta = pin.palette();
  magenta.setColor(QPalette::Window, QColor(255, 0, 255));
  pin.setPalette(magenta);
  pin.setGeometry(kX + 300, kY + 200, 200, 150);
  pin.show();
  ASSERT_TRUE(wait_for([&] { return window_viewable(xcb_window_t(pin.winId())); }));
  vexil_capture::sources::scroll_target_pid().store(0);
  open_shot_scroller_ex(*app_, Area{kX, kY, kViewW, kViewH}, true, true);
  // Our windows stay above the page once the session has raised it.
  ASSERT_TRUE(wait_for(
      [&] {
        auto* p = qobject_cast<ShotScrollPreviewView*>(app_->shot_scroll_preview.data());
        return p != nullptr && p->generation() >= 2;
      },
      30000));
  auto* bar = qobject_cast<ShotScrollBarView*>(app_->shot_scroll_bar.data());
  auto* preview = qobject_cast<ShotScrollPreviewView*>(app_->shot_scroll_preview.data());
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(preview, nullptr);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto stacking = [&] {
    const int page = stacking_index(c, client_.window());
    return std::pair{stacking_index(c, xcb_window_t(bar->winId())) > page,
                     stacking_index(c, xcb_window_t(preview->winId())) > page};
  };
  // Once the raises asked for have reached the server.
  const auto both_above = [&] { return stacking() == std::pair{true, true}; };
  EXPECT_TRUE(wait_for(both_above))
      << "bar above the page: " << stacking().first << ", preview: " << stacking().second;
  xcb_disconnect(c);

  ASSERT_TRUE(wait_for([&] { return !flow_.calls().empty(); }, 90000));
  // The session worked on the page's window, not on a panel of ours.
  EXPECT_EQ(vexil_capture::sources::scroll_target_pid().load(), int32_t(kOtherPid));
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
  // Not a pixel of the bar, the preview, the pin or the picker's still.
  EXPECT_EQ(wrong_pixels(image), 0u);
  EXPECT_EQ(app_->shot_scroll_bar.data(), nullptr);
  EXPECT_EQ(app_->shot_scroll_preview.data(), nullptr);
  EXPECT_TRUE(wait_for([&] { return window_viewable(xcb_window_t(pin.winId())); }));
}

TEST(ScrollTargetX11, OnlyTheLiveWindowOfThatProcessIsActivated) {
  auto fx = X11Fixture::open();
  if (!fx) GTEST_SKIP() << "no X server";
  const xcb_window_t w = fx->window(10, 10, 50, 50, 0x336699);
  fx->set_pid(w, 777);
  fx->sync();
  EXPECT_TRUE(window_belongs_to(w, 777));
  EXPECT_FALSE(window_belongs_to(w, 778));
  EXPECT_FALSE(window_belongs_to(0, 777));
  EXPECT_FALSE(window_belongs_to(w, 0));
  fx->destroy(w);
  fx->sync();
  // The window is gone: its process id may be another program's by now.
  EXPECT_FALSE(window_belongs_to(w, 777));
}

// The program itself, started as a user starts it (openbox, a private home), driven by URL
// commands and XTest.
using vexil_core::testing::poll_until;

class ScrollingAgentX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server";
    wm_ = vt::spawn_program({"openbox", "--sm-disable"});
    if (wm_ <= 0) VEXIL_SERVER_MISSING() << "no openbox (package openbox)";
    ASSERT_TRUE(poll_until([&] { return fx_->window_manager_running(); }));
    program_.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {"
        "\"save_dir\": \"" +
        (root() / "shots").string() +
        "\", \"takeover_prompted\": true, \"auto_save_to_file\": true}}");
    app_ = program_.start({});
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(program_.wait_for("---- app launched ----", std::chrono::seconds(10)));
    page_ = std::make_unique<PageClient>(4242);
  }
  void TearDown() override {
    page_.reset();
    vt::end_process(app_);
    vt::end_process(wm_);
  }

  std::filesystem::path root() const { return program_.root(); }
  void hand_off(const std::string& url) const {
    pid_t second = program_.start({url});
    ASSERT_GT(second, 0);
    vt::wait_exit(second, std::chrono::seconds(10));
  }
  std::vector<std::filesystem::path> shots() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root() / "shots", ec))
      if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
  }
  bool showing(const std::string& title) const {
    xcb_connection_t* c = fx_->conn().raw();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, fx_->conn().root()), nullptr);
    if (tree == nullptr) return false;
    bool found = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      auto* attrs =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      const bool viewable = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attrs);
      // Our own windows by their role (WM_WINDOW_ROLE).
      found = viewable && vt::window_role_of(fx_->conn(), kids[i]) == title;
    }
    free(tree);
    return found;
  }
  std::string url(bool autoscroll) const {
    const auto [x, y] = page_->origin();
    return "glimmet://scrolling-capture?x=" + std::to_string(x) + "&y=" + std::to_string(y) +
           "&width=800&height=600&start=true&autoscroll=" + (autoscroll ? "true" : "false");
  }
  // Once the shot is saved and listed in the folder's history.
  bool saved_and_listed() const {
    if (shots().empty()) return false;
    auto history = vexil_core::fs::read_file(root() / "shots/.vexil-shots.json");
    return history.ok() && history->find("\"scrolling\"") != std::string::npos;
  }
  // The long shot saved: the whole page, each row once, in order, and a "scrolling" entry.
  void expect_whole_page() const {
    const auto files = shots();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Glimmet-", 0), 0u);
    const QImage image(QString::fromStdString(files[0].string()));
    ASSERT_EQ(image.width(), int(kViewW));
    ASSERT_EQ(image.height(), int(kPageH));
    std::vector<uint32_t> expected(kRows);
    for (uint32_t i = 0; i < kRows; ++i) expected[i] = i;
    EXPECT_EQ(read_codes(image), expected);
    auto history = vexil_core::fs::read_file(root() / "shots/.vexil-shots.json");
    ASSERT_TRUE(history.ok());
    EXPECT_NE(history->find("\"scrolling\""), std::string::npos) << *history;
  }
  // The centre of the bar's primary button, under the area.
  std::optional<std::pair<int, int>> primary_button() const {
    const auto [x, y] = page_->origin();
    return vt::scrolling_bar_button(fx_->conn(), x, y, int(kViewW), int(kViewH));
  }

  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots"}};
  std::unique_ptr<X11Fixture> fx_;
  std::unique_ptr<PageClient> page_;
  pid_t wm_ = -1;
  pid_t app_ = -1;
};

TEST_F(ScrollingAgentX11, AutoRunFromTheUrlSavesTheWholePage) {
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 60000ms));
  expect_whole_page();
  EXPECT_TRUE(poll_until([&] { return !showing("Vexil Shot Scroll"); }));
}

TEST_F(ScrollingAgentX11, ManualRunWithTheWheelAndDone) {
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Shot Scroll Preview"); }, 10000ms));
  // The bar shows once the run holds its first frame: the wheel may turn from then on.
  ASSERT_TRUE(poll_until([&] { return primary_button().has_value(); }, 10000ms)) << "the bar drawn";
  const auto [x, y] = page_->origin();
  input.move_pointer(x + 400, y + 300);
  // A click at a time, the next once the page has moved and the run has joined what it shows, as
  // a user reads on; the last two find the end of the page and move nothing.
  const auto joined = [&] {
    size_t n = 0;
    for (const auto& line : program_.log_lines())
      n += line.text.find("scroll.session: Appended delta_px=") != std::string::npos;
    return n;
  };
  for (uint32_t i = 0; i < (kPageH - kViewH) / kClick + 2; ++i) {
    const uint32_t before = page_->offset();
    const size_t joins = joined();
    input.button(5);
    input.sync();
    if (before == kPageH - kViewH) continue;
    ASSERT_TRUE(poll_until([&] { return page_->offset() > before; }, 10000ms)) << "click " << i;
    ASSERT_TRUE(poll_until([&] { return joined() > joins; }, 20000ms))
        << "joined after click " << i;
  }
  const auto done = primary_button();
  ASSERT_TRUE(done) << "the Done button on the screen";
  input.move_pointer(done->first, done->second);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  expect_whole_page();
}

TEST_F(ScrollingAgentX11, EscapeMidRunLeavesNothing) {
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  ASSERT_TRUE(poll_until([&] { return showing("Vexil Shot Scroll Preview"); }, 10000ms));
  ASSERT_TRUE(poll_until([&] { return primary_button().has_value(); }, 10000ms)) << "the bar drawn";
  input.key_down(XK_Escape);
  input.key_up(XK_Escape);
  input.sync();
  EXPECT_TRUE(poll_until([&] { return !showing("Vexil Shot Scroll"); }));
  EXPECT_TRUE(poll_until([&] { return !showing("Vexil Shot Scroll Preview"); }));
  // Nothing is saved or told a moment later either.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(shots().empty());
  EXPECT_FALSE(showing("Vexil Shot Toast"));
}

}  // namespace
