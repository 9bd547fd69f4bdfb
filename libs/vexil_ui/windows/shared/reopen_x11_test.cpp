// A single-instance window opens again after it was closed from outside the program: by the
// window manager's close (WM_DELETE_WINDOW) or by another client destroying its X window; and
// after our own close, before the closed window was deleted.
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;
using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

xcb_connection_t* reopen_conn() {
  return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t reopen_atom(const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(
          reopen_conn(),
          xcb_intern_atom(reopen_conn(), 0, static_cast<uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool manager_runs() {
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
      xcb_get_selection_owner_reply(
          reopen_conn(), xcb_get_selection_owner(reopen_conn(), reopen_atom("WM_S0")), nullptr),
      &std::free);
  return r != nullptr && r->owner != XCB_WINDOW_NONE;
}

// What a window manager sends when the user clicks a frame's close button.
void send_delete_window(QWidget* window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = reopen_atom("WM_PROTOCOLS");
  event.data.data32[0] = reopen_atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(reopen_conn(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(reopen_conn());
}

// Another client destroying the window's X window (as `xdotool windowclose` does), on its own
// connection; done once the server has answered it.
void destroy_behind_qt(QWidget* window) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  xcb_destroy_window(other, static_cast<xcb_window_t>(window->winId()));
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  xcb_disconnect(other);
}

struct ReopenKind {
  const char* name;
  std::function<QWidget*(state::AppState&)> open;
  std::function<QWidget*(state::AppState&)> current;
};

// Settings and History open by their links, as another program or the command line opens them;
// About and the permissions window have no link and open as their menu items do. (The updater
// opens on the same path, but without an offer it asks the update feed: its own tests serve one.)
const ReopenKind kReopenKinds[] = {
    {"settings",
     [](state::AppState& a) -> QWidget* {
       run::url_commands::handle(a, "glimmet://open-settings");
       return a.settings_window.data();
     },
     [](state::AppState& a) -> QWidget* { return a.settings_window.data(); }},
    {"history",
     [](state::AppState& a) -> QWidget* {
       run::url_commands::handle(a, "glimmet://open-history");
       return a.shot_history_window.data();
     },
     [](state::AppState& a) -> QWidget* { return a.shot_history_window.data(); }},
    {"about",
     [](state::AppState& a) -> QWidget* {
       flow::open_about(a);
       return a.about_window.data();
     },
     [](state::AppState& a) -> QWidget* { return a.about_window.data(); }},
    {"permissions",
     [](state::AppState& a) -> QWidget* {
       flow::open_permissions(a, false);
       return a.permissions_window.data();
     },
     [](state::AppState& a) -> QWidget* { return a.permissions_window.data(); }},
};

class ReopenX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    vexil_ui::testing::x11_qt_app();
    // The screenshot windows (History) open through the program's capture flow, as in the agent.
    previous_flow_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    run_for(10);
    flow::install_capture_flow(std::move(previous_flow_));
  }

  // Opens `kind`, closes it with `close`, and opens it again: the second window is a new one and
  // becomes viewable.
  void close_and_reopen(const ReopenKind& kind, const std::function<void(QWidget*)>& close) {
    SCOPED_TRACE(kind.name);
    QPointer<QWidget> first(kind.open(*app_));
    // A link may be carried out a moment later (after the windows closed before it are gone).
    ASSERT_TRUE(wait_for([&] { return !(first = kind.current(*app_)).isNull(); }));
    ASSERT_TRUE(wait_for([&] { return first && x11::window_is_visible(first); }));
    close(first);
    ASSERT_TRUE(wait_for([&] { return first.isNull() || !x11::window_is_visible(first); }));
    QPointer<QWidget> again(kind.open(*app_));
    ASSERT_TRUE(
        wait_for([&] { return !(again = kind.current(*app_)).isNull() && again != first; }));
    EXPECT_NE(again.data(), first.data());
    EXPECT_TRUE(wait_for([&] { return again && x11::window_is_visible(again); }));
    // A third request fronts the reopened window rather than making another.
    EXPECT_EQ(kind.open(*app_), again.data());
    EXPECT_TRUE(wait_for([&] { return first.isNull(); }));
    // The deferred steps of the first opening (fronting, activation) have run by now and did not
    // bring it back; the reopened window is still the one.
    run_for(150);
    EXPECT_EQ(kind.open(*app_), again.data());
    EXPECT_TRUE(again && x11::window_is_visible(again));
  }

  vexil_ui::testing::ScopedAppState app_;
  std::unique_ptr<flow::CaptureFlow> previous_flow_;
};

TEST_F(ReopenX11, OpensAgainAfterTheManagersClose) {
  if (!manager_runs()) GTEST_SKIP() << "needs a window manager";
  for (const ReopenKind& kind : kReopenKinds) close_and_reopen(kind, send_delete_window);
}

TEST_F(ReopenX11, OpensAgainAfterItsXWindowWasDestroyed) {
  for (const ReopenKind& kind : kReopenKinds) close_and_reopen(kind, destroy_behind_qt);
}

// Settings, History and Permissions close with Escape and with Ctrl+W, as About does, and open
// again.
TEST_F(ReopenX11, SettingsHistoryAndPermissionsCloseWithEscapeAndCtrlW) {
  for (const QKeyCombination keys :
       {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
    for (const ReopenKind& kind : kReopenKinds) {
      if (std::strcmp(kind.name, "about") == 0) continue;
      close_and_reopen(kind, [keys](QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(wait_for([&] { return w->isActiveWindow(); }));
        QWidget* target = w->focusWidget() != nullptr ? w->focusWidget() : w;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
      });
    }
  }
}

TEST_F(ReopenX11, OpensAgainAfterOurOwnClose) {
  for (const ReopenKind& kind : kReopenKinds)
    close_and_reopen(kind, [](QWidget* w) { w->close(); });
}

}  // namespace
