// The window picker against a real X server: overlapping windows stacked by the window manager
// that runs, or without one by a client list the test writes, the pointer moved through XTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/compositor.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_windows.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/pickers/watch.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::window_picker {
namespace {

using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;

class WindowPickerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    testing::x11_qt_app();
  }
  void TearDown() override {
    if (!fx_ || !faked_manager_) return;
    for (const char* prop : {"_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK"})
      fx_->delete_property(fx_->conn().root(), prop);
    fx_->sync();
  }

  // The window manager's stacking list holds `windows`, bottom to top, when one runs; without
  // one the test writes the list a manager would.
  ::testing::AssertionResult stacked(const std::vector<xcb_window_t>& windows) {
    const auto& c = fx_->conn();
    if (fx_->window_manager_running()) {
      const bool listed = vexil_ui::testing::wait_for([&] {
        const auto order = c.u32_list(c.root(), "_NET_CLIENT_LIST_STACKING");
        std::vector<xcb_window_t> ours;
        for (uint32_t w : order)
          if (std::find(windows.begin(), windows.end(), w) != windows.end()) ours.push_back(w);
        return ours == windows;
      });
      return listed ? ::testing::AssertionSuccess()
                    : ::testing::AssertionFailure() << "the manager stacks them otherwise";
    }
    faked_manager_ = true;
    const xcb_window_t check = fx_->window(-100, -100, 1, 1, 0, /*map=*/false);
    fx_->set_u32_list(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    fx_->set_u32_list(c.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    fx_->set_u32_list(c.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW",
                      std::vector<uint32_t>(windows.begin(), windows.end()));
    fx_->sync();
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<X11Fixture> fx_;
  bool faked_manager_ = false;
};

TEST_F(WindowPickerX11, TheFrontWindowIsHoveredAndAClickCapturesIt) {
  // A small window behind a large one: the front one wins in the overlap, larger or not.
  const xcb_window_t past_left = fx_->window(-100, 600, 300, 200, 0x33cc66);
  const xcb_window_t small_back = fx_->window(300, 200, 200, 150, 0x3366cc);
  const xcb_window_t large_front = fx_->window(100, 100, 600, 400, 0xcc6633);
  fx_->set_net_wm_name(small_back, "Back");
  fx_->set_net_wm_name(large_front, "Front");
  fx_->set_net_wm_name(past_left, "Left");
  fx_->sync();
  ASSERT_TRUE(stacked({past_left, small_back, large_front}));

  testing::ScopedAppState app;
  testing::ScopedCaptureFlow flow;
  XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(350, 250);
  input.sync();
  int cancels = 0;
  open_window_picker_panels(*app, [&] {
    pickers::WindowPickerServices s = pickers::default_window_picker_services();
    s.accessibility_trusted = nullptr;
    s.cancel = [&] { ++cancels; };
    return s;
  });
  ASSERT_FALSE(app->shot_window_pickers.empty());
  auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == large_front; }));
  EXPECT_EQ(view->local_target(), QRectF(100, 100, 600, 400));

  // Past the left edge: the frame starts off screen, the masks leave only the visible part.
  input.move_pointer(50, 700);
  input.sync();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == past_left; }));
  const auto target = view->local_target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->left(), -100);
  const auto masks =
      pickers::screen_masks(Rect{target->x(), target->y(), target->width(), target->height()},
                            view->width(), view->height());
  EXPECT_EQ(masks[2].width, 0);     // nothing dimmed left of it
  EXPECT_EQ(masks[3].x, 200);       // dimmed from its right edge
  EXPECT_EQ(masks[0].height, 600);  // above it

  input.move_pointer(350, 250);
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == large_front; }));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(350, 250));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_NE(flow.calls()[0].find(std::to_string(large_front)), std::string::npos)
      << flow.calls()[0];
  EXPECT_EQ(app->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{100, 100, 600, 400}));
  EXPECT_TRUE(app->shot_window_pickers.empty());
  EXPECT_EQ(cancels, 0);
}

// A window that closes while the picker is up: over a frozen still its pixels as the user saw
// them are captured; over the live desktop it is gone from the list and nothing is captured.
TEST_F(WindowPickerX11, AWindowClosedUnderThePickerIsTakenFromTheStillOrDropped) {
  for (const bool frozen : {true, false}) {
    SCOPED_TRACE(frozen ? "frozen still" : "live desktop");
    const xcb_window_t back = fx_->window(200, 150, 700, 500, 0x3366cc);
    const xcb_window_t gone = fx_->window(300, 200, 400, 300, 0xcc6633);
    fx_->set_net_wm_name(back, "Back");
    fx_->set_net_wm_name(gone, "Closing");
    fx_->sync();
    ASSERT_TRUE(stacked({back, gone}));

    testing::ScopedAppState app;
    testing::ScopedCaptureFlow flow;
    XTestInput input;
    ASSERT_TRUE(input.ok());
    input.move_pointer(500, 350);
    input.sync();
    open_window_picker_panels(*app, [&] {
      pickers::WindowPickerServices s = pickers::default_window_picker_services();
      s.accessibility_trusted = nullptr;
      s.cancel = [] {};
      if (!frozen) s.still = nullptr;
      return s;
    });
    ASSERT_FALSE(app->shot_window_pickers.empty());
    auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == gone; }));
    EXPECT_EQ(view->still().isNull(), !frozen);

    fx_->destroy(gone);
    fx_->sync();
    const auto& c = fx_->conn();
    if (faked_manager_) fx_->set_u32_list(c.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", {back});
    fx_->sync();
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      const auto order = c.u32_list(c.root(), "_NET_CLIENT_LIST_STACKING");
      return std::find(order.begin(), order.end(), gone) == order.end();
    }));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(500, 350));
    if (frozen) {
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
      ASSERT_EQ(flow.calls().size(), 1u);
      EXPECT_EQ(flow.calls()[0].rfind("run_shot_capture_from area 300 200 400 300", 0), 0u)
          << flow.calls()[0];
      ASSERT_TRUE(flow->last_still);
      const auto& still = *flow->last_still;
      ASSERT_EQ(still.width, 400u);
      ASSERT_EQ(still.height, 300u);
      ASSERT_EQ(still.bgra.size(), size_t{400} * 300 * 4);
      // The closed window's own colour, not the one behind it.
      EXPECT_EQ(still.bgra[(150 * 400 + 200) * 4 + 0], 0x33);
      EXPECT_EQ(still.bgra[(150 * 400 + 200) * 4 + 1], 0x66);
      EXPECT_EQ(still.bgra[(150 * 400 + 200) * 4 + 2], 0xcc);
      EXPECT_TRUE(app->shot_window_pickers.empty());
    } else {
      EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == back; }));
      EXPECT_TRUE(flow.calls().empty());
      EXPECT_FALSE(app->shot_window_pickers.empty());
      close_shot_pickers(*app);
    }
    fx_->destroy(back);
    fx_->sync();
  }
}

TEST_F(WindowPickerX11, EscapeAndRightClickCancelThroughThePickerWatch) {
  // The system's services come back however the test ends.
  struct RestoreServices {
    ~RestoreServices() { windows::shot_services() = windows::ShotServices::system(); }
  } restore_services;
  testing::ScopedAppState app;
  app->settings.screenshot.clean_desktop = true;
  std::atomic<int> staged{0};
  std::atomic<bool> icons_hidden{false};
  int restored = 0;
  windows::shot_services().stage_desktop = [&](const vexil_app::settings::StageOptions& options) {
    icons_hidden = options.hide_desktop_icons;
    ++staged;
  };
  windows::shot_services().restore_desktop = [&] { ++restored; };
  for (int press = 0; press < 2; ++press) {
    roads::ShotCaptureFlow().open_shot_window_picker(*app);
    // The desktop is tidied as the settings ask while the user picks.
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return staged == press + 1; }));
    EXPECT_TRUE(icons_hidden);
    ASSERT_FALSE(app->shot_window_pickers.empty());
    EXPECT_TRUE(picker_monitors::key_chain().armed.load());
    EXPECT_TRUE(picker_watch::picker_watch_running(*app));
    auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
    ASSERT_NE(view, nullptr);
    app->shot_intent = state::ShotIntent::Pin;
    if (press == 0)
      QTest::keyClick(view, Qt::Key_Escape);
    else
      QTest::mouseClick(view, Qt::RightButton, {}, QPoint(20, 20));
    // The request is served by the watch: every picker closes, the monitors go, the intent resets.
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
      return !picker_watch::picker_watch_running(*app);
    })) << press;
    EXPECT_TRUE(app->shot_window_pickers.empty());
    EXPECT_FALSE(picker_monitors::key_chain().armed.load());
    EXPECT_FALSE(picker_monitors::key_chain().cancel.load());
    EXPECT_EQ(app->shot_intent, state::ShotIntent::Default);
    EXPECT_EQ(restored, press + 1) << "the cancel puts the desktop back";
  }
}

// The window hotkey while the area picker is up: the window picker takes its place, and its
// Escape leaves nothing of either on the screen.
TEST_F(WindowPickerX11, TheWindowPickerReplacesAnOpenAreaPicker) {
  testing::ScopedAppState app;
  auto area_pickers_shown = [] {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<area_picker::ShotAreaPickerView*>(w) != nullptr && w->isVisible()) ++shown;
    return shown;
  };
  area_picker::open_shot_area_picker(*app, state::ShotPickerMode::Area);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app->shot_area_pickers.empty(); }));
  ASSERT_GT(area_pickers_shown(), 0);

  roads::ShotCaptureFlow().open_shot_window_picker(*app);
  ASSERT_FALSE(app->shot_window_pickers.empty());
  EXPECT_TRUE(app->shot_area_pickers.empty());
  EXPECT_EQ(area_pickers_shown(), 0) << "no area picker stays behind, unwatched";
  EXPECT_TRUE(picker_monitors::key_chain().armed.load());

  auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return !picker_watch::picker_watch_running(*app); }));
  EXPECT_TRUE(app->shot_window_pickers.empty());
  EXPECT_EQ(area_pickers_shown(), 0);
}

// And the other way round: an area picker asked for while the window picker is up replaces it,
// so no window picker is left under the panels to take the Escape meant for them.
TEST_F(WindowPickerX11, TheAreaPickerReplacesAnOpenWindowPicker) {
  testing::ScopedAppState app;
  roads::ShotCaptureFlow().open_shot_window_picker(*app);
  ASSERT_FALSE(app->shot_window_pickers.empty());
  const QPointer<QWidget> window_picker = app->shot_window_pickers.front().data();

  area_picker::open_shot_area_picker(*app, state::ShotPickerMode::Area);
  EXPECT_TRUE(app->shot_window_pickers.empty());
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return window_picker.isNull() || !window_picker->isVisible();
  })) << "no window picker stays behind under the area picker";
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app->shot_area_pickers.empty(); }));
  area_picker::close_area_pickers(*app);
  close_shot_pickers(*app);
}

// The colour the screen shows at a global point.
QColor screen_color(QPoint at) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

// The user sees their windows under the picker's mask: a frozen still without a compositing
// manager, the live desktop through a translucent panel with one.
TEST_F(WindowPickerX11, TheDesktopShowsUnderTheMaskWithAndWithoutCompositing) {
  constexpr uint32_t kRgb = 0x30c060;
  const xcb_window_t w = fx_->window(900, 500, 240, 160, kRgb);
  fx_->sync();
  QScreen* screen = QGuiApplication::primaryScreen();
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      fx_->conn().raw(),
      xcb_translate_coordinates(fx_->conn().raw(), w, fx_->conn().root(), 120, 80), nullptr);
  ASSERT_NE(at, nullptr);
  const QPoint centre(at->dst_x, at->dst_y);
  std::free(at);
  ASSERT_TRUE(screen->geometry().contains(centre));
  const QColor shown(0x30, 0xc0, 0x60);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return screen_color(centre) == shown; }));

  XTestInput input;
  ASSERT_TRUE(input.ok());
  // The pointer away from the window, so the window lies under the mask.
  const QPoint away = centre.x() > 400 ? QPoint(200, screen->geometry().height() - 40)
                                       : QPoint(screen->geometry().width() - 40, 200);
  for (bool compositing : {false, true}) {
    std::optional<vexil_ui::testing::Compositor> compositor;
    if (compositing) {
      compositor.emplace();
      if (!compositor->started()) VEXIL_SERVER_MISSING() << "no xcompmgr (package xcompmgr)";
      ASSERT_TRUE(vexil_ui::testing::wait_for([] { return x11::compositing_manager_running(); }));
    } else {
      ASSERT_FALSE(x11::compositing_manager_running()) << "a compositing manager runs";
    }
    input.move_pointer(away.x(), away.y());
    input.sync();
    testing::ScopedAppState app;
    open_window_picker_panels(*app, [] {
      pickers::WindowPickerServices s = pickers::default_window_picker_services();
      s.accessibility_trusted = nullptr;
      return s;
    });
    ASSERT_FALSE(app->shot_window_pickers.empty());
    auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->still().isNull(), compositing);
    // The mask is black at 136/255: what shows through keeps 119/255 of each channel.
    const auto dimmed = [](int channel) { return channel * 119 / 255; };
    (void)vexil_ui::testing::wait_for([&] {
      const QColor now = screen_color(centre);
      return std::abs(now.red() - dimmed(0x30)) <= 3 && std::abs(now.green() - dimmed(0xc0)) <= 3 &&
             std::abs(now.blue() - dimmed(0x60)) <= 3;
    });
    const QColor seen = screen_color(centre);
    EXPECT_NEAR(seen.red(), dimmed(0x30), 3) << compositing;
    EXPECT_NEAR(seen.green(), dimmed(0xc0), 3) << compositing;
    EXPECT_NEAR(seen.blue(), dimmed(0x60), 3) << compositing;
    if (const char* shot = std::getenv("VEXIL_PICKER_SHOT"))
      screen->grabWindow(0).save(QString::fromUtf8(shot) +
                                 (compositing ? "_live.png" : "_still.png"));
    close_shot_pickers(*app);
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return screen_color(centre) == shown; }));
  }
}

// Under fluxbox, which keeps the windows it maps clear of its toolbar: the panel still shows the
// desktop where it was, and the highlight lies on the window under the pointer. Every pixel of the
// screen is what the still under the mask, the tint and the frame make of the desktop as a grab
// found it before the picker opened.
class WindowPickerFluxboxX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    if (fx_->window_manager_running()) GTEST_SKIP() << "another window manager runs";
    testing::x11_qt_app();
    // A home of its own: fluxbox writes its defaults there. Its toolbar, which it keeps its
    // windows clear of, with the workspace's name only (a clock would change the screen between
    // two pictures); focus on a click only (the pointer's moves change no title bar); no
    // wallpaper (its setter pops up a message without an image viewer).
    std::string dir = (std::filesystem::temp_directory_path() / "vexil-fluxbox.XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    home_ = dir;
    std::filesystem::create_directory(home_ / ".fluxbox");
    std::ofstream(home_ / ".fluxbox/overlay") << "background: none\n";
    std::ofstream(home_ / ".fluxbox/init")
        << "session.configVersion: 13\nsession.screen0.focusModel: ClickFocus\n"
           "session.screen0.toolbar.tools: workspacename\n"
           "session.styleOverlay: "
        << (home_ / ".fluxbox/overlay").string() << "\n";
    wm_ = testing::spawn_program({"env", "HOME=" + home_.string(), "fluxbox"});
    if (wm_ <= 0) VEXIL_SERVER_MISSING() << "no fluxbox (package fluxbox)";
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return fluxbox_running(); }))
        << "fluxbox did not start";
  }
  void TearDown() override {
    if (fx_) fx_->destroy_all();
    if (wm_ > 0) {
      testing::end_process(wm_);
      // Killed, it would leave its marks on the root for later tests to take for a manager.
      for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
                               "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
        fx_->delete_property(fx_->conn().root(), name);
      fx_->sync();
    }
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }

  // fluxbox announces itself through _NET_SUPPORTING_WM_CHECK only (it takes no WM_S0).
  bool fluxbox_running() const {
    const auto& c = fx_->conn();
    const std::vector<uint32_t> check = c.u32_list(c.root(), "_NET_SUPPORTING_WM_CHECK");
    return check.size() == 1 && c.window_title(check[0]) == "Fluxbox";
  }

  // Asks fluxbox to focus `w` and waits until it says it has: the title bars it draws then stay
  // as they are.
  bool focus(xcb_window_t w) {
    const auto& c = fx_->conn();
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = c.atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2;  // asked for by a pager
    xcb_send_event(c.raw(), 0, c.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    fx_->sync();
    return vexil_ui::testing::wait_for(
        [&] { return c.u32_list(c.root(), "_NET_ACTIVE_WINDOW") == std::vector<uint32_t>{w}; });
  }

  static QImage screen_image() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
  // The screen once two pictures of it a fifth of a second apart are the same.
  static QImage screen_at_rest() {
    QImage last = screen_image();
    QImage now;
    (void)QTest::qWaitFor(
        [&] {
          QTest::qWait(200);
          now = screen_image();
          const bool same = now == last;
          last = now;
          return same;
        },
        10000);
    return now;
  }

  std::unique_ptr<X11Fixture> fx_;
  std::filesystem::path home_;
  pid_t wm_ = -1;
};

TEST_F(WindowPickerFluxboxX11, TheStillAndTheHighlightLieWhereTheDesktopIs) {
  // Two windows with edges of four colours: a still drawn off its place shows another colour.
  const xcb_window_t target =
      fx_->quadrants(500, 300, 400, 300, 0xc03030, 0x30c030, 0x3030c0, 0xc0c030);
  const xcb_window_t other =
      fx_->quadrants(1100, 500, 500, 400, 0x30c0c0, 0xc030c0, 0x808080, 0xe0e0e0);
  fx_->set_net_wm_name(target, "Target");
  fx_->set_net_wm_name(other, "Other");
  fx_->sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (xcb_window_t w : {target, other})
      if (fx_->frame_of(w) == w || !testing::viewable(fx_->conn(), fx_->frame_of(w))) return false;
    return true;
  })) << "fluxbox frames the windows";
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      fx_->conn().raw(),
      xcb_translate_coordinates(fx_->conn().raw(), target, fx_->conn().root(), 0, 0), nullptr);
  ASSERT_NE(at, nullptr);
  const QRect inside(at->dst_x, at->dst_y, 400, 300);
  std::free(at);

  XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(inside.center().x(), inside.center().y());
  input.sync();
  ASSERT_TRUE(focus(target)) << "fluxbox focuses the window";
  const QImage before = screen_at_rest();
  testing::ScopedAppState app;
  app->settings.screenshot.picker_dwell_ms = 600000;  // no menu over the pointer meanwhile
  open_window_picker_panels(*app, [] {
    pickers::WindowPickerServices s = pickers::default_window_picker_services();
    s.accessibility_trusted = nullptr;
    s.cancel = [] {};
    return s;
  });
  ASSERT_FALSE(app->shot_window_pickers.empty());
  auto* view = qobject_cast<ShotWindowPickerView*>(app->shot_window_pickers.front().data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().hovered == target; }));
  const WindowSource* hovered = view->model().find(target);
  ASSERT_NE(hovered, nullptr);
  const QRect window(int(std::round(hovered->x)), int(std::round(hovered->y)), int(hovered->width),
                     int(hovered->height));
  EXPECT_TRUE(window.contains(inside)) << "the highlight covers the window";

  // The mask keeps 119/255 of each channel; the tint lays (91, 140, 255) at 24/255 over the
  // window; the frame's two pixels around it are the accent.
  const auto expected = [&](QPoint p) {
    const QColor c = before.pixelColor(p);
    if (window.contains(p)) {
      const auto tint = [](int v, int t) { return (v * 231 + t * 24) / 255; };
      return QColor(tint(c.red(), 91), tint(c.green(), 140), tint(c.blue(), 255));
    }
    return QColor(c.red() * 119 / 255, c.green() * 119 / 255, c.blue() * 119 / 255);
  };
  const QRect ring = window.adjusted(-2, -2, 2, 2);
  const QRect hint(0, 0, 700, 100);  // the pill with the hint, top left
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
  };
  const auto mismatches = [&](const QImage& shown, QPoint* first) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QPoint p(x, y);
        if (hint.contains(p) || (ring.contains(p) && !window.contains(p))) continue;
        if (near(shown.pixelColor(p), expected(p))) continue;
        if (n++ == 0) *first = p;
      }
    return n;
  };
  QImage shown;
  QPoint first;
  (void)QTest::qWaitFor(
      [&] {
        shown = screen_image();
        return mismatches(shown, &first) == 0;
      },
      10000);
  ASSERT_EQ(shown.size(), before.size());
  EXPECT_EQ(mismatches(shown, &first), 0)
      << "first at " << first.x() << "," << first.y() << ": shown "
      << shown.pixelColor(first).name().toStdString() << ", the desktop "
      << before.pixelColor(first).name().toStdString() << "; the panel at "
      << view->window_origin().x() << "," << view->window_origin().y();
  if (const char* shot = std::getenv("VEXIL_PICKER_SHOT"))
    shown.save(QString::fromUtf8(shot) + "_fluxbox.png");
  close_shot_pickers(*app);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::window_picker
