// The window picker's dwell rules without a view: the rest that opens the menu, the keys of an
// open menu by page, and a preset placed on the window.
#include "vexil_ui/windows/screenshots/window_picker/dwell.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::window_picker {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WindowDwell, ARestOnAFramedWindowOpensTheMenuOnceTheSettingIsOn) {
  const Clock::time_point t0{};
  WindowDwell d;
  const auto at = [](float x, float y) { return std::optional(std::pair{x, y}); };
  EXPECT_FALSE(dwell_tick(d, at(100, 100), true, 1000, t0));
  EXPECT_FALSE(dwell_tick(d, at(106, 100), true, 1000, t0 + 999ms));  // 6 points: still resting
  EXPECT_TRUE(dwell_tick(d, at(104, 100), true, 1000, t0 + 1000ms));
  ASSERT_TRUE(d.menu);
  EXPECT_EQ(d.menu->x, 104);
  // Off (snapped from 200 ms) closes it.
  EXPECT_TRUE(dwell_tick(d, at(104, 100), true, 200, t0 + 1100ms));
  EXPECT_FALSE(d.menu);

  // A step over 6 points starts the count again; nothing framed never opens it.
  WindowDwell moved;
  dwell_tick(moved, at(100, 100), true, 500, t0);
  EXPECT_FALSE(dwell_tick(moved, at(106.1f, 100), true, 500, t0 + 600ms));
  EXPECT_FALSE(dwell_tick(moved, at(106.1f, 100), true, 500, t0 + 1000ms));
  EXPECT_TRUE(dwell_tick(moved, at(106.1f, 100), true, 500, t0 + 1100ms));
  WindowDwell empty;
  for (auto t : {0ms, 600ms, 2000ms}) EXPECT_FALSE(dwell_tick(empty, at(1, 1), false, 500, t0 + t));

  // After Escape the menu stays away while the pointer rests where it was.
  ASSERT_TRUE(window_dwell_key(moved, {"escape"}, {}));
  EXPECT_FALSE(moved.menu);
  for (auto t : {2s, 5s}) EXPECT_FALSE(dwell_tick(moved, at(106, 101), true, 500, t0 + t));
  dwell_tick(moved, at(200, 200), true, 500, t0 + 6s);
  EXPECT_TRUE(dwell_tick(moved, at(200, 200), true, 500, t0 + 7s));
}

TEST(WindowDwell, KeysOnASubPageTakeOnlyWhatKeepsTheMenu) {
  WindowDwell d;
  d.menu = area_picker::dwell_menu::DwellMenu{10, 10, area_picker::dwell_menu::kPageFixed, false};
  EXPECT_FALSE(window_dwell_key(d, {"c"}, {}));
  EXPECT_FALSE(window_dwell_key(d, {"t"}, {}));
  EXPECT_EQ(window_dwell_key(d, {"l"}, {})->kind, area_picker::dwell_menu::kTranslateConfigured);
  // Escape: back to the main page, where the letters act.
  EXPECT_EQ(window_dwell_key(d, {"escape"}, {})->kind, area_picker::dwell_menu::kNone);
  ASSERT_TRUE(d.menu);
  EXPECT_EQ(d.menu->page, area_picker::dwell_menu::kPageMain);
  EXPECT_EQ(window_dwell_key(d, {"C"}, {})->kind, area_picker::dwell_menu::kCaptureDefault);
  EXPECT_EQ(window_dwell_key(d, {"c", true}, {})->kind,
            area_picker::dwell_menu::kCopyText);  // the Shift+C default
  area_picker::dwell_menu::DwellKey ctrl_t{"t"};
  ctrl_t.cmd = true;
  EXPECT_FALSE(window_dwell_key(d, ctrl_t, {}));
}

TEST(WindowDwell, APresetIsPlacedOnTheWindowOrTimed) {
  vexil_app::settings::FixedSizePreset p;
  p.width = 4;  // at least 8
  p.height = 600;
  const vexil_capture::CaptureTarget::Area window{100, 50, 301, 200};
  WindowDwellStep s = preset_step(p, window, {});
  EXPECT_EQ(s.run, WindowDwellStep::Run::AreaPicker);
  EXPECT_TRUE(s.fixed);
  ASSERT_TRUE(s.area);  // centred on the window
  EXPECT_EQ(s.area->x, 100 + 150 - 4);
  EXPECT_EQ(s.area->y, 50 + 100 - 300);
  EXPECT_EQ(s.area->width, 8u);
  EXPECT_EQ(s.area->height, 600u);
  p.x = -20;
  p.y = 30;
  p.delay_secs = 2.5f;
  s = preset_step(p, window, {});
  EXPECT_EQ(s.run, WindowDwellStep::Run::Timed);
  EXPECT_EQ(s.delay_secs, 3u);
  EXPECT_EQ(s.area->x, -20);
  p.delay_secs = 0.4f;
  EXPECT_EQ(preset_step(p, window, {}).delay_secs, 1u);
  p.delay_secs = 90;
  EXPECT_EQ(preset_step(p, window, {}).delay_secs, 60u);
}

TEST(WindowDwell, APresetIndexPastTheListKeepsTheMenu) {
  WindowDwell d;
  d.menu = area_picker::dwell_menu::DwellMenu{10, 10, area_picker::dwell_menu::kPageFixed, false};
  vexil_app::settings::ScreenshotSettings settings;
  const WindowDwellStep s =
      apply_window_dwell(d, area_picker::dwell_menu::DwellAction::preset(3), settings);
  EXPECT_EQ(s.run, WindowDwellStep::Run::None);
  EXPECT_FALSE(s.with_preset);
  EXPECT_TRUE(d.menu);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::window_picker
