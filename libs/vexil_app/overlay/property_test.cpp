// Every layer the program can hold writes a stored form that reads back: random layers with
// extreme and non-finite values, as editing or a bad drag could leave them, are written, read on
// both paths and written again to the same text.
#include <gtest/gtest.h>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/overlay/wire.h"
#include "vexil_core/json/json.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app::overlay {
namespace {

namespace json = vexil_core::json;
using vexil_core::testing::RandomGen;

OverlayPoint any_point(RandomGen& g) { return {g.any_float(), g.any_float()}; }

std::optional<float> maybe_float(RandomGen& g) {
  return g.coin() ? std::optional<float>(g.any_float()) : std::nullopt;
}

OverlayColor any_color(RandomGen& g) {
  return OverlayColor{g.coin(8) ? 0x1000000u : static_cast<uint32_t>(g.below(0x1000000))};
}

OverlayLayer random_layer(RandomGen& g) {
  OverlayLayer l = OverlayLayer::for_mode(g.pick<OverlayMode>(OVERLAY_MODE_COUNT));
  l.enabled = g.coin();
  l.center = any_point(g);
  for (float* f : {&l.size, &l.aspect, &l.rotate, &l.round, &l.feather, &l.opacity, &l.stroke_px,
                   &l.stroke_speed})
    if (g.coin()) *f = g.any_float();
  l.color = any_color(g);
  l.shape = g.pick<OverlayShape>(6);
  l.polygon_sides = g.integer<uint8_t>();
  l.stroke_style = g.pick<OverlayStrokeStyle>(7);
  l.dashed = g.coin();
  l.arrow_head = g.pick<OverlayArrowHead>(8);
  l.both_ends = g.coin();
  l.path_kind = g.pick<OverlayPathKind>(2);
  l.stroke_motion = g.pick<OverlayStrokeMotion>(2);
  l.stroke_reverse = g.coin();
  l.stroke_loop = g.coin();
  l.fade_in_ms = g.integer<uint32_t>();
  l.fade_out_ms = g.integer<uint32_t>();
  if (g.coin()) {
    OverlayContent& c = l.content_mut();
    c.text = g.text();
    c.font = g.text();
    c.points.resize(g.below(5));
    for (auto& p : c.points) p = any_point(g);
    c.text_size = maybe_float(g);
    c.text_bold = g.coin();
    if (g.coin()) c.text_color = any_color(g);
    if (g.coin()) c.text_bg_color = any_color(g);
    c.text_bg_radius_px = maybe_float(g);
    if (g.coin()) c.text_tail = any_point(g);
    c.step_style = g.pick<OverlayStepStyle>(4);
    c.step_custom = g.coin();
    c.highlight_style = g.pick<OverlayHighlightStyle>(5);
    c.mosaic_style = g.pick<OverlayMosaicStyle>(8);
    c.mosaic_cell = g.any_float();
    c.blur_radius = maybe_float(g);
    c.magnify = maybe_float(g);
    c.from = any_point(g);
    c.to = any_point(g);
  }
  // Then the editing operations, which must keep what they touch finite.
  switch (g.below(3)) {
    case 0:
      l = OverlayLayer::clamped(l);
      break;
    case 1:
      l.remap_slice_y(g.any_float(), g.any_float());
      break;
    default:
      break;
  }
  return l;
}

TEST(LayerProperty, EveryLayerWritesReadsAndWritesTheSameText) {
  RandomGen g(11);
  for (int i = 0; i < 10000; ++i) {
    const OverlayLayer layer = random_layer(g);
    const auto first = json::to_json(OverlayLayerWire(layer));
    ASSERT_TRUE(first.ok()) << first.error();

    const auto text_path = json::from_json<OverlayLayerWire>(*first);
    ASSERT_TRUE(text_path.ok()) << "record " << i << ": " << text_path.error().to_string() << "\n"
                                << *first;
    ASSERT_EQ(json::to_json(*text_path).value(), *first) << "record " << i;

    const auto value_path = json::from_value<OverlayLayerWire>(json::parse_value(*first).value());
    ASSERT_TRUE(value_path.ok()) << "record " << i << ": " << value_path.error().to_string();
    ASSERT_EQ(json::to_json(*value_path).value(), *first) << "record " << i;

    // The layer a package opens may settle its arrow heads ("both" sets both ends); from then on
    // opening and saving keeps the text.
    const std::string settled = json::to_json(OverlayLayerWire(OverlayLayer(*text_path))).value();
    const auto reopened = json::from_json<OverlayLayerWire>(settled);
    ASSERT_TRUE(reopened.ok()) << "record " << i << ": " << reopened.error().to_string();
    ASSERT_EQ(json::to_json(OverlayLayerWire(OverlayLayer(*reopened))).value(), settled)
        << "record " << i;
  }
}

}  // namespace
}  // namespace vexil_app::overlay
