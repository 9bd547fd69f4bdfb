// The frame of a timed area shot on a real X server: placed 4 points outside the area, never
// managed and never taking a click, drawing only its border and size (the area stays visible
// without a compositing manager); cancelling closes it with the countdown and leaves another
// area guide (a recording's) alone.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <optional>

#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/area_frame/area_frame_view.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"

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

// Whether the window asks to be left out of the task bar.
bool skips_taskbar(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto intern = [c](const char* name) {
    auto* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  const xcb_atom_t skip = intern("_NET_WM_STATE_SKIP_TASKBAR");
  bool found = false;
  if (auto* r =
          xcb_get_property_reply(c,
                                 xcb_get_property(c, 0, xcb_window_t(window),
                                                  intern("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                                 nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    found = std::find(atoms, atoms + xcb_get_property_value_length(r) / 4, skip) !=
            atoms + xcb_get_property_value_length(r) / 4;
    std::free(r);
  }
  xcb_disconnect(c);
  return found;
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
  EXPECT_EQ(vexil_ui::windows::window_role(frame), QStringLiteral("Vexil Area Guide"));
  const WindowFacts f = facts(frame->winId());
  EXPECT_TRUE(f.override_redirect);
  EXPECT_EQ(f.input_rectangles, 0) << "clicks go through";
  EXPECT_EQ((std::array{f.x, f.y, f.width, f.height}), (std::array{96, 46, 408, 308}));
  ASSERT_FALSE(app->shot_countdown.isNull());
  EXPECT_TRUE(skips_taskbar(app->shot_countdown->winId())) << "the countdown is no task";

  const QPointer<QWidget> watched(frame);
  roads::cancel_timed_shot(*app);
  EXPECT_TRUE(app->shot_area_frame.isNull());
  EXPECT_TRUE(app->shot_countdown.isNull());
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return watched.isNull() || !watched->isVisible(); }));
  EXPECT_TRUE(guide.isVisible());
  roads::cancel_timed_shot(*app);  // nothing left to close
  EXPECT_TRUE(guide.isVisible());
}

// The screen's pixel at (x, y) as 0xRRGGBB.
uint32_t screen_pixel(int x, int y) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t rgb = 0;
  if (auto* img = xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0U),
          nullptr)) {
    if (xcb_get_image_data_length(img) >= 4) {
      const uint8_t* p = xcb_get_image_data(img);
      rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    std::free(img);
  }
  xcb_disconnect(c);
  return rgb;
}

// The root painted `rgb`; none: the server's own background again.
void paint_root(std::optional<uint32_t> rgb) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  if (rgb) {
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &*rgb);
  } else {
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &none);
  }
  xcb_clear_area(c, 0, root, 0, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

// Without a compositing manager a translucent window shows black where it draws nothing: the
// frame is cut to its border and label, so the area and the desktop around show through.
TEST(AreaFrameX11, TheFrameShowsOnlyItsBorderAndTheAreaStaysVisible) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  constexpr uint32_t kDesk = 0x3c7a5e;
  paint_root(kDesk);
  roads::start_timed_shot(*app, 30, vexil_capture::CaptureTarget::Area{100, 50, 400, 300},
                          state::ShotIntent::Default);
  ASSERT_FALSE(app->shot_area_frame.isNull());
  QWidget* frame = app->shot_area_frame.data();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  // Drawn: the border 4 points outside the area.
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return screen_pixel(300, 47) != kDesk; }))
      << "the top border is drawn";
  const struct {
    int x, y;
    const char* where;
  } inside[] = {{300, 200, "the middle of the area"},
                {102, 340, "inside the bottom-left corner"},
                {497, 52, "inside the top-right corner"}};
  for (const auto& p : inside) EXPECT_EQ(screen_pixel(p.x, p.y), kDesk) << p.where;
  roads::cancel_timed_shot(*app);
  paint_root(std::nullopt);
}

TEST(AreaFrameX11, ANewFrameReplacesTheOldOne) {
  testing::x11_qt_app();
  testing::ScopedAppState app;
  open_shot_area_frame(*app, FrameRect{10, 10, 50, 50});
  const QPointer<QWidget> first = app->shot_area_frame;
  open_shot_area_frame(*app, FrameRect{20, 20, 60, 60});
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return first.isNull(); }));
  EXPECT_FALSE(app->shot_area_frame.isNull());
  close_shot_area_frame(*app);
  EXPECT_TRUE(app->shot_area_frame.isNull());
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_frame
