// The room beside docks, read from the struts of the windows on the test server (1920 × 1080), as
// a manager without _NET_WORKAREA (i3) leaves it to the program.
#include <gtest/gtest.h>

#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/x11/desktop.h"

namespace vexil_ui::x11 {
namespace dock_room_test {
namespace {

bool operator==(const RootRect& a, const RootRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A bar along the bottom (partial strut), a panel along the left of the lower half only, and an
// old-style top strut: each screen keeps what no strut of its edges takes.
TEST(DockRoom, StrutsAlongAScreensEdgesTakeTheirRows) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  const RootRect screen{0, 0, 1920, 1080};
  // The windows of a suite run just before on this server may still be going.
  ASSERT_TRUE(vexil_core::testing::poll_until([&] { return room_beside_docks(screen) == screen; }))
      << "a dock of another test still stands on the server";

  const auto bar = fx->window(0, 1040, 1920, 40, 0x202020);
  fx->set_u32_list(bar, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                   {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
  const auto panel = fx->window(0, 540, 60, 540, 0x404040);
  fx->set_u32_list(panel, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                   {60, 0, 0, 0, 540, 1079, 0, 0, 0, 0, 0, 0});
  const auto top = fx->window(0, 0, 1920, 24, 0x606060);
  fx->set_u32_list(top, "_NET_WM_STRUT", "CARDINAL", {0, 0, 24, 0});
  fx->sync();

  EXPECT_TRUE(room_beside_docks(screen) == (RootRect{60, 24, 1860, 1016}));
  // The upper half alone: the panel of the lower half takes nothing from it.
  EXPECT_TRUE(room_beside_docks({0, 0, 1920, 500}) == (RootRect{0, 24, 1920, 476}));
  // Unmapped, a dock reserves nothing.
  fx->unmap(bar);
  fx->unmap(panel);
  fx->unmap(top);
  fx->sync();
  EXPECT_TRUE(room_beside_docks(screen) == screen);
  fx->destroy_all();
}

// A dock inside a frame of its own (as a reparenting manager keeps it) among a hundred other
// windows: its strut counts while it is mapped in its frame, and not once its program unmapped it,
// though the frame still stands.
TEST(DockRoom, ADockInAFrameCountsWhileItIsMappedAmongManyWindows) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  vexil_ui::testing::x11_qt_app();
  const RootRect screen{0, 0, 1920, 1080};
  ASSERT_TRUE(vexil_core::testing::poll_until([&] { return room_beside_docks(screen) == screen; }))
      << "a dock of another test still stands on the server";
  for (int i = 0; i < 100; ++i) {
    const auto other = fx->window(int16_t(200 + i * 3), int16_t(100 + i * 2), 300, 200, 0x808080,
                                  /*map=*/false);
    fx->set_override_redirect(other);
    fx->map(other);
  }
  const auto frame = fx->window(1880, 0, 40, 1080, 0x202020, /*map=*/false);
  fx->set_override_redirect(frame);
  const auto dock = fx->child(frame, 0, 0, 40, 1080, 0x303030);
  fx->set_u32_list(dock, "_NET_WM_STRUT_PARTIAL", "CARDINAL",
                   {0, 40, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0});
  fx->map(frame);
  fx->sync();
  EXPECT_TRUE(room_beside_docks(screen) == (RootRect{0, 0, 1880, 1080}));
  fx->unmap(dock);
  fx->sync();
  EXPECT_TRUE(room_beside_docks(screen) == screen);
  fx->destroy_all();
}

}  // namespace
}  // namespace dock_room_test
}  // namespace vexil_ui::x11
