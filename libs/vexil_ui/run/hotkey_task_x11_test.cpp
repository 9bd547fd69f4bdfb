#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/x11/hotkeys.h"

namespace {

namespace vt = vexil_ui::testing;

// The area chord pressed with XTest, the task started by `start`; answers the flow's calls.
template <class Start>
void press_area_chord(Start start, bool once) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vt::x11_qt_app();
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  app->settings.screenshot.takeover_prompted = true;
  vexil_ui::flow::reset_shot_hotkey_debounce();
  start(*app);
  ASSERT_TRUE(app->hotkeys);
  // The listener's grabs are in place.
  constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_4); }));
  input.chord({XK_Super_L, XK_Shift_L, XK_4});
  input.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls().front(), "open_shot_area_picker_with 0");
  if (once) {
    // The full-screen chord afterwards: hotkeys are handled in order, so once it is served a
    // second opening of the area picker would have come before it.
    ASSERT_TRUE(input.key_grabbed_elsewhere(kShiftSuper, XK_3));
    input.chord({XK_Super_L, XK_Shift_L, XK_3});
    input.sync();
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return flow.calls().size() >= 2; }));
    EXPECT_EQ(flow.calls().size(), 2u);
    EXPECT_EQ(flow.calls()[1].find("open_shot_area_picker"), std::string::npos) << flow.calls()[1];
  } else {
    EXPECT_EQ(flow.calls(), std::vector<std::string>{"open_shot_area_picker_with 0"});
  }
}

TEST(HotkeyTaskX11, SuperShiftFourOpensTheAreaPickerOnce) {
  press_area_chord([](vexil_ui::state::AppState& app) { vexil_ui::run::hotkey_task(app); }, true);
}

// The listener wakes the task: the chord is dispatched without any timer period passing.
TEST(HotkeyTaskX11, TheListenerWakesTheTaskWithoutItsTimer) {
  press_area_chord(
      [](vexil_ui::state::AppState& app) {
        auto* task = new vexil_ui::run::HotkeyTask(app, vexil_ui::flow::start_shot_hotkeys(app));
        app.hotkeys->set_waker(task->waker());  // no start(): the timer never runs
      },
      false);
}

}  // namespace
