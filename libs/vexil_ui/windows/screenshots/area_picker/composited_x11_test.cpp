// The area picker under a compositing manager that draws shadows under windows (xcompmgr -c),
// with two monitors side by side: along the line between them each panel shows its own frozen
// still, with no shadow of the other panel over it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/content.h"
#include "vexil_capture/still.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/compositor.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

bool xrandr(const QStringList& args) {
  return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
}

// Two monitors side by side on the one Xvfb screen while it lives.
class SideBySide {
 public:
  SideBySide() {
    ok_ = xrandr({"--setmonitor", "VexilLeft", "960/254x1080/286+0+0", "screen"}) &&
          xrandr({"--setmonitor", "VexilRight", "960/254x1080/286+960+0", "none"});
  }
  ~SideBySide() {
    xrandr({"--delmonitor", "VexilRight"});
    xrandr({"--delmonitor", "VexilLeft"});
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The root window's pixel at (x, y) of a grab of `area`.
uint32_t at(const std::vector<uint32_t>& grab, const QRect& area, int x, int y) {
  return grab[size_t(y - area.y()) * size_t(area.width()) + size_t(x - area.x())] & 0xffffff;
}

// A band of 24 pixels either side of the monitors' boundary, away from the hint at the top and
// the loupe at the pointer.
const QRect kBand(960 - 24, 300, 48, 600);

// How many pixels of the band the screen shows other than the panels' own painting: the panels
// paint each still plainly dimmed, so along a row of one colour on each side every pixel of a
// side equals that side's pixel farthest from the boundary.
int shaded_pixels(const std::vector<uint32_t>& grab) {
  int shaded = 0;
  for (int y = kBand.top(); y <= kBand.bottom(); y += 20) {
    const uint32_t left = at(grab, kBand, kBand.left(), y);
    const uint32_t right = at(grab, kBand, kBand.right(), y);
    for (int x = kBand.left(); x <= kBand.right(); ++x)
      if (at(grab, kBand, x, y) != (x < 960 ? left : right)) ++shaded;
  }
  return shaded;
}

TEST(AreaPickerCompositedX11, NoPanelCastsAShadowOnTheOtherMonitorsStill) {
  testing::x11_qt_app();
  auto fixture = vexil_capture::testing::X11Fixture::open();
  if (!fixture) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  // One colour each side of the boundary, in the rows the band samples (no line on it).
  fixture->quadrants(0, 0, 1920, 1080, 0xd02020, 0x20c040, 0x2040e0, 0xf0e010);
  fixture->sync();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(200, 200);
  input.sync();
  SideBySide monitors;
  ASSERT_TRUE(monitors.ok());
  QTest::qWait(100);
  // The display list is cached for a while: an earlier test may have seen one monitor.
  auto backend = vexil_capture::default_backend();
  if (auto fresh = backend.provider.shareable_content(false))
    backend.cache.store_shareable_content(std::move(*fresh));

  ASSERT_FALSE(x11::compositing_manager_running()) << "a compositing manager runs";
  vexil_ui::testing::Compositor compositor(/*shadows=*/true);
  if (!compositor.started()) VEXIL_SERVER_MISSING() << "no xcompmgr (package xcompmgr)";
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return x11::compositing_manager_running(); }));

  // The manager has drawn the screen once two grabs in a row agree.
  const auto area = [] {
    return vexil_capture::capture_still(vexil_capture::CaptureTarget::Area{800, 300, 400, 300});
  };
  auto expected = area();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    QTest::qWait(100);
    auto next = area();
    const bool same = next && expected && next->pixels == expected->pixels;
    expected = std::move(next);
    return same;
  }));
  testing::ScopedAppState app;
  testing::ScopedCaptureFlow flow;
  open_shot_area_picker(*app, state::ShotPickerMode::Area);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    if (app->shot_area_pickers.size() != 2) return false;
    for (auto& handle : app->shot_area_pickers)
      if (handle.isNull() || !handle->windowHandle() || !handle->windowHandle()->isExposed())
        return false;
    return true;
  }));
  // Both panels are up when the band shows both stills dimmed; the manager then has drawn them.
  std::vector<uint32_t> grab;
  const auto settled = [&] {
    grab = testing::root_pixels(kBand);
    if (grab.size() != size_t(kBand.width()) * size_t(kBand.height())) return false;
    return at(grab, kBand, kBand.left(), 600) != 0x2040e0 &&
           at(grab, kBand, kBand.right(), 600) != 0xf0e010;
  };
  ASSERT_TRUE(vexil_ui::testing::wait_for(settled));
  QTest::qWait(300);
  grab = testing::root_pixels(kBand);
  ASSERT_EQ(grab.size(), size_t(kBand.width()) * size_t(kBand.height()));
  EXPECT_EQ(shaded_pixels(grab), 0);
  for (auto& handle : app->shot_area_pickers)
    EXPECT_TRUE(handle->testAttribute(Qt::WA_TranslucentBackground));

  // The panels take the pointer on both monitors: a drag across the boundary is one area, taken
  // with the pixels of the screen, none of the panels'.
  input.move_pointer(800, 300);
  input.sync();
  QTest::qWait(30);
  input.button_down(1);
  input.sync();
  QTest::qWait(30);
  for (const int x : {900, 1000, 1200}) {
    input.move_pointer(x, 600);
    input.sync();
    QTest::qWait(30);
  }
  input.button_up(1);
  input.sync();
  const auto called = [&](const std::string& line) {
    for (const auto& call : flow.calls())
      if (call.starts_with(line)) return true;
    return false;
  };
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return called("run_shot_capture_from"); }));
  EXPECT_TRUE(called("run_shot_capture_from area 800 300 400 300"));
  ASSERT_TRUE(flow->last_still);
  EXPECT_TRUE(flow->last_still->bgra == expected->pixels);
  close_area_pickers(*app);
  QTest::qWait(100);
}

// A still taken while the compositing manager has yet to draw the bare desk where our capture bar
// stood (a loaded manager): the grab waits for the manager, and shows neither the bar nor its
// shadow. Several openings in a row, as a user takes them.
TEST(AreaPickerCompositedX11, TheStillHoldsNeitherOurBarNorItsShadow) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  ASSERT_FALSE(x11::compositing_manager_running()) << "a compositing manager runs";
  struct Case {
    const char* name;
    bool shadows;
  };
  for (const Case& tc : {Case{"with shadows", true}, Case{"without shadows", false}}) {
    SCOPED_TRACE(tc.name);
    const QRect around = QRect(700, 900, 420, 64).adjusted(-48, -48, 48, 48);
    uint32_t desk = 0;
    const auto all_desk = [&](const std::vector<uint32_t>& pixels) {
      return !pixels.empty() &&
             std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == desk; });
    };
    // The desk in one colour, as the manager paints it: once it has drawn the area again after
    // a window over it went.
    const auto one_colour = [&] {
      const std::vector<uint32_t> pixels = testing::root_pixels(around);
      desk = pixels.empty() ? 0 : pixels.front();
      return all_desk(pixels);
    };
    vexil_ui::testing::Compositor compositor(tc.shadows);
    if (!compositor.started()) VEXIL_SERVER_MISSING() << "no xcompmgr (package xcompmgr)";
    ASSERT_TRUE(vexil_ui::testing::wait_for([] { return x11::compositing_manager_running(); }));
    {
      auto fixture = vexil_capture::testing::X11Fixture::open();
      ASSERT_TRUE(fixture);
      fixture->window(int16_t(around.x()), int16_t(around.y()), uint16_t(around.width()),
                      uint16_t(around.height()), 0x123456);
      fixture->sync();
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return one_colour() && desk == 0x123456; }));
    }
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return one_colour() && desk != 0x123456; }));
    QWidget bar;
    bar.setWindowTitle(QStringLiteral("Glimmet Capture Bar"));
    bar.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    bar.setStyleSheet(QStringLiteral("background: #202028;"));
    bar.setGeometry(around.adjusted(48, 48, -48, -48));
    bar.show();
    for (int opening = 0; opening < 4; ++opening) {
      SCOPED_TRACE(opening);
      ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
        return x11::window_is_visible(&bar) && !all_desk(testing::root_pixels(around));
      })) << "the manager draws the bar";
      // The manager stopped as our bar leaves, and slow to come back: it draws the desk again
      // only a while after the grab began, longer than a grab takes.
      compositor.pause(true);
      std::vector<uint32_t> still;
      {
        const StillExclusion hidden = hide_excluded_for_still();
        ASSERT_EQ(hidden.hidden_count(), 1);
        const auto left = std::chrono::steady_clock::now();
        still = testing::grab_still(around, [&] {
          if (std::chrono::steady_clock::now() - left >= std::chrono::milliseconds(150))
            compositor.pause(false);
        });
      }
      compositor.pause(false);
      EXPECT_TRUE(all_desk(still));
    }
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
