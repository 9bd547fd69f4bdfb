#include "vexil_app/shot_transform.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_core/json/json.h"

namespace vexil_app::shot_transform {
namespace {

// A w x h image whose pixel i holds the letter 'a' + i in all four bytes.
std::vector<uint8_t> letters(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px;
  for (uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), 4, static_cast<uint8_t>('a' + i));
  return px;
}

std::string as_letters(const bgra::Image& img) {
  std::string s;
  for (uint32_t y = 0; y < img.height; ++y) {
    if (y) s += '/';
    for (uint32_t x = 0; x < img.width; ++x)
      s += static_cast<char>(img.pixels[(y * img.width + x) * 4]);
  }
  return s;
}

TEST(ShotTransform, QuarterTurnsAndFlipsOfA3x2Image) {
  // Source rows: "abc" / "def".
  struct Case {
    ShotTransform t;
    uint32_t w, h;
    const char* want;
  };
  const Case cases[] = {
      {{90, false, false}, 2, 3, "da/eb/fc"},  // former bottom-left now top-left
      {{180, false, false}, 3, 2, "fed/cba"},
      {{270, false, false}, 2, 3, "cf/be/ad"},  // former top-right now top-left
      {{90, true, false}, 2, 3, "fc/eb/da"},    // mirrored first, then turned
      {{0, true, false}, 3, 2, "cba/fed"},
      {{45, false, true}, 3, 2, "def/abc"},  // 45 is no turn: only the vertical mirror
      {{270, true, true}, 2, 3, "da/eb/fc"},
  };
  for (const auto& c : cases) {
    auto r = c.t.apply_bgra(letters(3, 2), 3, 2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
    EXPECT_EQ(as_letters(*r), c.want)
        << "rotate " << c.t.rotate << " h " << c.t.flip_h << " v " << c.t.flip_v;
  }
}

TEST(ShotTransform, IdentityEmptyAndShortBuffers) {
  // Rotation 45 alone is the identity: bytes untouched, sizes raised to at least 1.
  auto id = ShotTransform{45, false, false}.apply_bgra({1, 2, 3}, 0, 0);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id->pixels, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(id->width, 1u);
  EXPECT_EQ(id->height, 1u);
  EXPECT_TRUE(ShotTransform{}.is_identity());
  EXPECT_FALSE((ShotTransform{180, false, false}.is_identity()));

  auto empty = ShotTransform{90, false, false}.apply_bgra(letters(0, 5), 0, 5);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->pixels.empty());
  EXPECT_EQ(empty->width, 0u);
  EXPECT_EQ(empty->height, 5u);

  auto shortbuf = ShotTransform{90, true, false}.apply_bgra({9, 9, 9, 9}, 3, 2);
  ASSERT_TRUE(shortbuf.ok());
  EXPECT_EQ(shortbuf->pixels, (std::vector<uint8_t>{9, 9, 9, 9}));
  EXPECT_EQ(shortbuf->width, 3u);
  EXPECT_EQ(shortbuf->height, 2u);
}

TEST(ShotTransform, StoredForm) {
  using vexil_core::json::from_json;
  using vexil_core::json::to_json;
  EXPECT_EQ(to_json(ShotTransform{}).value(), "{}");
  EXPECT_EQ(to_json(ShotTransform{45, false, false}).value(), "{\n  \"rotate\": 45\n}");
  EXPECT_EQ(to_json(ShotTransform{90, true, true}).value(),
            "{\n  \"rotate\": 90,\n  \"flip_h\": true,\n  \"flip_v\": true\n}");

  auto read = from_json<ShotTransform>(R"({"flip_v": true, "other": [1], "rotate": 270})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, (ShotTransform{270, false, true}));
  EXPECT_EQ(from_json<ShotTransform>("{}").value(), ShotTransform{});
  EXPECT_EQ(from_json<ShotTransform>("[180, true]").value(), (ShotTransform{180, true, false}));

  auto too_big = from_json<ShotTransform>(R"({"rotate": 65536})");
  ASSERT_FALSE(too_big.ok());
  EXPECT_NE(too_big.error().message.find("u16"), std::string::npos) << too_big.error().message;
  auto twice = from_json<ShotTransform>(R"({"flip_h": true, "flip_h": false})");
  ASSERT_FALSE(twice.ok());
  EXPECT_NE(twice.error().message.find("duplicate field `flip_h`"), std::string::npos);
}

}  // namespace
}  // namespace vexil_app::shot_transform
