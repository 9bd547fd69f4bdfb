// Recording a screenshot shortcut with the real hotkey listener: the new chord works at once and
// the old one no longer does; a chord another client grabbed is asked about first.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "vexil_app/settings/settings.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/keymap.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace {

namespace vt = vexil_ui::testing;
using vexil_ui::windows::app::settings::SettingsView;

constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// Another client holding Super+Shift+<keysym> with every lock variant.
class OtherGrab {
 public:
  explicit OtherGrab(uint8_t keycode) : c_(xcb_connect(nullptr, nullptr)), keycode_(keycode) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                              XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (uint16_t lock : locks)
      xcb_grab_key(c_, 1, root_, uint16_t(kShiftSuper | lock), keycode_, XCB_GRAB_MODE_ASYNC,
                   XCB_GRAB_MODE_ASYNC);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~OtherGrab() { xcb_disconnect(c_); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  uint8_t keycode_;
};

TEST(ShortcutsX11, RecordedChordWorksAtOnceAndAGrabbedOneIsAsked) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vt::x11_qt_app();
  // Saves go to settings.json of the temporary configuration folder.
  auto services = vt::ScopedAppState::fixed_services();
  services.save_settings = [](const vexil_app::settings::Settings& s) { return s.save(); };
  vt::ScopedAppState app(std::move(services));
  vt::ScopedCaptureFlow flow;
  app->settings.screenshot.takeover_prompted = true;
  vexil_ui::flow::reset_shot_hotkey_debounce();
  vexil_ui::run::hotkey_task(*app);
  ASSERT_TRUE(app->hotkeys);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_4); }));

  vexil_ui::windows::app::settings::open_settings_tab(*app, std::string("shortcuts"));
  auto* view = qobject_cast<SettingsView*>(app->settings_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  view->findChild<QAbstractButton*>("shortcut-group-1")->click();
  QWidget* page = view->page_widget(view->page());
  page->findChild<QAbstractButton*>("key-shift-cmd-4")->click();
  // The listener lets go of the screenshot chords while recording.
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return !input.key_grabbed_elsewhere(kShiftSuper, XK_4); }));
  input.chord({XK_Super_L, XK_Shift_L, XK_7});
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return app->settings.shortcuts.screenshot.area == "cmd-shift-7"; }));
  EXPECT_FALSE(view->recorder().recording());
  EXPECT_NE(page->findChild<QAbstractButton*>("key-cmd-shift-7"), nullptr);
  app->flush_settings();
  {
    std::ifstream file(vexil_app::settings::config_dir() / "settings.json");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"area\": \"cmd-shift-7\""), std::string::npos) << text.str();
  }

  // The new chord opens the area picker; the old one does nothing.
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_7); }));
  input.chord({XK_Super_L, XK_Shift_L, XK_7});
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls().front(), "open_shot_area_picker_with 0");
  vexil_ui::flow::reset_shot_hotkey_debounce();
  input.chord({XK_Super_L, XK_Shift_L, XK_4});
  input.sync();
  QTest::qWait(500);
  EXPECT_EQ(flow.calls().size(), 1u);

  // Super+Shift+8 belongs to another client: asked, and Keep leaves the binding.
  OtherGrab other(input.keycode(XK_8));
  page->findChild<QAbstractButton*>("key-cmd-shift-7")->click();
  input.chord({XK_Super_L, XK_Shift_L, XK_8});
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->recorder().conflict().has_value(); }));
  EXPECT_EQ(view->recorder().conflict()->owner, vexil_ui::windows::app::settings::kNoSlot);
  auto* body = view->findChild<vexil_ui::windows::app::settings::Label*>("shortcut-conflict-body");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->shown().contains("another application")) << body->text();
  EXPECT_TRUE(view->findChild<QWidget*>("shortcut-conflict-scrim")->isVisible());
  if (const char* out = std::getenv("VEXIL_SETTINGS_SHOTS")) {
    EXPECT_TRUE(view->grab().save(QString::fromLocal8Bit(out) + "/conflict-other-app.png"));
  }
  view->findChild<QAbstractButton*>("shortcut-keep-owner")->click();
  EXPECT_EQ(app->settings.shortcuts.screenshot.area, "cmd-shift-7");
  EXPECT_FALSE(view->recorder().recording());
  view->close();
  QTest::qWait(50);
}

// Backspace while recording empties the slot and nothing grabs Backspace, so other programs still
// get it; a bare letter is refused with a hint and the recording goes on.
TEST(ShortcutsX11, BackspaceClearsTheSlotAndABareKeyIsRefused) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vt::x11_qt_app();
  vt::ScopedAppState app(vt::ScopedAppState::fixed_services());
  vt::ScopedCaptureFlow flow;
  app->settings.screenshot.takeover_prompted = true;
  vexil_ui::flow::reset_shot_hotkey_debounce();
  vexil_ui::run::hotkey_task(*app);
  ASSERT_TRUE(app->hotkeys);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_4); }));

  vexil_ui::windows::app::settings::open_settings_tab(*app, std::string("shortcuts"));
  auto* view = qobject_cast<SettingsView*>(app->settings_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  view->findChild<QAbstractButton*>("shortcut-group-1")->click();
  QWidget* page = view->page_widget(view->page());

  // A bare letter: refused, the row says why, nothing stored, still recording.
  page->findChild<QAbstractButton*>("key-shift-cmd-4")->click();
  ASSERT_TRUE(view->recorder().recording());
  input.chord({XK_a});
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->recorder().refused(); }));
  EXPECT_TRUE(view->recorder().recording());
  EXPECT_EQ(app->settings.shortcuts.screenshot.area, "shift-cmd-4");
  bool hint_shown = false;
  for (auto* label : page->findChildren<vexil_ui::windows::app::settings::Label*>())
    hint_shown |= label->isVisible() &&
                  label->shown() == vexil_ui::i18n::manager::t("settings-shortcut-needs-modifier");
  EXPECT_TRUE(hint_shown);
  // Shift alone is no modifier for a global shortcut either.
  input.chord({XK_Shift_L, XK_b});
  input.sync();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->recorder().recording());
  EXPECT_EQ(app->settings.shortcuts.screenshot.area, "shift-cmd-4");

  // Backspace: the slot is empty and the recording over.
  input.chord({XK_BackSpace});
  input.sync();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return app->settings.shortcuts.screenshot.area.empty(); }));
  EXPECT_FALSE(view->recorder().recording());
  EXPECT_FALSE(page->findChild<QAbstractButton*>("clear-screenshot-area")->isVisible());
  // The listener is back (its other chords grabbed again) and holds no Backspace.
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_3); }));
  EXPECT_FALSE(input.key_grabbed_elsewhere(kShiftSuper, XK_4));
  for (uint16_t mods : {uint16_t(0), uint16_t(XCB_MOD_MASK_SHIFT)})
    EXPECT_FALSE(input.key_grabbed_elsewhere(mods, XK_BackSpace)) << mods;
  EXPECT_FALSE(input.key_grabbed_elsewhere(0, XK_Delete));

  // The clear control of another chip empties it too, and lets go of its chord.
  page->findChild<QAbstractButton*>("clear-screenshot-fullscreen")->click();
  EXPECT_TRUE(app->settings.shortcuts.screenshot.fullscreen.empty());
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return !input.key_grabbed_elsewhere(kShiftSuper, XK_3); }));
  EXPECT_TRUE(flow.calls().empty());
  view->close();
  QTest::qWait(0);
}

}  // namespace
