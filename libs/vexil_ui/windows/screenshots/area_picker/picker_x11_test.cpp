// The area picker on an X server: one frozen override-redirect panel per monitor over a
// patterned screen, the keyboard grab, an XTest drag handed to the capture flow with its crop,
// and Escape closing every panel.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "vexil_capture/content.h"
#include "vexil_capture/still.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/desktop_probe.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/loupe.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/area_picker/visibility.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

constexpr uint32_t kTopLeft = 0xd02020, kTopRight = 0x20c040, kBottomLeft = 0x2040e0,
                   kBottomRight = 0xf0e010;
constexpr uint32_t kXK_Escape = 0xff1b;

// The breadcrumbs keep the last 64 lines only: once full, a count of matching lines need not
// grow when one more is logged. Lines are counted from a mark logged just before.
std::string log_mark() {
  static int marks = 0;
  std::string mark = "test: mark " + std::to_string(++marks);
  shell::dlog::log_line(mark);
  return mark;
}

size_t logged_since(const std::string& mark, std::string_view text) {
  size_t n = 0;
  bool after = false;
  for (const auto& line : shell::dlog::breadcrumbs()) {
    if (line.find(mark) != std::string::npos) after = true;
    if (after && line.find(text) != std::string::npos) ++n;
  }
  return n;
}

bool xrandr(const QStringList& args) {
  return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
}

// Two monitors side by side on the one Xvfb screen while it lives.
class TwoMonitors {
 public:
  TwoMonitors() {
    ok_ = xrandr({"--setmonitor", "VexilLeft", "960/254x1080/286+0+0", "screen"}) &&
          xrandr({"--setmonitor", "VexilRight", "960/254x1080/286+960+0", "none"});
  }
  ~TwoMonitors() {
    xrandr({"--delmonitor", "VexilRight"});
    xrandr({"--delmonitor", "VexilLeft"});
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The display list is cached for a while: an earlier test may have seen one monitor.
void relist_displays() {
  QTest::qWait(100);
  auto backend = vexil_capture::default_backend();
  if (auto fresh = backend.provider.shareable_content(false))
    backend.cache.store_shareable_content(std::move(*fresh));
}

bool override_redirect(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* reply = xcb_get_window_attributes_reply(
      c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
  const bool result = reply != nullptr && reply->override_redirect;
  std::free(reply);
  xcb_disconnect(c);
  return result;
}

bool mapped(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* reply = xcb_get_window_attributes_reply(
      c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
  const bool result = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  xcb_disconnect(c);
  return result;
}

// Shows a small window of its own and waits until the server maps it: requests the application
// sent before (a map of another window among them) have been handled by then.
bool await_map_marker() {
  QWidget marker;
  marker.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  marker.setGeometry(0, 0, 1, 1);
  marker.show();
  const WId id = marker.winId();
  return QTest::qWaitFor([&] { return mapped(id); }, 10000);
}

// The panels of the left and of the right monitor.
std::pair<ShotAreaPickerView*, ShotAreaPickerView*> left_and_right(
    const std::vector<ShotAreaPickerView*>& views) {
  ShotAreaPickerView* left = views[0]->geometry().x() == 0 ? views[0] : views[1];
  return {left, left == views[0] ? views[1] : views[0]};
}

class AreaPickerX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::x11_qt_app();
    fixture_ = vexil_capture::testing::X11Fixture::open();
    ASSERT_NE(fixture_, nullptr);
    fixture_->quadrants(0, 0, 1920, 1080, kTopLeft, kTopRight, kBottomLeft, kBottomRight);
    fixture_->sync();
  }
  // The suite's windows go with it: the suites after it find the screen as it was.
  static void TearDownTestSuite() { fixture_.reset(); }
  void SetUp() override {
    picker_services() = PickerServices::system();
    ASSERT_TRUE(input_.ok());
    input_.move_pointer(100, 100);
    input_.sync();
    QTest::qWait(50);
  }
  void TearDown() override {
    close_area_pickers(*app_);
    picker_services() = PickerServices::system();
    QTest::qWait(50);
  }

  std::vector<ShotAreaPickerView*> open_pickers(size_t expected) {
    open_shot_area_picker(*app_, state::ShotPickerMode::Area);
    std::vector<ShotAreaPickerView*> views;
    const bool shown = vexil_ui::testing::wait_for([&] {
      if (app_->shot_area_pickers.size() != expected) return false;
      for (auto& handle : app_->shot_area_pickers)
        if (handle.isNull() || !handle->windowHandle() || !handle->windowHandle()->isExposed())
          return false;
      return true;
    });
    EXPECT_TRUE(shown);
    for (auto& handle : app_->shot_area_pickers)
      views.push_back(dynamic_cast<ShotAreaPickerView*>(handle.data()));
    return views;
  }
  void drag(int x0, int y0, int x1, int y1) {
    input_.move_pointer(x0, y0);
    input_.sync();
    QTest::qWait(30);
    input_.button_down(1);
    input_.sync();
    QTest::qWait(30);
    input_.move_pointer((x0 + x1) / 2, (y0 + y1) / 2);
    input_.sync();
    QTest::qWait(30);
    input_.move_pointer(x1, y1);
    input_.sync();
    QTest::qWait(30);
    input_.button_up(1);
    input_.sync();
  }
  bool called(const std::string& prefix) {
    for (const auto& line : flow_.calls())
      if (line.starts_with(prefix)) return true;
    return false;
  }

  static inline std::unique_ptr<vexil_capture::testing::X11Fixture> fixture_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  vexil_capture::testing::XTestInput input_;
};

TEST_F(AreaPickerX11, OnePanelPerMonitorWithItsStillAndTheKeyboard) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  relist_displays();
  // The stills must equal captures taken just before, pixel for pixel.
  std::vector<std::vector<uint8_t>> before;
  for (uint32_t i = 0; i < 2; ++i) {
    auto still = vexil_capture::capture_still(vexil_capture::CaptureTarget::Display{i});
    ASSERT_TRUE(still);
    before.push_back(still->pixels);
  }
  const std::string two = log_mark();
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(logged_since(two, "shot area picker: opened 2 overlay(s)"), 1u);
  int grabbed = 0;
  for (ShotAreaPickerView* view : views) {
    ASSERT_NE(view, nullptr);
    const auto& picker = view->picker();
    EXPECT_EQ(vexil_ui::windows::window_role(view),
              QStringLiteral("Vexil Overlay %1").arg(picker.display_id));
    EXPECT_EQ(view->geometry(), QRect(int(picker.origin_x), int(picker.origin_y), 960, 1080));
    EXPECT_TRUE(override_redirect(view->winId()));
    ASSERT_TRUE(picker.still);
    ASSERT_LT(picker.display_id, before.size());
    EXPECT_TRUE(*picker.still->pixels == before[picker.display_id]) << picker.display_id;
    grabbed += view->keys_grabbed() ? 1 : 0;
  }
  // The panel under the pointer (100, 100) holds the keyboard.
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    for (ShotAreaPickerView* view : views)
      if (view->geometry().contains(100, 100)) return view->keys_grabbed();
    return false;
  }));
  close_area_pickers(*app_);

  // A panel that cannot be shown leaves the others.
  int calls = 0;
  picker_services().show_panel = [&calls](QWidget* panel) {
    if (calls++ == 0) return false;
    panel->show();
    return true;
  };
  const std::string one = log_mark();
  open_pickers(1);
  EXPECT_EQ(logged_since(one, "shot area picker: opened 1 overlay(s)"), 1u);
}

// A drag from the left monitor into the right one: both panels show the box, one label gives
// its size, and the capture run gets the whole area with the pixels of both monitors.
TEST_F(AreaPickerX11, ADragAcrossTheMonitorsIsTakenWhole) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  relist_displays();
  const auto expected =
      vexil_capture::capture_still(vexil_capture::CaptureTarget::Area{800, 300, 400, 300});
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->width, 400u);
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  const auto [left, right] = left_and_right(views);
  input_.move_pointer(800, 300);
  input_.sync();
  QTest::qWait(30);
  input_.button_down(1);
  input_.sync();
  QTest::qWait(30);
  for (const int x : {900, 1000, 1200}) {
    input_.move_pointer(x, 600);
    input_.sync();
    QTest::qWait(30);
  }
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return right->picker().span_mirror; }));
  EXPECT_EQ(selection_rect(right->picker()), (RectF{-160, 300, 400, 300}));
  EXPECT_EQ(selection_rect(left->picker()), (RectF{800, 300, 400, 300}));
  EXPECT_TRUE(left->picker().span_shared);
  input_.button_up(1);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
  EXPECT_TRUE(called("run_shot_capture_from area 800 300 400 300"));
  ASSERT_TRUE(flow_->last_still);
  ASSERT_EQ(flow_->last_still->width, 400u);
  ASSERT_EQ(flow_->last_still->height, 300u);
  EXPECT_TRUE(flow_->last_still->bgra == expected->pixels);
}

// Once a drag begins, no monitor's panel tells how to begin one: within the left monitor and on
// across into the right, neither panel shows its hint.
TEST_F(AreaPickerX11, ADragTakesTheHintOffEveryPanel) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  relist_displays();
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  const auto [left, right] = left_and_right(views);
  const auto hinted = [](const ShotAreaPickerView* view) {
    for (const panel::Item& item :
         panel::layout(view->picker(), float(view->width()), float(view->height()),
                       std::chrono::steady_clock::now()))
      if (item.id == panel::ItemId::ModeHint) return true;
    return false;
  };
  input_.move_pointer(400, 300);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return hinted(left) && hinted(right); }))
      << "the hints before the drag";
  input_.button_down(1);
  input_.sync();
  for (const QPoint at : {QPoint(600, 500), QPoint(1200, 600)}) {
    SCOPED_TRACE(at.x());
    QTest::qWait(30);
    input_.move_pointer(at.x(), at.y());
    input_.sync();
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return left->picker().dragging; }));
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !hinted(left) && !hinted(right); }))
        << "left " << hinted(left) << ", right " << hinted(right);
  }
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return right->picker().span_mirror; }));
  input_.button_up(1);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
}

// The loupe follows the pointer from one monitor to the other: the panel it left shows none.
TEST_F(AreaPickerX11, OneLoupeAtATime) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  QTest::qWait(100);
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  const auto [left, right] = left_and_right(views);
  const auto loupes = [&] {
    return int(panel::loupe_point(left->picker()).has_value()) +
           int(panel::loupe_point(right->picker()).has_value());
  };
  for (const QPoint at : {QPoint(500, 500), QPoint(1400, 500), QPoint(300, 900)}) {
    input_.move_pointer(at.x(), at.y());
    input_.sync();
    ShotAreaPickerView* under = at.x() < 960 ? left : right;
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
      return panel::loupe_point(under->picker()).has_value() && loupes() == 1;
    })) << at.x();
  }
}

// A drag from the left monitor that rests near the far corner of the right one: the dwell menu
// opens wholly on the right monitor, drawn by its panel, which owns the selection from then on.
TEST_F(AreaPickerX11, TheDwellMenuOpensWhollyOnTheMonitorOfThePointer) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  QTest::qWait(100);
  app_->settings.screenshot.picker_dwell_ms = 500;
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  const auto [left, right] = left_and_right(views);
  input_.move_pointer(800, 300);
  input_.sync();
  QTest::qWait(30);
  input_.button_down(1);
  input_.sync();
  for (const QPoint at : {QPoint(1000, 500), QPoint(1500, 800), QPoint(1900, 1050)}) {
    QTest::qWait(30);
    input_.move_pointer(at.x(), at.y());
    input_.sync();
  }
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return right->picker().dwell_menu_at && !right->dwell_menu_items().empty(); }));
  EXPECT_FALSE(left->picker().dwell_menu_at);
  EXPECT_TRUE(left->picker().span_mirror);
  EXPECT_EQ(selection_rect(right->picker()), (RectF{-160, 300, 1100, 750}));
  for (const auto& item : right->dwell_menu_items()) {
    SCOPED_TRACE(item.id);
    EXPECT_GE(item.rect.x, 0);
    EXPECT_GE(item.rect.y, 0);
    EXPECT_LE(item.rect.x + item.rect.width, float(right->width()));
    EXPECT_LE(item.rect.y + item.rect.height, float(right->height()));
  }
  input_.button_up(1);
  input_.sync();
  QTest::qWait(100);
  EXPECT_TRUE(right->picker().dwell_menu_at) << "the release leaves the menu open";
}

TEST_F(AreaPickerX11, DragHandsTheAreaAndItsCropToTheCaptureRun) {
  const auto views = open_pickers(1);
  ASSERT_EQ(views.size(), 1u);
  const auto still = views[0]->picker().still;
  ASSERT_TRUE(still);
  drag(100, 100, 500, 400);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
  EXPECT_TRUE(called("run_shot_capture_from area 100 100 400 300"));
  ASSERT_TRUE(flow_->last_still);
  EXPECT_EQ(flow_->last_still->width, 400u);
  EXPECT_EQ(flow_->last_still->height, 300u);
  bool same = true;
  for (uint32_t y = 0; y < 300 && same; ++y)
    same = std::equal(flow_->last_still->bgra.begin() + y * 400 * 4,
                      flow_->last_still->bgra.begin() + (y + 1) * 400 * 4,
                      still->pixels->begin() + ((100 + y) * 1920 + 100) * 4);
  EXPECT_TRUE(same);
  EXPECT_EQ(app_->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{100, 100, 400, 300}));
  EXPECT_TRUE(app_->shot_area_pickers.empty());
}

TEST_F(AreaPickerX11, SevenPointDragHandsOverNothingAndEscapeClosesAll) {
  open_pickers(1);
  drag(100, 100, 107, 400);
  QTest::qWait(100);
  EXPECT_FALSE(called("run_shot_capture_from"));
  ASSERT_EQ(app_->shot_area_pickers.size(), 1u);
  input_.key_down(kXK_Escape);
  input_.key_up(kXK_Escape);
  input_.sync();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app_->shot_area_pickers.empty(); }));
  EXPECT_FALSE(called("run_shot_capture_from"));
}

TEST_F(AreaPickerX11, FailedStillHandsOverNoCrop) {
  picker_services().stills = [](bool include_own) {
    auto stills = PickerServices::system().stills(include_own);
    for (auto& display : stills) display.still.reset();
    return stills;
  };
  open_pickers(1);
  drag(100, 100, 500, 400);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
  EXPECT_TRUE(called("run_shot_capture_from area 100 100 400 300"));
  EXPECT_FALSE(flow_->last_still);
}

TEST_F(AreaPickerX11, ClicksInTheHoleReachTheWindowBelow) {
  vexil_capture::testing::FixtureWindow below(0, 0, 1920, 1080, "below", 4242);
  QTest::qWait(100);
  const auto views = open_pickers(1);
  ASSERT_EQ(views.size(), 1u);
  views[0]->set_hole(Area{100, 100, 400, 300});
  QTest::qWait(100);
  below.drain();
  const size_t before = below.buttons().size();
  input_.move_pointer(100, 100);
  input_.button(1);
  input_.sync();
  below.drain();
  EXPECT_EQ(below.buttons().size(), before + 1);
  // (500, 100) is just right of the hole: the panel takes it (a press there starts a drag).
  input_.move_pointer(500, 100);
  input_.button(1);
  input_.sync();
  below.drain();
  EXPECT_EQ(below.buttons().size(), before + 1);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->shot_area_pickers.empty(); }));
}

// The window manager's close of one monitor's panel (Alt+F4, another client asking) ends the
// pickers as Escape does: no panel of the other monitor is left, nor the watch and its grabs.
TEST_F(AreaPickerX11, TheWindowManagersCloseOfOnePanelEndsThemAll) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  relist_displays();
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  const auto [left, right] = left_and_right(views);
  QPointer<ShotAreaPickerView> other(left);
  testing::DesktopProbe(fixture_->conn(), ::getpid()).ask_to_close(uint32_t(right->winId()));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return app_->shot_area_pickers.empty() && !picker_watch::picker_watch_running(*app_);
  })) << app_->shot_area_pickers.size()
      << " pickers listed";
  EXPECT_TRUE(other.isNull() || !other->isVisible());
  EXPECT_FALSE(picker_monitors::key_chain().armed.load());
}

TEST_F(AreaPickerX11, EscapeThroughTheWatchClosesAllAndEndsIt) {
  namespace monitors = picker_monitors;
  open_pickers(1);
  EXPECT_TRUE(monitors::key_chain().armed.load());
  EXPECT_TRUE(picker_watch::picker_watch_running(*app_));
  // A second opening starts no second watch.
  open_pickers(1);
  int watches = 0;
  for (QTimer* timer : app_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
    watches += timer->objectName() == QStringLiteral("picker_watch") && timer->isActive() ? 1 : 0;
  EXPECT_EQ(watches, 1);
  monitors::key_chain().nav_key = 3;
  input_.key_down(kXK_Escape);
  input_.key_up(kXK_Escape);
  input_.sync();
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return !picker_watch::picker_watch_running(*app_); }));
  EXPECT_TRUE(app_->shot_area_pickers.empty());
  EXPECT_FALSE(monitors::key_chain().armed.load());
  EXPECT_FALSE(monitors::key_chain().cancel.load());
  EXPECT_EQ(monitors::key_chain().nav_key.load(), 0u);
  EXPECT_EQ(monitors::key_chain().letter_key.load(), 0u);
  EXPECT_EQ(monitors::key_chain().hotkey_hit.load(), 0u);
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Default);
}

TEST_F(AreaPickerX11, AMovableWindowHidesTheOtherPanelsUntilItReturns) {
  TwoMonitors monitors;
  ASSERT_TRUE(monitors.ok());
  QTest::qWait(100);
  const auto views = open_pickers(2);
  ASSERT_EQ(views.size(), 2u);
  ShotAreaPickerView* first = views[0]->picker().display_id == 0 ? views[0] : views[1];
  ShotAreaPickerView* second = first == views[0] ? views[1] : views[0];
  const WId first_id = first->winId(), second_id = second->winId();

  hide_other_area_pickers(*app_, first);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !mapped(second_id); }));
  EXPECT_TRUE(mapped(first_id));
  EXPECT_TRUE(second->hidden_by_window_mode);
  // Showing the panels around a dialog leaves the hidden one hidden.
  hide_picker_windows(*app_);
  EXPECT_TRUE(picker_monitors::key_chain().paused.load());
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !mapped(first_id); }));
  show_picker_windows(*app_);
  EXPECT_FALSE(picker_monitors::key_chain().paused.load());
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return mapped(first_id); }));
  ASSERT_TRUE(await_map_marker());
  EXPECT_FALSE(mapped(second_id));

  show_area_pickers(*app_);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return mapped(first_id) && mapped(second_id); }));
  EXPECT_FALSE(second->hidden_by_window_mode);
}

TEST_F(AreaPickerX11, OneDisplayHidesNothingAndShowsItsPicker) {
  const auto views = open_pickers(1);
  ASSERT_EQ(views.size(), 1u);
  const WId id = views[0]->winId();
  hide_other_area_pickers(*app_, views[0]);
  QTest::qWait(50);
  EXPECT_TRUE(mapped(id));
  hide_picker_windows(*app_);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !mapped(id); }));
  show_area_pickers(*app_);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return mapped(id); }));
  // The panel takes clicks again after being click-through while hidden.
  EXPECT_FALSE(views[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(AreaPickerX11, TheWatchHandsKeysToThePickersWhenNoPanelHadThem) {
  namespace monitors = picker_monitors;
  const auto views = open_pickers(1);
  ASSERT_EQ(views.size(), 1u);
  PickerState& s = views[0]->picker_state();
  s.anchor = PointF{100, 100};
  s.cursor = PointF{500, 400};
  s.settled = true;
  monitors::key_chain().nav_key = 2;  // right
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return selection_rect(s)->x == 108; }));
  s.annotation_on = true;
  monitors::key_chain().letter_key = 'r';
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return s.annotate.tool == annotate::Tool::rectangle; }));
}

TEST_F(AreaPickerX11, AClosedPanelIsKeptAndServesTheNextOpeningFresh) {
  auto first = open_pickers(1);
  ASSERT_EQ(first.size(), 1u);
  QPointer<ShotAreaPickerView> view = first[0];
  PickerState& used = view->picker_state();
  used.anchor = PointF{10, 10};
  used.cursor = PointF{300, 200};
  used.settled = true;
  used.annotation_on = true;
  close_area_pickers(*app_);
  QTest::qWait(50);
  ASSERT_FALSE(view.isNull());
  EXPECT_FALSE(view->isVisible());

  const auto second = open_pickers(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], view.data());
  EXPECT_FALSE(selection_rect(view->picker()));
  EXPECT_FALSE(view->picker().annotation_on);
  EXPECT_FALSE(view->picker().closing);
  EXPECT_TRUE(view->picker().still);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->keys_grabbed(); }));
  drag(100, 100, 500, 400);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
  EXPECT_TRUE(called("run_shot_capture_from area 100 100 400 300"));

  discard_parked_panels();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view.isNull(); }));
}

// The agent makes the panels after its start: the first opening finds them and makes none.
TEST_F(AreaPickerX11, PanelsMadeAheadServeTheFirstOpening) {
  discard_parked_panels();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto panels = [] {
    std::set<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<ShotAreaPickerView*>(w) != nullptr) found.insert(w);
    return found;
  };
  ASSERT_TRUE(panels().empty());
  prepare_panels(*app_);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return panels().size() == 1; }));
  const std::set<QWidget*> made = panels();
  EXPECT_FALSE((*made.begin())->isVisible());
  const auto opened = open_pickers(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(panels(), made);
  EXPECT_TRUE(made.count(opened[0]));
  ASSERT_TRUE(opened[0]->picker().still);
  // A closed opening's still buffer, let go, is written again by the next opening's still.
  const uint8_t* buffer = opened[0]->picker().still->pixels->data();
  close_area_pickers(*app_);
  const auto again = open_pickers(1);
  ASSERT_EQ(again.size(), 1u);
  ASSERT_TRUE(again[0]->picker().still);
  EXPECT_EQ(again[0]->picker().still->pixels->data(), buffer);
  // Made again while they are kept: nothing new.
  close_area_pickers(*app_);
  prepare_panels(*app_);
  QTest::qWait(300);
  EXPECT_EQ(panels(), made);
  discard_parked_panels();
}

// The server keeps one keyboard grab per client: panels made ahead and parked leave the grab of
// another window of ours (a recording source picker's) where it is.
TEST_F(AreaPickerX11, PanelsMadeAheadLeaveTheKeyboardGrabOfAnotherWindow) {
  discard_parked_panels();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QWidget holder;
  holder.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  holder.setGeometry(1500, 100, 200, 100);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return holder.windowHandle()->setKeyboardGrabEnabled(true); }));
  // Another client asking for the keyboard is refused while the grab holds.
  const auto held_by_us = [] {
    xcb_connection_t* c = fixture_->conn().raw();
    auto* reply =
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 0, fixture_->conn().root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool refused = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    std::free(reply);
    if (!refused) {
      xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
      xcb_flush(c);
    }
    return refused;
  };
  ASSERT_TRUE(held_by_us());
  prepare_panels(*app_);
  ASSERT_TRUE(vexil_ui::testing::wait_for([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<ShotAreaPickerView*>(w) != nullptr) return true;
    return false;
  }));
  QTest::qWait(100);
  EXPECT_TRUE(held_by_us()) << "a parked panel let go of the holder's keyboard grab";
  holder.windowHandle()->setKeyboardGrabEnabled(false);
  discard_parked_panels();
}

// A wide monitor and a narrow one with a dock along the bottom of both: a selection over both,
// resting on one of them, gets its annotate bar wholly on that monitor and above the dock, in
// two rows where the monitor is narrower than the bar.
TEST_F(AreaPickerX11, TheAnnotateBarStandsOnTheMonitorOfThePointerClearOfItsDock) {
  struct Case {
    QPoint from, rest;
    QRect monitor;  // the pointer's, less the dock
    bool folded;
  };
  const Case cases[] = {
      {{900, 300}, {1850, 990}, {1200, 0, 720, 1040}, true},
      {{1300, 300}, {300, 1000}, {0, 0, 1200, 1040}, false},
  };
  const auto dock = fixture_->window(0, 1040, 1920, 40, 0x202020);
  fixture_->set_u32_list(dock, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                         {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
  fixture_->sync();
  const bool two = xrandr({"--setmonitor", "VexilWide", "1200/317x1080/286+0+0", "screen"}) &&
                   xrandr({"--setmonitor", "VexilNarrow", "720/190x1080/286+1200+0", "none"});
  const auto restore = qScopeGuard([&] {
    xrandr({"--delmonitor", "VexilNarrow"});
    xrandr({"--delmonitor", "VexilWide"});
    fixture_->unmap(dock);
    fixture_->sync();
  });
  ASSERT_TRUE(two);
  app_->settings.screenshot.picker_dwell_ms = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest.x());
    const auto views = open_pickers(2);
    ASSERT_EQ(views.size(), 2u);
    input_.move_pointer(c.from.x(), c.from.y());
    input_.sync();
    QTest::qWait(30);
    input_.button_down(1);
    input_.sync();
    for (int step = 1; step <= 3; ++step) {
      QTest::qWait(30);
      input_.move_pointer(c.from.x() + (c.rest.x() - c.from.x()) * step / 3,
                          c.from.y() + (c.rest.y() - c.from.y()) * step / 3);
      input_.sync();
    }
    ShotAreaPickerView* owner = nullptr;
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      for (ShotAreaPickerView* view : views)
        if (view->picker().dwell_menu_at) owner = view;
      return owner != nullptr;
    }));
    input_.button_up(1);
    input_.sync();
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return annotate::annotate_bar_visible(owner->picker()); }));
    EXPECT_TRUE(owner->geometry().contains(c.rest));
    const QRectF bar = owner->annotate_bar_rect().translated(owner->pos());
    EXPECT_TRUE(QRectF(c.monitor).contains(bar)) << bar.x() << "," << bar.y() << " " << bar.width();
    EXPECT_EQ(bar.height() > annotate::kBarHeight, c.folded);
    for (ShotAreaPickerView* view : views)
      EXPECT_TRUE(view == owner || !annotate::annotate_bar_visible(view->picker()));
    close_area_pickers(*app_);
    QTest::qWait(50);
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
