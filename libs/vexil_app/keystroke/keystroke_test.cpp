#include "vexil_app/keystroke/keystroke.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "vexil_app/keystroke/draw.h"
#include "vexil_capture/testing/test_fonts.h"

namespace vexil_app::keystroke {
namespace {

using project::CaptureEvent;
using project::KeyPress;
using project::KeystrokeStyle;

std::vector<CaptureEvent> presses(std::initializer_list<std::pair<uint64_t, const char*>> list) {
  std::vector<CaptureEvent> out;
  for (const auto& [t, k] : list) out.emplace_back(KeyPress{t, k});
  return out;
}

std::vector<std::string> labels(const std::optional<KeystrokeHud>& hud) {
  std::vector<std::string> out;
  if (hud) {
    for (const auto& c : hud->chips) out.push_back(c.label);
  }
  return out;
}

using Labels = std::vector<std::string>;

TEST(KeystrokeModel, ChordsGroupAndStagger) {
  const KeystrokeStyle style;
  const auto chord = keystroke_hud(presses({{1000, "c"}, {1000, "command"}}), 1010, style);
  ASSERT_EQ(labels(chord), (Labels{"command", "c"}));
  EXPECT_EQ(chord->chips[0].appear_ms, 1000u);
  EXPECT_EQ(chord->chips[1].appear_ms, 1052u) << "C appears 52 ms after the modifier";

  const auto events = presses({{0, "shift"}, {300, "a"}, {500, "b"}});
  EXPECT_EQ(labels(keystroke_hud(events, 400, style)), (Labels{"shift", "a"}));
  EXPECT_EQ(labels(keystroke_hud(events, 550, style)), (Labels{"b"}));
  EXPECT_EQ(labels(keystroke_hud(events, 1099, style)), (Labels{"b"}));
  EXPECT_FALSE(keystroke_hud(events, 1100, style)) << "gone at last press + 600";
  EXPECT_FALSE(keystroke_hud({}, 0, style));
}

TEST(KeystrokeModel, ShortcutsOnlyRepeatsAndShortHolds) {
  KeystrokeStyle only;
  only.shortcuts_only = true;
  EXPECT_FALSE(keystroke_hud(presses({{0, "a"}}), 10, only)) << "a plain key alone never shows";
  EXPECT_EQ(labels(keystroke_hud(presses({{0, "command"}, {100, "a"}}), 150, only)),
            (Labels{"command", "a"}));

  const KeystrokeStyle style;
  const auto twice = presses({{0, "shift"}, {500, "shift"}});
  EXPECT_EQ(labels(keystroke_hud(twice, 1000, style)), (Labels{"shift"}))
      << "one cap, kept alive by the second press";

  KeystrokeStyle short_hold;
  short_hold.hold_ms = 100;
  EXPECT_TRUE(keystroke_hud(presses({{0, "a"}}), 150, short_hold)) << "100 acts as 200";
  EXPECT_FALSE(keystroke_hud(presses({{0, "a"}}), 200, short_hold));
}

TEST(KeystrokeModel, PrettyKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"f12", "F12"},   {"f300", "f300"}, {"kp_enter", "kp_enter"}, {"a", "A"}, {"7", "7"},
      {"command", "⌘"}, {"shift", "⇧"},   {"arrow_left", "←"},      {"", ""},   {"space", "Space"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(pretty_key(key), text) << key;
  EXPECT_TRUE(is_modifier_key("caps_lock"));
  EXPECT_FALSE(is_modifier_key("a"));
}

class KeystrokeRaster : public ::testing::Test {
 protected:
  void SetUp() override { vexil_capture::testing::pin_test_fonts(); }

  static KeystrokeHud hud_at(uint64_t now, const char* key = "a") {
    return *keystroke_hud(presses({{0, key}}), now, KeystrokeStyle{});
  }
  static std::array<uint8_t, 4> pixel(const keystroke_draw::HudImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(KeystrokeRaster, SizeAndPlace) {
  auto img = keystroke_draw::rasterize_hud(hud_at(300), KeystrokeStyle{}, false, 1920, 1080);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->height, 74u);
  EXPECT_FLOAT_EQ(img->y, 1080.0f - 74 - 14) << "14 above the bottom";
  EXPECT_FLOAT_EQ(img->x, (1920.0f - static_cast<float>(img->width)) / 2) << "centred";

  auto small = keystroke_draw::rasterize_hud(hud_at(300), KeystrokeStyle{}, false, 300, 200);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->height, 55u) << "unit 0.75: ceil(73.2 x 0.75)";
}

TEST_F(KeystrokeRaster, PanelColourFadeAndCaps) {
  const auto panel_at = [&](uint64_t now, const char* bg) {
    KeystrokeStyle style;
    style.background_color = bg;
    auto img = keystroke_draw::rasterize_hud(hud_at(now), style, false, 1920, 1080);
    return img ? std::optional(pixel(*img, 3, img->height / 2)) : std::nullopt;
  };
  // RGBA bytes.
  EXPECT_EQ(panel_at(300, "#000000"), (std::array<uint8_t, 4>{51, 51, 51, 232}));
  EXPECT_EQ(panel_at(300, "#zz"), (std::array<uint8_t, 4>{50, 50, 50, 232}));
  EXPECT_EQ(panel_at(420, "#000000")->at(3), 232) << "opaque until 420 ms";
  EXPECT_LT(panel_at(500, "#000000")->at(3), 232) << "fading after";
  EXPECT_FALSE(keystroke_hud(presses({{0, "a"}}), 600, KeystrokeStyle{})) << "gone at 600";

  auto img = keystroke_draw::rasterize_hud(hud_at(300), KeystrokeStyle{}, false, 1920, 1080);
  ASSERT_TRUE(img);
  EXPECT_EQ(pixel(*img, 15, 19), (std::array<uint8_t, 4>{200, 200, 200, 255})) << "cap face";
  // The label "A" in dark ink near the face's centre (10..60 wide, 9..59 high).
  int darkest = 255;
  for (uint32_t y = 20; y < 50; ++y) {
    for (uint32_t x = 20; x < 50; ++x) darkest = std::min<int>(darkest, pixel(*img, x, y)[0]);
  }
  EXPECT_LT(darkest, 80);

  // At 100 ms the cap is still pressed down (about 3.2 units) and about 77 % appeared.
  auto early = keystroke_draw::rasterize_hud(hud_at(100), KeystrokeStyle{}, false, 1920, 1080);
  ASSERT_TRUE(early);
  // Face top: 9 + 5 (1 - 0.767) + 3.9 x 0.824 = 13.4 (10.2 if it were not pressed): row 11 is
  // still panel, row 15 is face at alpha 0.767 over the base (17) over the panel (51), which
  // comes in with its cap (alpha 0.767 x 232/255).
  EXPECT_NEAR(pixel(*early, 20, 11)[0], 51, 2);
  EXPECT_NEAR(pixel(*early, 20, 11)[3], 0.767 * 232, 3);
  EXPECT_NEAR(pixel(*early, 20, 15)[0], 166, 4);
  EXPECT_NEAR(pixel(*early, 20, 15)[3], 245, 3);
}

// An area clip a few hundred pixels high shows caps whose labels read: dark ink on the light
// face, the word under a key's symbol included.
TEST_F(KeystrokeRaster, LabelsReadOnSmallFrames) {
  for (float height : {200.0f, 480.0f, 1080.0f}) {
    for (const char* key : {"a", "return", "shift"}) {
      SCOPED_TRACE(std::to_string(height) + " " + key);
      auto img = keystroke_draw::rasterize_hud(hud_at(300, key), KeystrokeStyle{}, false,
                                               height * 1.6f, height);
      ASSERT_TRUE(img);
      // The face: the rows holding its light grey; ink is what is dark between its ends.
      const auto face = [&](uint32_t x, uint32_t y) {
        const auto p = pixel(*img, x, y);
        return p[0] >= 190 && p[0] <= 210 && p[3] == 255;
      };
      std::vector<int> ink_rows;
      for (uint32_t y = 0; y < img->height; ++y) {
        std::optional<uint32_t> first, last;
        for (uint32_t x = 0; x < img->width; ++x) {
          if (!face(x, y)) continue;
          if (!first) first = x;
          last = x;
        }
        if (!first) continue;
        int ink = 0;
        for (uint32_t x = *first; x < *last; ++x) ink += pixel(*img, x, y)[0] < 90 ? 1 : 0;
        ink_rows.push_back(ink);
      }
      ASSERT_GE(ink_rows.size(), 30u) << "a face at least 30 pixels high";
      const auto sum = [](auto from, auto to) { return std::accumulate(from, to, 0); };
      EXPECT_GE(sum(ink_rows.begin(), ink_rows.end()), 25) << "a label in dark ink";
      if (key[1]) {
        const auto middle = ink_rows.begin() + static_cast<long>(ink_rows.size() / 2);
        EXPECT_GE(sum(middle, ink_rows.end()), 12) << "the word under the symbol";
      }
    }
  }
}

}  // namespace
}  // namespace vexil_app::keystroke
