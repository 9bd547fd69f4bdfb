// The stop operations of user gradients and the colour text arithmetic they share.
#include <gtest/gtest.h>

#include "vexil_app/shot_package/background_style.h"

namespace vexil_app::shot_package {
namespace {

CustomGradient with_stops(std::vector<GradientStop> stops) {
  CustomGradient g;
  g.stops = std::move(stops);
  return g;
}

TEST(CustomGradient, FromPairAndItsKey) {
  const auto g = CustomGradient::from_pair("#0B1026", "#6C5CE7");
  EXPECT_EQ(g.bake_key(), "Linear|180|0.50|0.50|1.00|#0B1026@0.000,#6C5CE7@1.000");
  auto reversed = g;
  std::swap(reversed.stops[0], reversed.stops[1]);
  EXPECT_NE(reversed.bake_key(), g.bake_key());
  auto radial = g;
  radial.spread = GradientSpread::Radial;
  radial.angle = 22.6f;
  radial.cx = 0.256f;
  EXPECT_EQ(radial.bake_key(), "Radial|23|0.26|0.50|1.00|#0B1026@0.000,#6C5CE7@1.000");
}

TEST(CustomGradient, ColorAt) {
  const auto bw = with_stops({{"#000000", 0}, {"#FFFFFF", 1}});
  EXPECT_EQ(bw.color_at(0.25f), "#404040");
  EXPECT_EQ(bw.color_at(-3), "#000000");
  EXPECT_EQ(bw.color_at(7), "#FFFFFF");
  EXPECT_EQ(with_stops({}).color_at(0.5f), "#888888");
  EXPECT_EQ(with_stops({{"#123456", 0.3f}}).color_at(0.9f), "#123456");
  // One colour below full alpha: the answer carries alpha.
  EXPECT_EQ(with_stops({{"#FF000080", 0}, {"#0000FF", 1}}).color_at(0.5f), "#800080C0");
  // Unsorted stops are read in position order.
  EXPECT_EQ(with_stops({{"#FFFFFF", 1}, {"#000000", 0}}).color_at(0.25f), "#404040");
}

TEST(CustomGradient, AddStopFillsTheWidestGapAndStopsAtSix) {
  auto g = with_stops({{"#000000", 0}, {"#000000", 0.2f}, {"#FFFFFF", 1}});
  EXPECT_EQ(g.add_stop(), 3u);
  EXPECT_FLOAT_EQ(g.stops[3].at, 0.6f);
  EXPECT_EQ(g.stops[3].color, "#808080");
  EXPECT_EQ(g.add_stop(), 4u);
  EXPECT_EQ(g.add_stop(), 5u);
  EXPECT_EQ(g.add_stop(), 5u);
  EXPECT_EQ(g.stops.size(), 6u);

  auto one = with_stops({{"#112233", 0}});
  EXPECT_EQ(one.add_stop(), 1u);
  EXPECT_EQ(one.stops[1], (GradientStop{"#FFFFFF", 0.5f}));
}

TEST(CustomGradient, InsertStopAt) {
  auto g = with_stops({{"#000000", 0}, {"#FFFFFF", 1}});
  EXPECT_EQ(g.insert_stop_at(0), 2u);
  EXPECT_FLOAT_EQ(g.stops[2].at, 0.02f);
  EXPECT_EQ(g.stops[2].color, "#050505");
  auto full = with_stops({{"#000000", 0},
                          {"#000000", 0.2f},
                          {"#000000", 0.4f},
                          {"#000000", 0.6f},
                          {"#000000", 0.8f},
                          {"#000000", 1}});
  EXPECT_EQ(full.insert_stop_at(0.55f), 3u);
  EXPECT_EQ(full.stops.size(), 6u);
}

TEST(CustomGradient, SyncEnds) {
  EXPECT_EQ(with_stops({}).sync_ends(),
            (std::pair<std::string, std::string>{"#1C1C1E", "#1C1C1E"}));
  EXPECT_EQ(with_stops({{"#AA0000", 0.9f}, {"#00BB00", 0.1f}, {"#0000CC", 0.5f}}).sync_ends(),
            (std::pair<std::string, std::string>{"#00BB00", "#AA0000"}));
}

TEST(ColourText, ParseHexRgba) {
  using C = std::array<uint8_t, 4>;
  EXPECT_EQ(parse_hex_rgba("#GGGGGGGG"), (C{0, 0, 0, 0}));
  EXPECT_EQ(parse_hex_rgba("oops"), (C{0x88, 0x88, 0x88, 255}));
  EXPECT_EQ(parse_hex_rgba("  ##FFF "), (C{0, 0x0F, 0xFF, 255}));
  EXPECT_EQ(parse_hex_rgba("#11223344"), (C{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(parse_hex_rgba("+"), (C{0x88, 0x88, 0x88, 255}));
  EXPECT_EQ(lerp_hex_color("#000000", "#FFFFFF", 2), "#FFFFFF");
}

}  // namespace
}  // namespace vexil_app::shot_package
