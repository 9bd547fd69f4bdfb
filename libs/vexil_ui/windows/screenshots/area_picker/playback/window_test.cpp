// The picker panel as a window around a recording in playback: its frame against the selection
// and the display, the selection carried into the window and back, and the plan a paint makes.
#include "vexil_ui/windows/screenshots/area_picker/playback/window.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::area_picker::playback {
namespace {

PickerState selecting(RectF r, double origin_x = 0, double origin_y = 0) {
  PickerState s;
  s.anchor = PointF{r.x, r.y};
  s.cursor = PointF{r.x + r.width, r.y + r.height};
  s.origin_x = origin_x;
  s.origin_y = origin_y;
  return s;
}

TEST(RegionWindowFrame, RoomAroundTheSelectionOnItsDisplay) {
  const Bounds display{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    RectF selection;
    std::optional<Bounds> display;
    Bounds frame;
    RectF inside;
    RectF area;  // the recorded area relative to the frame
  };
  const Case cases[] = {
      // 577 + 32 wide; 400 high since 50 + 134 is less: 40 + (400 - 184) / 2 = 148 above.
      {"small",
       {700, 500, 100, 50},
       display,
       {446, 352, 609, 400},
       {254, 148, 100, 50},
       {254, 148, 100, 50}},
      {"large",
       {400, 200, 1000, 600},
       display,
       {384, 160, 1032, 734},
       {16, 40, 1000, 600},
       {16, 40, 1000, 600}},
      // Held on the display's left edge: the selection is no longer centred.
      {"left edge",
       {0, 500, 100, 50},
       display,
       {0, 352, 609, 400},
       {0, 148, 100, 50},
       {0, 148, 100, 50}},
      // Bottom right: the frame stays on the display; moved up 64, the picture goes up with it
      // far enough to leave the play bar's 94 below it.
      {"bottom right",
       {1800, 1000, 100, 50},
       display,
       {1311, 680, 609, 400},
       {489, 256, 100, 50},
       {489, 320, 100, 50}},
      // 800 x 440 near the bottom of a work area 1040 high: the frame moves up 54, the picture
      // with it, 40 below the top.
      {"above a panel",
       {500, 560, 800, 440},
       Bounds{0, 0, 1920, 1040},
       {484, 466, 832, 574},
       {16, 40, 800, 440},
       {16, 94, 800, 440}},
      // Near the top the picture stays where it is; the play bar has room enough below.
      {"top edge",
       {700, 0, 100, 50},
       display,
       {446, 0, 609, 400},
       {254, 0, 100, 50},
       {254, 0, 100, 50}},
      // 1000 high on 1040: shown 906 x 906 (1040 - 134) about the area's centre, 40 below the
      // top of a window as high as the work area.
      {"taller than the room",
       {400, 100, 1000, 1000},
       Bounds{0, 0, 1920, 1040},
       {431, 0, 938, 1040},
       {16, 40, 906, 906},
       {-31, 100, 1000, 1000}},
      // A display smaller than the room shrinks the frame to it, and the picture to 166 high.
      {"small display",
       {100, 100, 300, 200},
       Bounds{0, 0, 500, 300},
       {0, 0, 500, 300},
       {126, 40, 249, 166},
       {100, 100, 300, 200}},
      // No display: where it falls, whole.
      {"no display",
       {0, 10, 100, 50},
       std::nullopt,
       {-254, -138, 609, 400},
       {254, 148, 100, 50},
       {254, 148, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RegionWindowFrame placed = region_window_frame(c.selection, 0, 0, c.display);
    EXPECT_EQ(placed.frame, c.frame);
    EXPECT_EQ(placed.selection, c.inside);
    EXPECT_EQ(placed.area, c.area);
    // The play bar's room below the picture is inside the frame.
    if (c.display) {
      EXPECT_LE(placed.selection.y + placed.selection.height + kRegionBelowRoom,
                placed.frame.height);
    }
  }
}

TEST(RegionWindowFrame, SecondDisplayKeepsTheWindowOnIt) {
  // A panel at (1920, 0) over a 1280 × 720 display: panel points plus the origin, then clamped
  // to that display.
  const RegionWindowFrame placed =
      region_window_frame({1200, 650, 60, 40}, 1920, 0, Bounds{1920, 0, 1280, 720});
  EXPECT_EQ(placed.frame, (Bounds{2591, 320, 609, 400}));
  // Near that display's bottom: the picture goes up with the frame, 94 above its bottom.
  EXPECT_EQ(placed.selection, (RectF{529, 266, 60, 40}));
  EXPECT_EQ(placed.area, (RectF{529, 330, 60, 40}));
}

TEST(RegionWindow, TheSelectionFollowsTheMovedWindowBack) {
  PickerState s = selecting({700, 500, 100, 50}, 1920, 0);
  s.dragging = true;
  s.moving = true;
  const auto frame = enter_region_window(s, 1920, 0, Bounds{1920, 0, 1920, 1080});
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (Bounds{2366, 352, 609, 400}));
  EXPECT_EQ(selection_rect(s), (RectF{254, 148, 100, 50}));
  // The area on screen is where it was; the pointer state is reset for playback.
  EXPECT_EQ(selection_on_screen(s, 609, 400), (Area{2620, 500, 100, 50}));
  EXPECT_FALSE(s.dragging || s.moving);
  EXPECT_EQ(s.region_phase, recordings::area_recording::RegionPhase::Playback);
  // A second entry while it is a window changes nothing.
  EXPECT_FALSE(enter_region_window(s, 0, 0, std::nullopt));

  // The user moved the window by (-300, 120).
  ASSERT_TRUE(leave_region_window(s, std::pair(2366.0 - 300, 352.0 + 120)));
  EXPECT_EQ(selection_rect(s), (RectF{400, 620, 100, 50}));
  EXPECT_EQ(s.origin_x, 1920);
  EXPECT_EQ(s.origin_y, 0);
  EXPECT_FALSE(s.region_window.saved_origin);
  // Back already: nothing more to do.
  EXPECT_FALSE(leave_region_window(s, std::nullopt));

  // Not moved (and the window's place unknown): the selection comes back where it was.
  ASSERT_TRUE(enter_region_window(s, 1920, 0, Bounds{1920, 0, 1920, 1080}));
  ASSERT_TRUE(leave_region_window(s, std::nullopt));
  EXPECT_EQ(selection_rect(s), (RectF{400, 620, 100, 50}));
}

TEST(RegionWindow, APictureMovedOrShownSmallerGivesTheRecordedAreaBack) {
  // Too tall for the work area, down to the panel under it: drawn smaller in the window.
  PickerState s = selecting({500, 60, 800, 1000});
  const auto frame = enter_region_window(s, 0, 0, Bounds{0, 0, 1920, 1040});
  ASSERT_TRUE(frame);
  const auto drawn = selection_rect(s);
  ASSERT_TRUE(drawn);
  EXPECT_LT(drawn->height, 1000);
  EXPECT_LE(drawn->y + drawn->height + kRegionBelowRoom, frame->height);
  // Back where it was put: the area as recorded.
  ASSERT_TRUE(leave_region_window(s, std::nullopt));
  EXPECT_EQ(selection_rect(s), (RectF{500, 60, 800, 1000}));

  // Moved by (30, -40) before playback ended: the area moves as far.
  const auto again = enter_region_window(s, 0, 0, Bounds{0, 0, 1920, 1040});
  ASSERT_TRUE(again);
  ASSERT_TRUE(leave_region_window(s, std::pair(again->x + 30, again->y - 40)));
  EXPECT_EQ(selection_rect(s), (RectF{530, 20, 800, 1000}));
}

TEST(RegionWindow, NoSelectionNoWindow) {
  PickerState s;
  EXPECT_FALSE(enter_region_window(s, 0, 0, Bounds{0, 0, 1920, 1080}));
  EXPECT_FALSE(s.region_window.saved_origin);
}

TEST(RegionWindowPlan, OneSwitchQueuedAtATimeAndPlaybackToldOnce) {
  PickerState s = selecting({700, 500, 100, 50});
  // Recording, not yet in playback: nothing to do.
  RegionWindowSteps steps = plan_region_window(s, true, false);
  EXPECT_FALSE(steps.send_playback || steps.reshape);

  steps = plan_region_window(s, true, true);
  EXPECT_EQ(steps.send_playback, true);
  EXPECT_EQ(steps.reshape, true);
  // Paints before the switch ran ask for nothing more.
  for (int i = 0; i < 3; ++i) {
    steps = plan_region_window(s, true, true);
    EXPECT_FALSE(steps.send_playback || steps.reshape);
  }
  // The switch ran.
  s.region_window.switch_pending = false;
  ASSERT_TRUE(enter_region_window(s, 0, 0, Bounds{0, 0, 1920, 1080}));
  steps = plan_region_window(s, true, true);
  EXPECT_FALSE(steps.send_playback || steps.reshape);

  // "Record again" leaves playback: told false, and back to the panel.
  steps = plan_region_window(s, true, false);
  EXPECT_EQ(steps.send_playback, false);
  EXPECT_EQ(steps.reshape, false);
}

TEST(RegionWindowPlan, ARecordingThatWentAwayIsAnsweredWithFalse) {
  PickerState s = selecting({700, 500, 100, 50});
  plan_region_window(s, true, true);
  s.region_window.switch_pending = false;
  ASSERT_TRUE(enter_region_window(s, 0, 0, std::nullopt));
  const RegionWindowSteps steps = plan_region_window(s, false, false);
  EXPECT_EQ(steps.send_playback, false);
  EXPECT_EQ(steps.reshape, false);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::playback
