// Without an X display every capture call fails with a text that says an X11 session is needed.
#include "vexil_capture/x11/content_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vexil_capture/sources.h"
#include "vexil_capture/still.h"
#include "vexil_capture/testing/scoped_display.h"
#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {
namespace {

TEST(X11ContentProvider, WithoutAnXServerEveryCallSaysAnX11SessionIsNeeded) {
  X11ContentProvider provider(":987");  // no server listens there
  ShareableContentCache cache(provider);
  CaptureBackend backend{provider, cache};
  const std::string needed =
      "capture target unavailable: an X11 session is needed (cannot connect to X display "
      "\":987\")";

  auto still = capture_still(backend, CaptureTarget::Area{0, 0, 10, 10}, {});
  ASSERT_FALSE(still.ok());
  EXPECT_EQ(still.error().kind(), CaptureError::Kind::TargetUnavailable);
  EXPECT_EQ(still.error().message(), needed);

  auto windows = sources::list_windows(backend);
  ASSERT_FALSE(windows.ok());
  EXPECT_EQ(windows.error().message(), needed);
  EXPECT_FALSE(sources::list_displays(backend).ok());
  EXPECT_FALSE(sources::list_applications(backend).ok());

  EXPECT_TRUE(provider.on_screen_windows().empty());
  EXPECT_EQ(provider.pointer_location(), std::nullopt);
  EXPECT_EQ(provider.frontmost_pid(), std::nullopt);
  auto grab = provider.grab_window(5);
  ASSERT_FALSE(grab.ok());
  EXPECT_EQ(grab.error(), needed);
}

TEST(X11Connection, OpenWithoutDisplayVariable) {
  auto conn = [] {
    vexil_capture::testing::ScopedDisplay no_display("");
    return Connection::open();
  }();
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), "DISPLAY is not set");
}

TEST(X11Properties, DecodersOfTitlesClassesAndPids) {
  auto text = [](xcb_atom_t type, std::string bytes) {
    return std::optional<Property>(
        Property{type, 8, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  };
  const xcb_atom_t utf8 = 500;  // any atom other than STRING
  EXPECT_EQ(decode_title(text(utf8, "标题"), text(XCB_ATOM_STRING, "old")), "标题");
  EXPECT_EQ(decode_title(std::nullopt, text(XCB_ATOM_STRING, "Caf\xe9")), "Café");
  EXPECT_EQ(decode_title(text(utf8, ""), text(utf8, "plain")), "plain");
  EXPECT_EQ(decode_title(std::nullopt, std::nullopt), "");

  const WmClass cls =
      decode_wm_class(text(XCB_ATOM_STRING, std::string("navigator\0Firefox\0", 18)));
  EXPECT_EQ(cls.instance, "navigator");
  EXPECT_EQ(cls.class_name, "Firefox");
  EXPECT_EQ(decode_wm_class(text(XCB_ATOM_STRING, "only")).class_name, "");

  auto cardinal = [](uint32_t v) {
    Property p{XCB_ATOM_CARDINAL, 32, std::vector<uint8_t>(4)};
    std::memcpy(p.bytes.data(), &v, 4);
    return std::optional<Property>(p);
  };
  EXPECT_EQ(decode_pid(cardinal(4321)), 4321);
  EXPECT_EQ(decode_pid(cardinal(0)), std::nullopt);
  EXPECT_EQ(decode_pid(cardinal(0x80000000u)), std::nullopt);
  EXPECT_EQ(decode_pid(text(XCB_ATOM_STRING, "12")), std::nullopt);
}

}  // namespace
}  // namespace vexil_capture::x11
