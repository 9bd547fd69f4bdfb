// The keyboard mapping read from Xvfb by the one request of read_keycode_table.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "vexil_capture/hotkeys.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/keymap.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11::keymap {
namespace {

TEST(KeymapX11, ReadTableAgreesWithXTest) {
  auto conn = Connection::open();
  if (!conn) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY: " << conn.error();
  const auto table = read_keycode_table((*conn)->raw());
  ASSERT_TRUE(table.has_value());
  // The keycodes XTest types for a letter, a digit and Escape give their codes of the binding
  // syntax.
  testing::XTestInput input;
  for (const auto& [keysym, name] :
       {std::pair{XK_a, "a"}, std::pair{XK_4, "4"}, std::pair{XK_Escape, "escape"}}) {
    const uint8_t keycode = input.keycode(keysym);
    ASSERT_NE(keycode, 0) << name;
    EXPECT_EQ((*table)[keycode], vexil_capture::hotkeys::key_code_for_name(name)) << name;
  }
}

}  // namespace
}  // namespace vexil_capture::x11::keymap
