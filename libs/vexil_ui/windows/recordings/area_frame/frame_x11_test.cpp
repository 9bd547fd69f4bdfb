// The frame of a timed area shot on a real X server: placed 4 points outside the area, never
// managed and never taking a click; cancelling closes it with the countdown and leaves another
// area guide (a recording's) alone.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QTest>
#include <QWindow>

#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/recordings/area_frame/view.h"

namespace vexil_ui::windows::recordings::area_frame {
namespace {

struct WindowFacts {
  bool override_redirect = false;
  int input_rectangles = -1;
  int x = 0, y = 0, width = 0, height = 0;
};

WindowFacts facts(WId window) {
  WindowFacts out;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto id = xcb_window_t(window);
  if (auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)) {
    out.override_redirect = attrs->override_redirect != 0;
    std::free(attrs);
  }
  if (auto* shape = xcb_shape_get_rectangles_reply(
          c, xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT), nullptr)) {
    out.input_rectangles = int(shape->rectangles_len);
    std::free(shape);
  }
  if (auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
    out.x = geo->x;
    out.y = geo->y;
    out.width = geo->width;
    out.height = geo->height;
    std::free(geo);
  }
  xcb_disconnect(c);
  return out;
}

TEST(AreaFrameX11, TimedAreaShotShowsTheFrameAndCancelClosesOnlyIt) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  // A recording's guide: the same window, not the timed shot's.
  AreaFrameView guide(FrameRect{600, 400, 200, 100});
  guide.setAttribute(Qt::WA_DeleteOnClose, false);
  guide.show();

  roads::start_timed_shot(*app, 30, vexil_capture::CaptureTarget::Area{100, 50, 400, 300},
                          state::ShotIntent::Default);
  ASSERT_FALSE(app->shot_area_frame.isNull());
  QWidget* frame = app->shot_area_frame.data();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vexil Area Guide"));
  const WindowFacts f = facts(frame->winId());
  EXPECT_TRUE(f.override_redirect);
  EXPECT_EQ(f.input_rectangles, 0) << "clicks go through";
  EXPECT_EQ((std::array{f.x, f.y, f.width, f.height}), (std::array{96, 46, 408, 308}));
  EXPECT_FALSE(app->shot_countdown.isNull());

  const QPointer<QWidget> watched(frame);
  roads::cancel_timed_shot(*app);
  EXPECT_TRUE(app->shot_area_frame.isNull());
  EXPECT_TRUE(app->shot_countdown.isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 2000));
  EXPECT_TRUE(guide.isVisible());
  roads::cancel_timed_shot(*app);  // nothing left to close
  EXPECT_TRUE(guide.isVisible());
}

TEST(AreaFrameX11, ANewFrameReplacesTheOldOne) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  open_shot_area_frame(*app, FrameRect{10, 10, 50, 50});
  const QPointer<QWidget> first = app->shot_area_frame;
  open_shot_area_frame(*app, FrameRect{20, 20, 60, 60});
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
  EXPECT_FALSE(app->shot_area_frame.isNull());
  close_shot_area_frame(*app);
  EXPECT_TRUE(app->shot_area_frame.isNull());
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_frame
