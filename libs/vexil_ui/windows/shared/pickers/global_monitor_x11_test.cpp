// The pickers' global key watch on an X server: with the keyboard held by another client the
// picker's grab fails and Escape still closes it through the watch; a key for another program's
// window raises its request, a key for a window of ours is left to our own chain; while armed,
// the picker keys never reach the other program's window as well, nor a window of ours that took
// the focus after they were pressed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/shared/pickers/global_monitor.h"
#include "vexil_ui/windows/shared/pickers/key_grabs.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::picker_monitors {
namespace {

constexpr uint32_t kXK_Escape = 0xff1b, kXK_s = 0x73, kXK_c = 0x63, kXK_Left = 0xff51,
                   kXK_Shift_L = 0xffe1, kXK_x = 0x78;

size_t log_count(std::string_view text) {
  size_t n = 0;
  for (const auto& line : shell::dlog::breadcrumbs())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// Another client holding the keyboard (a menu of another program, a locker) while it lives.
class ForeignKeyboardGrab {
 public:
  ForeignKeyboardGrab() : c_(xcb_connect(nullptr, nullptr)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    auto* reply = xcb_grab_keyboard_reply(
        c_,
        xcb_grab_keyboard(c_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    held_ = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  ~ForeignKeyboardGrab() {
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    xcb_disconnect(c_);
  }
  bool held() const { return held_; }

 private:
  xcb_connection_t* c_;
  bool held_ = false;
};

class PickerGlobalMonitorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::x11_qt_app();
    ASSERT_TRUE(input_.ok());
    input_.move_pointer(100, 100);
    input_.sync();
  }
  void TearDown() override {
    screenshots::area_picker::close_area_pickers(*app_);
    remove_event_monitors();
    QTest::qWait(50);
  }
  void tap(uint32_t keysym) {
    input_.key_down(keysym);
    input_.key_up(keysym);
    input_.sync();
  }

  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  vexil_capture::testing::XTestInput input_;
};

TEST_F(PickerGlobalMonitorX11, GrabNeverHadEscapeStillClosesThePickers) {
  ForeignKeyboardGrab foreign;
  ASSERT_TRUE(foreign.held());
  const size_t failed = log_count("shot area picker: keyboard grab failed");
  screenshots::area_picker::open_shot_area_picker(*app_, state::ShotPickerMode::Area);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->shot_area_pickers.empty(); }));
  // The grab is retried for a second, then given up.
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return log_count("shot area picker: keyboard grab failed") > failed; }));
  EXPECT_EQ(keyboard_grab_failures(), 1);
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return global_monitor_running(); }));
  tap(kXK_Escape);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return app_->shot_area_pickers.empty(); }));
  EXPECT_FALSE(key_chain().armed.load());
  EXPECT_FALSE(key_chain().cancel.load());
}

TEST_F(PickerGlobalMonitorX11, KeysOfOtherProgramsCountAndOursAreLeftToUs) {
  vexil_capture::testing::FixtureWindow other(300, 300, 200, 200, "other", 4242);
  install_picker_monitors();
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return global_monitor_running(); }));
  other.focus();
  QTest::qWait(50);
  tap(kXK_s);
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([] { return key_chain().letter_key.load() == uint32_t('s'); }));

  // A window of ours with the focus: its key reaches our chain, the watch leaves it. (A panel
  // title keeps the local monitor away too, so nothing at all may raise the letter.)
  key_chain().letter_key = 0;
  QWidget ours;
  ours.setWindowTitle(QStringLiteral("Vexil Overlay 9"));
  ours.setGeometry(600, 300, 200, 200);
  ours.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
  ours.activateWindow();
  xcb_connection_t* c = other.connection();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(ours.winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return ours.windowHandle()->isActive(); }));
  tap(kXK_s);
  // A right click afterwards cancels; the watch handles its events in order, so once the cancel is
  // up the key has been handled (and left alone). The click is on our window: on the desktop a
  // window manager takes it for a click to focus nothing and moves the focus off our window,
  // maybe before the watch has asked where the key went.
  input_.move_pointer(700, 400);
  key_chain().cancel = false;
  input_.button(3);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return key_chain().cancel.load(); }));
  key_chain().cancel = false;
  EXPECT_EQ(key_chain().letter_key.load(), 0u);
}

// Another program holding one of the picker's keys is told in the log once, not at every picker
// opening, and told again once what it holds changes.
TEST_F(PickerGlobalMonitorX11, KeysHeldElsewhereAreLoggedOncePerChange) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  auto grab = [&](uint32_t keysym) {
    return xcb_request_check(other, xcb_grab_key_checked(other, 1, root, 0, input_.keycode(keysym),
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  };
  ASSERT_EQ(grab(kXK_s), nullptr);
  const std::string told = "picker keys: another program holds ";
  const size_t before = log_count(told);
  for (int opening = 0; opening < 3; ++opening) {
    grab_picker_keys(KeyGrab::PickerKeys);
    end_picker_key_grab();
  }
  EXPECT_EQ(log_count(told), before + 1);
  ASSERT_EQ(grab(kXK_c), nullptr);  // now it holds two
  for (int opening = 0; opening < 3; ++opening) {
    grab_picker_keys(KeyGrab::PickerKeys);
    end_picker_key_grab();
  }
  EXPECT_EQ(log_count(told), before + 2);
  xcb_disconnect(other);
}

// A window of ours that keeps the keys it is given.
class KeptKeys : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// The main thread may reach a key long after it was pressed (here it is busy in the test): a picker
// key pressed while another program had the focus is not handed to our window that took the focus
// in between.
TEST_F(PickerGlobalMonitorX11, AKeyReachedLateGoesWhereTheFocusWasAtThePress) {
  vexil_capture::testing::FixtureWindow other(300, 300, 200, 200, "other", 4242);
  install_picker_monitors();
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return global_monitor_running(); }));
  KeptKeys ours;
  ours.setWindowTitle(QStringLiteral("Vexil Overlay 9"));
  ours.setGeometry(600, 300, 200, 200);
  ours.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
  xcb_connection_t* c = other.connection();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(ours.winId()), XCB_CURRENT_TIME);
  xcb_flush(c);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return ours.windowHandle()->isActive(); }));

  // No event of the application is handled from here until the wait below.
  other.focus();
  tap(kXK_Left);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(ours.winId()), XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  tap(kXK_Escape);
  // Handled in order: once the Escape is in, so is whatever became of the Left.
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !ours.keys.empty(); }));
  EXPECT_EQ(ours.keys, std::vector<int>{Qt::Key_Escape});
}

TEST_F(PickerGlobalMonitorX11, PickerKeysNeverReachAnotherProgramWhileArmed) {
  vexil_capture::testing::FixtureWindow other(300, 300, 200, 200, "other", 4242);
  auto escape_count = [&] {
    other.drain();
    return std::count(other.key_presses().begin(), other.key_presses().end(),
                      input_.keycode(kXK_Escape));
  };
  install_picker_monitors();
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return global_monitor_running(); }));
  other.focus();

  // Each key raises its request through the watch and is swallowed; a key the pickers do not
  // answer to still reaches the window.
  struct Case {
    const char* name;
    std::vector<uint32_t> chord;
    std::function<bool()> raised;
  };
  const Case cases[] = {
      {"escape", {kXK_Escape}, [] { return key_chain().cancel.exchange(false); }},
      {"shift-escape",
       {kXK_Shift_L, kXK_Escape},
       [] { return key_chain().cancel.exchange(false); }},
      {"s", {kXK_s}, [] { return key_chain().letter_key.exchange(0) == uint32_t('s'); }},
      {"left", {kXK_Left}, [] { return key_chain().nav_key.exchange(0) == 1u; }},
  };
  for (const Case& c : cases) {
    input_.chord(c.chord);
    input_.sync();
    EXPECT_TRUE(vexil_ui::testing::wait_for(c.raised)) << c.name;
  }
  input_.chord({kXK_x});
  input_.sync();
  other.drain();
  const auto& got = other.key_presses();
  for (uint32_t keysym : {kXK_Escape, kXK_s, kXK_Left})
    EXPECT_EQ(std::count(got.begin(), got.end(), input_.keycode(keysym)), 0) << keysym;
  EXPECT_EQ(std::count(got.begin(), got.end(), input_.keycode(kXK_x)), 1);

  // A window of ours with the focus is given its Escape as ever.
  KeptKeys ours;
  ours.setWindowTitle(QStringLiteral("Vexil Overlay 9"));
  ours.setGeometry(600, 300, 200, 200);
  ours.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
  xcb_set_input_focus(other.connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(ours.winId()),
                      XCB_CURRENT_TIME);
  xcb_flush(other.connection());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return ours.windowHandle()->isActive(); }));
  tap(kXK_Escape);
  tap(kXK_Left);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return ours.keys == std::vector<int>{Qt::Key_Escape, Qt::Key_Left};
  }));
  key_chain().cancel = false;

  // A pause gives the keys back, and the end of the monitors for good.
  other.focus();
  pause_picker_keys();
  tap(kXK_Escape);
  EXPECT_EQ(escape_count(), 1);
  resume_picker_keys();
  tap(kXK_Escape);
  EXPECT_EQ(escape_count(), 1);
  remove_event_monitors();
  tap(kXK_Escape);
  EXPECT_EQ(escape_count(), 2);
}

}  // namespace
}  // namespace vexil_ui::windows::picker_monitors
