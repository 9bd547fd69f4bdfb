// The frame window's rectangle and label.
#include "vexil_ui/windows/recordings/area_frame/layout.h"

#include <gtest/gtest.h>

#include "vexil_app/settings/enums.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::windows::recordings::area_frame {
namespace {

TEST(AreaFrameLayout, GrowsFourPointsOnEverySide) {
  EXPECT_EQ(frame_window_rect({100, 50, 400, 300}), (FrameRect{96, 46, 408, 308}));
  EXPECT_EQ(frame_window_rect({0, 0, 1, 1}), (FrameRect{-4, -4, 9, 9}));
  EXPECT_EQ(frame_label(1280, 720), "1280\u00D7720");
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_frame

namespace vexil_ui::windows::recordings::area_frame {
namespace {

TEST(AreaGuideLayout, WantedOnlyForDisplaysAndStoredAreasWhileATakeIsUnderWay) {
  using enum state::RecordPhase;
  using enum vexil_app::settings::RecordSource;
  struct Case {
    bool picker;
    state::RecordPhase phase;
    vexil_app::settings::RecordSource source;
    bool has_area, wanted;
  };
  const Case cases[] = {
      // A display's brackets lie on what is recorded: shown while counting down and starting.
      {false, Countdown, Display, false, true},  {false, Starting, Display, false, true},
      {false, Recording, Display, false, false}, {false, Paused, Display, false, false},
      {false, Recording, Area, true, true},      {false, Recording, Area, false, false},
      {false, Recording, Window, true, false},   {false, Recording, IosDevice, true, false},
      {true, Countdown, Display, false, false},  {false, Idle, Display, false, false},
      {false, Saving, Display, false, false},    {false, Countdown, Area, true, true},
      {false, Paused, Area, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guide_wanted(c.picker, c.phase, c.source, c.has_area), c.wanted)
        << c.picker << " " << int(c.phase) << " " << int(c.source) << " " << c.has_area;
}

TEST(AreaGuideLayout, AreaGrowsDisplayIsFlushWithFourBrackets) {
  // The label's band above the area, or below it when the area starts too near the top.
  EXPECT_EQ(guide_window_rect({{100, 50, 400, 300}, false}), (FrameRect{96, 24, 408, 330}));
  EXPECT_EQ(guide_window_rect({{100, 26, 400, 300}, false}), (FrameRect{96, 0, 408, 330}));
  EXPECT_EQ(guide_window_rect({{100, 25, 400, 300}, false}), (FrameRect{96, 21, 408, 330}));
  EXPECT_TRUE(label_above({100, 26, 400, 300}));
  EXPECT_FALSE(label_above({0, 0, 400, 300}));
  EXPECT_EQ(guide_window_rect({{1920, 0, 1280, 1024}, true}), (FrameRect{1920, 0, 1280, 1024}));
  EXPECT_EQ(display_guide_rect(10.7, -5.5, 0.4, 800.9), (FrameRect{10, -5, 1, 800}));
  const CornerMark tl = corner_mark(1280, 1024, true, true);
  EXPECT_EQ(tl.horizontal, (Bar{2, 2, 36, 3}));
  EXPECT_EQ(tl.vertical, (Bar{2, 2, 3, 36}));
  const CornerMark br = corner_mark(1280, 1024, false, false);
  EXPECT_EQ(br.horizontal, (Bar{1242, 1019, 36, 3}));
  EXPECT_EQ(br.vertical, (Bar{1275, 986, 3, 36}));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_frame
