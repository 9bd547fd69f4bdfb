// The window helpers on a real X server: frames, screens, the work area, the toast's place and
// the still guard that keeps the toast out of a grab.
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "vexil_capture/sources.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/recordings/capture_bar/opener.h"
#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"
#include "vexil_ui/windows/shared/dialogs.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;
using windows::toast::ShotToastView;
namespace x11_win = vexil_ui::x11;

xcb_connection_t* conn() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(conn())).data->root; }

xcb_atom_t atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(
          conn(), xcb_intern_atom(conn(), 0, static_cast<uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return r->atom;
}

void sync_server() {
  std::free(xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
}

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

bool window_manager_running() {
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
      xcb_get_selection_owner_reply(conn(), xcb_get_selection_owner(conn(), atom("WM_S0")),
                                    nullptr),
      &std::free);
  return r != nullptr && r->owner != XCB_WINDOW_NONE;
}

// The child of the root holding `w`: `w` itself, or the frame a window manager put it in.
xcb_window_t top_level(xcb_window_t w) {
  for (;;) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(conn(), xcb_query_tree(conn(), w), nullptr), &std::free);
    if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root) return w;
    w = tree->parent;
  }
}

// The root window's pixels of `r` (0xRRGGBB), once the server has handled our requests.
std::vector<uint32_t> grab_root(const QRect& r) {
  sync_server();
  return vexil_ui::testing::root_pixels(r);
}

// A plain X window of one colour, repainted by the server itself.
class Fixture {
 public:
  Fixture(const QRect& r, uint32_t rgb) : id_(xcb_generate_id(conn())) {
    const uint32_t values[] = {rgb, 1};
    xcb_create_window(conn(), XCB_COPY_FROM_PARENT, id_, root(), static_cast<int16_t>(r.x()),
                      static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                      static_cast<uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(conn(), id_);
    sync_server();
  }
  ~Fixture() {
    xcb_destroy_window(conn(), id_);
    sync_server();
  }

 private:
  xcb_window_t id_;
};

class WindowsX11 : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::x11_qt_app(); }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    run_for(10);
    xcb_delete_property(conn(), root(), atom("_NET_WORKAREA"));
    sync_server();
  }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(WindowsX11, FrameKeepsItsMinimumAndScreensTheirEdges) {
  QWidget w;
  w.show();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&w); }));
  x11::set_window_frame(&w, 100, 120, 50, 40);
  // The inside where asked; a window manager draws its frame around it.
  EXPECT_TRUE(wait_for([&] { return w.geometry() == QRect(100, 120, 80, 60); }))
      << w.geometry().x() << "," << w.geometry().y() << " " << w.width() << "x" << w.height();
  const auto frame = x11::window_frame(&w);
  ASSERT_TRUE(frame);
  if (window_manager_running())
    EXPECT_TRUE(frame->contains(QRectF(w.geometry())));
  else
    EXPECT_EQ(*frame, QRectF(100, 120, 80, 60));

  const QRectF first(QGuiApplication::screens().first()->geometry());
  EXPECT_EQ(windows::screen_frames(0, 0), first);
  EXPECT_EQ(windows::screen_frames(first.width() + 500, 10),
            QRectF(0, 0, first.width(), first.height()));
  EXPECT_EQ(windows::screen_frames(first.width() - 0.5, first.height() - 0.5), first);

  x11::hide_window(&w);
  EXPECT_FALSE(x11::window_is_visible(&w));
}

TEST_F(WindowsX11, ToastFollowsTheWorkArea) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_EQ(screen.size(), QSize(1920, 1080)) << "the test expects Xvfb -screen 0 1920x1080x24";
  const uint32_t workarea[] = {0, 0, 1920, 1040};
  xcb_change_property(conn(), XCB_PROP_MODE_REPLACE, root(), atom("_NET_WORKAREA"),
                      XCB_ATOM_CARDINAL, 32, 4, workarea);
  sync_server();
  ASSERT_TRUE(wait_for([] {
    return QGuiApplication::primaryScreen()->availableGeometry() == QRect(0, 0, 1920, 1040);
  })) << "Qt did not take the work area";

  QCursor::setPos(500, 500);
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  QWidget* toast = app_->shot_toast_window.data();
  ASSERT_NE(toast, nullptr);
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(toast); }));
  EXPECT_EQ(toast->geometry(), QRect(780, 900, 360, 44));
  EXPECT_EQ(x11::window_level(toast), 26);
}

// A notice stands above the capture bar where the server has the bar, also while Qt's idea of
// the bar's place still lags behind (as on some starts, when Qt had the bar at the screen's top
// and the notice went above the screen).
TEST_F(WindowsX11, ANoticeStandsAboveTheBarWhereTheServerHasIt) {
  QCursor::setPos(500, 500);
  QWidget* bar = vexil_ui::windows::recordings::capture_bar::open(*app_);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(bar); }));
  ASSERT_TRUE(wait_for([&] {
    const auto at = x11::window_origin_on_root(bar);
    return at && at->toPoint() == bar->geometry().topLeft();
  })) << "Qt and the server agree on the bar's place";

  // The bar moves where Qt does not look yet: no event of ours is handled until the notice is
  // placed. Under a window manager the move is a request it carries out.
  constexpr int kTop = 600;
  const uint32_t to[] = {uint32_t(bar->x()), uint32_t(kTop)};
  xcb_configure_window(conn(), xcb_window_t(bar->winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
  sync_server();
  // Without turning Qt's event loop, which would let it learn of the move.
  std::optional<QPointF> at;
  vexil_core::testing::poll_until(
      [&] { return (at = x11::window_origin_on_root(bar)) && int(at->y()) == kTop; });
  ASSERT_TRUE(at && int(at->y()) == kTop)
      << "the server has the bar at y = " << (at ? at->y() : -1);
  ASSERT_NE(bar->frameGeometry().top(), kTop) << "Qt already knows";

  QWidget notice;
  notice.resize(300, 40);
  EXPECT_EQ(windows::notice_origin(&notice).y(), kTop - 8 - 40);
}

// Notices and toasts open at one place near the bottom: the second stands above the first,
// whichever came first, and neither hides the other ("Saved" once covered a notice).
TEST_F(WindowsX11, NoticesAndToastsStackInsteadOfCoveringEachOther) {
  vexil_core::testing::TempDir dir("notices");
  std::filesystem::create_directory(dir / "Take.quorrel");
  QCursor::setPos(500, 500);
  for (const bool toast_first : {false, true}) {
    SCOPED_TRACE(toast_first ? "the toast first" : "the notice first");
    QPointer<QWidget> notice, toast;
    const auto open_notice = [&] {
      notice = windows::recordings::record_bar::open_saved_toast(dir / "Take.quorrel", true);
    };
    const auto open_toast = [&] {
      windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
      toast = app_->shot_toast_window.data();
    };
    if (toast_first) {
      open_toast();
      open_notice();
    } else {
      open_notice();
      open_toast();
    }
    ASSERT_TRUE(notice && toast);
    ASSERT_TRUE(
        wait_for([&] { return x11::window_is_visible(notice) && x11::window_is_visible(toast); }));
    run_for(300);  // the notice follows its place every 100 ms
    // Where the server has them.
    const auto on_root = [](QWidget* w) {
      const auto at = x11::window_origin_on_root(w);
      return at ? QRect(at->toPoint(), w->size()) : QRect();
    };
    const QRect n = on_root(notice), t = on_root(toast);
    ASSERT_TRUE(n.isValid() && t.isValid());
    EXPECT_FALSE(n.intersects(t)) << "notice " << n.x() << "," << n.y() << " " << n.width() << "x"
                                  << n.height() << ", toast " << t.x() << "," << t.y() << " "
                                  << t.width() << "x" << t.height();
    notice->close();
    toast->close();
    ASSERT_TRUE(wait_for([&] { return notice.isNull() && toast.isNull(); }));
  }
}

TEST_F(WindowsX11, StillUnderTheGuardHasNoToastPixel) {
  constexpr uint32_t kRed = 0xC81E1E;
  const QRect area(600, 800, 720, 280);
  Fixture fixture(area, kRed);
  app_->settings.general.theme = vexil_app::settings::ThemeMode::Dark;
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  QWidget* toast = app_->shot_toast_window.data();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(toast); }));
  run_for(50);  // painted
  const QRect toast_rect = toast->geometry();
  const QRect middle(toast_rect.x() + 40, toast_rect.y() + 4, 280, 36);
  const uint32_t pill = ShotToastView::pill_colour(true).rgb() & 0xFFFFFF;
  auto count = [](const std::vector<uint32_t>& px, uint32_t c) {
    return std::count(px.begin(), px.end(), c);
  };
  ASSERT_GT(count(grab_root(middle), pill), 1000) << "the toast is on screen";

  {
    windows::StillExclusion guard = windows::hide_excluded_for_still();
    EXPECT_EQ(guard.hidden_count(), 1);
    const std::vector<uint32_t> still = grab_root(area);
    EXPECT_EQ(count(still, kRed), static_cast<long>(still.size())) << "no toast pixel";
  }
  EXPECT_TRUE(x11::window_is_visible(toast));
  EXPECT_TRUE(wait_for([&] { return count(grab_root(middle), pill) > 1000; }))
      << "painted again after the release";
}

// The toast carries a title in the user's language; the capture code, which reads the windows
// from the server, still knows it as ours by its role.
TEST_F(WindowsX11, TheToastIsTitledForTheUserAndKnownByItsRole) {
  windows::open_shot_toast(QStringLiteral("Copied to clipboard"));
  QWidget* toast = app_->shot_toast_window.data();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(toast); }));
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Notification"));
  EXPECT_EQ(windows::window_role(toast), QStringLiteral("Vexil Shot Toast"));
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> role(
      xcb_get_property_reply(conn(),
                             xcb_get_property(conn(), 0, xcb_window_t(toast->winId()),
                                              atom("WM_WINDOW_ROLE"), XCB_ATOM_ANY, 0, 64),
                             nullptr),
      &std::free);
  ASSERT_TRUE(role);
  EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(role.get())),
                        size_t(xcb_get_property_value_length(role.get()))),
            "Vexil Shot Toast");
  bool listed = false;
  for (const auto& w : vexil_capture::sources::on_screen_windows()) {
    if (w.number != uint64_t(toast->winId())) continue;
    listed = true;
    EXPECT_EQ(w.role, "Vexil Shot Toast");
    EXPECT_TRUE(vexil_capture::sources::is_own_overlay_title(
        vexil_capture::sources::own_rule_name(w.title, w.role)));
  }
  // A window manager lists only the windows it manages, and the toast is out of its hands.
  EXPECT_TRUE(listed || window_manager_running());
}

TEST_F(WindowsX11, AToastOpenedUnderTheGuardAppearsAtRelease) {
  QWidget* toast = nullptr;
  {
    windows::StillExclusion guard = windows::hide_excluded_for_still();
    EXPECT_TRUE(windows::still_exclusion_active());
    windows::open_shot_toast(QStringLiteral("Saved"));
    toast = app_->shot_toast_window.data();
    ASSERT_NE(toast, nullptr);
    run_for(30);
    EXPECT_FALSE(x11::window_is_visible(toast));
  }
  EXPECT_FALSE(windows::still_exclusion_active());
  EXPECT_TRUE(wait_for([&] { return x11::window_is_visible(toast); }));
}

bool has_wm_state(const QWidget& w, const char* name) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
      xcb_get_property_reply(conn(),
                             xcb_get_property(conn(), 0, xcb_window_t(w.winId()),
                                              atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                             nullptr),
      &std::free);
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / 4;
  return std::find(atoms, atoms + n, atom(name)) != atoms + n;
}

// A window out of the task bar stays out of it after stills taken one right after another: a
// window manager that handles a withdrawal late clears the states written back before the map.
TEST_F(WindowsX11, AWindowOutOfTheTaskBarStaysOutAfterStillsInARow) {
  QWidget bar;
  bar.setWindowTitle(QStringLiteral("Glimmet Capture Bar"));
  bar.setGeometry(300, 300, 400, 60);
  x11::keep_out_of_taskbar(&bar);
  bar.show();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&bar); }));
  ASSERT_TRUE(wait_for([&] { return has_wm_state(bar, "_NET_WM_STATE_SKIP_TASKBAR"); }));
  for (int round = 0; round < 5; ++round) {
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      ASSERT_EQ(guard.hidden_count(), 1);
    }
    ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&bar); })) << "round " << round;
  }
  // The manager may still be handling the last rounds: wait until it has let the state be.
  EXPECT_TRUE(wait_for([&] {
    return has_wm_state(bar, "_NET_WM_STATE_SKIP_TASKBAR") &&
           has_wm_state(bar, "_NET_WM_STATE_SKIP_PAGER");
  }));
  run_for(200);  // a late withdrawal would clear it now
  EXPECT_TRUE(has_wm_state(bar, "_NET_WM_STATE_SKIP_TASKBAR"));
}

// A window shown a moment ago, or mapped again by the release of the last still, may still wait
// for the window manager to map it; a still taken right then must hold none of it, nor of the
// manager's frame, though the manager maps it meanwhile. The guard leaves such a window to the
// grab, which takes it off once mapped; without a manager the map is done at once.
TEST_F(WindowsX11, AWindowMappedAMomentAgoIsHiddenForTheStill) {
  constexpr uint32_t kDesk = 0x1E64C8;
  const QRect desk(200, 200, 600, 260);  // under the bar and its frame
  Fixture fixture(desk, kDesk);
  QWidget bar;
  bar.setWindowTitle(QStringLiteral("Glimmet Capture Bar"));
  bar.setGeometry(300, 300, 400, 60);
  bar.show();  // no wait: the map may be in the manager's hands still
  for (int round = 0; round < 5; ++round) {
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      ASSERT_EQ(guard.hidden_count(), 1) << "round " << round;
      const std::vector<uint32_t> still = vexil_ui::testing::grab_still(desk);
      ASSERT_FALSE(still.empty());
      EXPECT_EQ(std::count(still.begin(), still.end(), kDesk), static_cast<long>(still.size()))
          << "round " << round;
    }
    // Released: mapped again, maybe not yet by the manager; the next still comes at once.
  }
  EXPECT_TRUE(wait_for([&] { return x11::window_is_visible(&bar); }));
}

// Whether another client could take the keyboard now (it gives it back at once).
bool keyboard_free_for_others() {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  const xcb_window_t other_root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> r(
      xcb_grab_keyboard_reply(other,
                              xcb_grab_keyboard(other, 0, other_root, XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr),
      &std::free);
  const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
  xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
  xcb_disconnect(other);
  return free;
}

// A picker taken off the screen for a still holds the keyboard again when it comes back, or
// Escape no longer reaches it: drawn off the screen it keeps its grab, and unmapped (where the
// server cannot draw it off the screen) it loses it on the server and takes it again.
TEST_F(WindowsX11, AWindowHoldingTheKeyboardHoldsItAgainAfterTheStill) {
  QWidget picker;
  picker.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  picker.setWindowTitle(QStringLiteral("Vexil Overlay 0"));
  picker.setGeometry(100, 100, 300, 200);
  picker.show();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&picker); }));
  ASSERT_TRUE(picker.windowHandle()->setKeyboardGrabEnabled(true));
  picker.setProperty(windows::kHoldsKeyboardGrab, true);
  ASSERT_FALSE(keyboard_free_for_others());
  {
    windows::StillExclusion guard = windows::hide_excluded_for_still();
    ASSERT_EQ(guard.hidden_count(), 1);
    if (!x11::drawn_off_screen(&picker)) {
      EXPECT_TRUE(keyboard_free_for_others()) << "the server ended the grab on unmap";
    }
  }
  sync_server();
  EXPECT_TRUE(x11::window_is_visible(&picker));
  EXPECT_FALSE(keyboard_free_for_others());
  picker.windowHandle()->setKeyboardGrabEnabled(false);
}

// The stacking order of the root's children, bottom to top.
std::vector<xcb_window_t> stacking() {
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(conn(), xcb_query_tree(conn(), root()), nullptr), &std::free);
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  return {kids, kids + xcb_query_tree_children_length(tree.get())};
}

long position(xcb_window_t w) {
  const auto order = stacking();
  return std::find(order.begin(), order.end(), w) - order.begin();
}

bool capture_bar_open(state::AppState& app) { return !app.capture_bar_window.isNull(); }

TEST_F(WindowsX11, RevealFromTheLauncher) {
  // A picker up: nothing happens.
  auto* picker = new QWidget;
  app_->shot_area_pickers.emplace_back(picker);
  windows::reveal_from_dock(*app_);
  EXPECT_FALSE(capture_bar_open(*app_));
  app_->shot_area_pickers.clear();
  delete picker;

  // No window at all: the bar opens, once.
  windows::reveal_from_dock(*app_);
  EXPECT_TRUE(capture_bar_open(*app_));
  vexil_ui::windows::recordings::capture_bar::close(*app_);

  // Settings visible: the dialogs come back to the front, nothing opens.
  QWidget settings;
  settings.setWindowTitle(QStringLiteral("Settings"));
  QWidget other;
  settings.show();
  windows::prepare_app_window(&settings);
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&settings); }));
  other.show();
  ASSERT_TRUE(wait_for([&] { return x11::window_is_visible(&other); }));
  // Stacked by their frames under a window manager.
  const xcb_window_t settings_id = top_level(static_cast<xcb_window_t>(settings.winId()));
  const xcb_window_t other_id = top_level(static_cast<xcb_window_t>(other.winId()));
  ASSERT_TRUE(wait_for([&] { return position(settings_id) < position(other_id); }));
  windows::reveal_from_dock(*app_);
  sync_server();
  EXPECT_TRUE(wait_for([&] { return position(settings_id) > position(other_id); }))
      << "settings raised";
  EXPECT_FALSE(capture_bar_open(*app_));
  windows::forget_dialog_window(&settings);
}

}  // namespace
