#include "vexil_ui/flow/hotkeys.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"

namespace {
namespace hotkeys_test {

namespace vt = vexil_ui::testing;
using vt::logged;
using namespace std::chrono_literals;
using vexil_ui::flow::ShotHotkey;
using vexil_ui::state::ShotPickerMode;
using Clock = std::chrono::steady_clock;

TEST(ShotHotkeyBindings, DefaultsGiveSixKindsAndBlankTextsNone) {
  vexil_app::settings::Settings s;
  const auto b = vexil_ui::flow::shot_hotkey_bindings(s);
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0], (std::pair<std::string, ShotHotkey>{"shift-cmd-4", ShotHotkey::Area}));
  EXPECT_EQ(b[5].second, ShotHotkey::Ocr);
  s.shortcuts.screenshot.window = " \t ";
  s.shortcuts.screenshot.translate = " double-alt ";
  const auto c = vexil_ui::flow::shot_hotkey_bindings(s);
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[5], (std::pair<std::string, ShotHotkey>{" double-alt ", ShotHotkey::Translate}));
}

TEST(ShotHotkeyBindings, SwallowingFollowsTakeoverAndMovedBindings) {
  vexil_app::settings::Settings s;
  s.screenshot.hotkey_takeover = false;
  EXPECT_FALSE(vexil_ui::flow::shot_hotkeys_consume(s));
  s.shortcuts.screenshot.dwell_pin = "cmd-9";
  EXPECT_FALSE(vexil_ui::flow::shot_hotkeys_consume(s));
  s.shortcuts.screenshot.area = "shift-cmd-4 ";
  EXPECT_TRUE(vexil_ui::flow::shot_hotkeys_consume(s));
  s.shortcuts.screenshot.area = "shift-cmd-4";
  s.screenshot.hotkey_takeover = true;
  EXPECT_TRUE(vexil_ui::flow::shot_hotkeys_consume(s));
}

TEST(ShotHotkeyBindings, DoubleTapTexts) {
  using vexil_ui::flow::is_double_tap_binding;
  EXPECT_TRUE(is_double_tap_binding("  DOUBLE-Shift"));
  EXPECT_TRUE(is_double_tap_binding("double-"));
  EXPECT_FALSE(is_double_tap_binding("doubleshift"));
  EXPECT_FALSE(is_double_tap_binding("double"));
  EXPECT_FALSE(is_double_tap_binding("double\xc3\xa9-shift"));
  EXPECT_FALSE(is_double_tap_binding(""));
}

// A clock the test moves by hand.
struct FakeClock {
  Clock::time_point now = Clock::time_point(10s);
};

class ShotHotkeyDispatch : public ::testing::Test {
 protected:
  ShotHotkeyDispatch() {
    app->settings.screenshot.takeover_prompted = true;
    vexil_ui::flow::reset_shot_hotkey_debounce();
    vexil_ui::flow::set_shot_hotkey_clock([this] { return clock.now; });
  }
  ~ShotHotkeyDispatch() override { vexil_ui::flow::set_shot_hotkey_clock(nullptr); }

  void press(ShotHotkey kind, std::chrono::milliseconds later = 0ms) {
    clock.now += later;
    vexil_ui::flow::dispatch_shot_hotkey(*app, kind);
  }
  // An area picker window as the real opener records it.
  void open_area_picker(ShotPickerMode mode) {
    picker = std::make_unique<QWidget>();
    picker->show();  // a picker up is a panel on the screen
    app->shot_area_pickers.push_back(picker.get());
    app->shot_picker_mode = mode;
  }

  vt::QtAppFirst qt;
  FakeClock clock;
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  std::unique_ptr<QWidget> picker;
};

TEST_F(ShotHotkeyDispatch, EachKindReachesItsOpener) {
  app->settings.screenshot.last_area.reset();
  const struct {
    ShotHotkey kind;
    std::string call;
  } cases[] = {
      {ShotHotkey::Area, "open_shot_area_picker_with 0"},
      {ShotHotkey::Fullscreen, "capture_fullscreen_on none intent 4"},
      {ShotHotkey::Window, "open_shot_window_picker"},
      {ShotHotkey::PreviousArea, "open_shot_area_picker_with 0"},
      {ShotHotkey::Scrolling, "open_shot_area_picker_with 5"},
      {ShotHotkey::Ocr, "open_shot_area_picker_with 1"},
      {ShotHotkey::Translate, "start_shot_translate"},
  };
  for (const auto& c : cases) {
    flow.calls().clear();
    press(c.kind, 200ms);
    EXPECT_EQ(flow.calls(), std::vector<std::string>{c.call})
        << vexil_capture::hotkeys::debug_name(c.kind);
  }
  app->settings.screenshot.last_area = vexil_app::settings::CaptureArea{1, 2, 30, 40};
  flow.calls().clear();
  press(ShotHotkey::PreviousArea, 200ms);
  EXPECT_EQ(flow.calls(),
            std::vector<std::string>{"run_shot_capture_from area 1 2 30 40 intent 4"});
}

TEST_F(ShotHotkeyDispatch, DebounceAndBusyPickers) {
  press(ShotHotkey::Area);
  press(ShotHotkey::Area, 50ms);    // within 80 ms: ignored without a line
  press(ShotHotkey::Window, 10ms);  // another kind is never debounced
  EXPECT_EQ(flow.calls(),
            (std::vector<std::string>{"open_shot_area_picker_with 0", "open_shot_window_picker"}));
  open_area_picker(ShotPickerMode::Area);
  press(ShotHotkey::Area, 100ms);
  EXPECT_TRUE(logged("shot hotkey Area: picker already open, ignored"));
  EXPECT_EQ(flow.calls().size(), 2u);
  // Its panel off the screen (an area clip waiting in its pill), the request goes on: the
  // picker's opening brings the clip back.
  picker->hide();
  press(ShotHotkey::Area, 100ms);
  EXPECT_EQ(flow.calls().back(), "open_shot_area_picker_with 0");
  picker->show();
  // Text recognition over plain pickers re-opens them in mode 1.
  press(ShotHotkey::Ocr, 100ms);
  EXPECT_EQ(flow.calls().back(), "open_shot_area_picker_with 1");
  // Previous area with no remembered area opens the picker even when one is open.
  press(ShotHotkey::PreviousArea, 100ms);
  EXPECT_EQ(flow.calls().back(), "open_shot_area_picker_with 0");
}

TEST_F(ShotHotkeyDispatch, AClockReadingEarlierCountsAsNoTimeElapsed) {
  press(ShotHotkey::Scrolling);
  clock.now -= 5s;
  press(ShotHotkey::Scrolling);
  EXPECT_EQ(flow.calls().size(), 1u);
}

TEST_F(ShotHotkeyDispatch, PickersClosedBehindTheProgramsBackAreDropped) {
  open_area_picker(ShotPickerMode::Area);
  app->picker_activation = true;
  picker.reset();
  press(ShotHotkey::Area);
  EXPECT_TRUE(logged("shot: dropping picker handles whose windows are gone"));
  EXPECT_TRUE(app->shot_area_pickers.empty());
  EXPECT_FALSE(app->picker_activation);
  EXPECT_EQ(flow.calls(), std::vector<std::string>{"open_shot_area_picker_with 0"});
}

TEST_F(ShotHotkeyDispatch, TheTakeoverPromptOpensOnceUnansweredAndTheRequestGoesOn) {
  app->settings.screenshot.takeover_prompted = false;
  press(ShotHotkey::Fullscreen);
  EXPECT_EQ(flow.calls(), (std::vector<std::string>{"open_shot_takeover_prompt",
                                                    "capture_fullscreen_on none intent 4"}));
}

}  // namespace hotkeys_test
}  // namespace
