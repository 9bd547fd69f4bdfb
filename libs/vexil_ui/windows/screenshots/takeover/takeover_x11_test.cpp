// Take Over on the test server while a second X client holds one of the screenshot keys: the
// program names that key, and only that one, at once.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::screenshots::takeover {
namespace held_keys_test {
namespace {

bool logged(const std::string& line) {
  const auto crumbs = shell::dlog::breadcrumbs();
  return std::any_of(crumbs.begin(), crumbs.end(),
                     [&](const std::string& c) { return c.find(line) != std::string::npos; });
}

TEST(TakeoverX11, TakeOverNamesTheKeyAnotherProgramHolds) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  // Another program holds Super+Shift+4, the area key.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  ASSERT_EQ(
      xcb_request_check(other, xcb_grab_key_checked(
                                   other, 1, root, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4,
                                   input.keycode(XK_4), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
      nullptr);

  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.hotkey_takeover = false;
  app->settings.screenshot.takeover_prompted = false;
  auto receivers = flow::start_shot_hotkeys(*app);
  open_shot_takeover_prompt(*app);
  QAbstractButton* accept = nullptr;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = w->findChild<QAbstractButton*>("takeover-accept")) accept = b;
    return accept != nullptr;
  }));
  accept->click();
  EXPECT_TRUE(vexil_ui::testing::wait_for(
      [] { return logged("shot takeover: keys held by another program: "); }));
  EXPECT_TRUE(logged("shot takeover: keys held by another program: Super+Shift+4"));
  ASSERT_TRUE(app->hotkeys);
  EXPECT_EQ(app->hotkeys->refused(), std::vector{vexil_capture::hotkeys::ShotHotkey::Area});
  app->hotkeys.reset();
  xcb_disconnect(other);
}

// Return in the question answers Take Over, as a press on its button does.
TEST(TakeoverX11, ReturnTakesOver) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  vexil_ui::testing::ScopedAppState app;
  app->settings.screenshot.hotkey_takeover = false;
  app->settings.screenshot.takeover_prompted = false;
  auto& rebuild = ShotTakeoverView::rebuild_hook();
  const auto saved = rebuild;
  rebuild = [](state::AppState&) {};
  open_shot_takeover_prompt(*app);
  QWidget* prompt = nullptr;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("shot-takeover") && w->isVisible()) prompt = w;
    if (prompt != nullptr) prompt->activateWindow();
    return prompt != nullptr && QApplication::activeWindow() == prompt;
  }));
  input.key_down(XK_Return);
  input.key_up(XK_Return);
  input.sync();
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return app->settings.screenshot.takeover_prompted; }));
  EXPECT_TRUE(app->settings.screenshot.hotkey_takeover);
  rebuild = saved;
}

}  // namespace
}  // namespace held_keys_test
}  // namespace vexil_ui::windows::screenshots::takeover
