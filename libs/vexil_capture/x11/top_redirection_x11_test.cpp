// Which top-level windows keep a picture of their own while the redirection runs: every one but
// ours, whether made before it, after it, framed by a window manager or not.
#include <gtest/gtest.h>

#include <chrono>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/top_redirection.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11::top_redirection_tests {
namespace {

using namespace std::chrono_literals;
using testing::X11Fixture;
using vexil_core::testing::poll_until;

// Whether the server keeps a picture of the window of the root that holds `w`.
bool has_picture(const X11Fixture& fx, xcb_window_t w) {
  const auto pixmap = name_window_pixmap(fx.conn(), fx.frame_of(w));
  if (pixmap) xcb_free_pixmap(fx.conn().raw(), *pixmap);
  return pixmap.has_value();
}

TEST(TopLevelRedirectionX11, EveryTopLevelWindowButOursKeepsAPictureUntilItEnds) {
  auto fx = X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  const xcb_window_t other = fx->window(40, 40, 200, 120, 0x336699);
  const xcb_window_t ours = fx->window(120, 80, 200, 120, 0xcc3300);
  if (has_picture(*fx, other)) GTEST_SKIP() << "another client redirects the windows already";

  auto redirection = TopLevelRedirection::start(fx->conn().display_name(), {ours});
  ASSERT_NE(redirection, nullptr) << "the test server has Composite";
  EXPECT_TRUE(has_picture(*fx, other)) << "a window there before it";
  EXPECT_FALSE(has_picture(*fx, ours)) << "ours, in its frame when a manager runs";

  const xcb_window_t later = fx->window(300, 40, 160, 100, 0x00aa00);
  EXPECT_TRUE(poll_until([&] { return has_picture(*fx, later); }, 5s)) << "a window made after it";

  // Ours made later: exempted before it is mapped (a pin's window is made, then held, then shown)
  // and after (a second hold for a window already on the screen).
  const xcb_window_t second = fx->window(60, 300, 160, 100, 0xaa00aa, /*map=*/false);
  redirection->exempt(second);
  fx->map(second);
  const xcb_window_t third = fx->window(300, 300, 160, 100, 0x00aaaa);
  redirection->exempt(third);
  EXPECT_TRUE(poll_until([&] { return !has_picture(*fx, second) && !has_picture(*fx, third); }, 5s))
      << "second " << has_picture(*fx, second) << ", third " << has_picture(*fx, third);
  fx->sync_with_manager();
  EXPECT_FALSE(has_picture(*fx, second) || has_picture(*fx, third)) << "and they stay so";
  EXPECT_TRUE(has_picture(*fx, other) && has_picture(*fx, later));

  redirection.reset();
  EXPECT_FALSE(has_picture(*fx, other) || has_picture(*fx, later)) << "let go at its end";
}

}  // namespace
}  // namespace vexil_capture::x11::top_redirection_tests
