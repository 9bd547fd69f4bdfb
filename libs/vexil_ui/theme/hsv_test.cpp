// Hex colours to hue, saturation and value and back, as both colour dialogs use them.
#include "vexil_ui/theme/hsv.h"

#include <gtest/gtest.h>

namespace vexil_ui::theme {
namespace {

TEST(Hsv, FromHex) {
  struct Case {
    const char* hex;
    float h, s, v;
  };
  const Case cases[] = {
      {"#FF0000", 0, 1, 1},
      {"#408040", 120, 0.5f, 128 / 255.f},
      {"#FFFFFF", 0, 0, 1},
      {"#3B82F6", 217.2f, 0.7602f, 0.9647f},
      {"3b82f6", 217.2f, 0.7602f, 0.9647f},
  };
  for (const Case& c : cases) {
    const auto hsv = hex_to_hsv(c.hex);
    ASSERT_TRUE(hsv) << c.hex;
    EXPECT_NEAR(hsv->h, c.h, 0.05) << c.hex;
    EXPECT_NEAR(hsv->s, c.s, 1e-4) << c.hex;
    EXPECT_NEAR(hsv->v, c.v, 1e-4) << c.hex;
  }
  for (const char* bad : {"", "#GG0000", "#3B82F", "blue"}) EXPECT_FALSE(hex_to_hsv(bad)) << bad;
}

TEST(Hsv, ToHexWrapsClampsAndRoundTrips) {
  EXPECT_EQ(hsv_to_hex(-120, 1, 1), "#0000FF");
  EXPECT_EQ(hsv_to_hex(370, 1.2f, 0.5f), "#801500");
  EXPECT_EQ(hsv_to_hex(360, 1, 1), "#FF0000");
  EXPECT_EQ(hsv_to_hex(0, 0, 1), "#FFFFFF");
  EXPECT_EQ(hsv_to_rgb(120, 0.5f, 128 / 255.f), 0x408040u);
  for (const char* hex : {"#3B82F6", "#408040", "#EF4444", "#000000"}) {
    const auto hsv = hex_to_hsv(hex);
    ASSERT_TRUE(hsv);
    EXPECT_EQ(hsv_to_hex(hsv->h, hsv->s, hsv->v), hex);
  }
}

}  // namespace
}  // namespace vexil_ui::theme
