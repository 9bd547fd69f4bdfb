// A picker panel synced while input is injected lets every click through to the window below
// (an empty input shape), and takes clicks again at the first sync after the injection ended.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QTest>
#include <QWindow>

#include "vexil_capture/targeting.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

int input_rectangles(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* reply = xcb_shape_get_rectangles_reply(
      c, xcb_shape_get_rectangles(c, xcb_window_t(window), XCB_SHAPE_SK_INPUT), nullptr);
  const int n = reply != nullptr ? int(reply->rectangles_len) : -1;
  std::free(reply);
  xcb_disconnect(c);
  return n;
}

TEST(PickerClickThroughX11, InjectedInputPassesThroughThePanelUntilTheNextSync) {
  testing::x11_qt_app();
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  // Unmanaged, so a window manager neither moves it nor raises it over the panel on a click.
  vexil_capture::testing::FixtureWindow below(0, 0, 800, 600, "below", 4242, /*unmanaged=*/true);
  PickerState state;
  ShotAreaPickerView panel(nullptr, state);
  panel.setAttribute(Qt::WA_DeleteOnClose, false);
  panel.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  panel.setWindowTitle(QStringLiteral("Vexil Overlay 0"));
  panel.setGeometry(0, 0, 800, 600);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  auto click_reaches_below = [&](int x, int y) {
    below.drain();
    const size_t before = below.buttons().size();
    input.move_pointer(x, y);
    input.button(1);
    input.sync();
    below.drain();
    QTest::qWait(20);
    return below.buttons().size() > before;
  };
  EXPECT_FALSE(click_reaches_below(500, 100));

  vexil_capture::sources::ignore_mouse_depth().fetch_add(1);
  panel.set_hole(std::nullopt);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return input_rectangles(panel.winId()) == 0; }));
  EXPECT_TRUE(click_reaches_below(500, 100));
  vexil_capture::sources::ignore_mouse_depth().fetch_sub(1);
  // Still passing through until the panel syncs again.
  EXPECT_TRUE(click_reaches_below(500, 120));
  panel.set_hole(Area{100, 100, 200, 200});
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return input_rectangles(panel.winId()) > 0; }));
  EXPECT_FALSE(click_reaches_below(500, 100));
  // The hole still lets its clicks through.
  EXPECT_TRUE(click_reaches_below(150, 150));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
