// Groups, the layer clipboard and arranging: free group ids, pastes at their offset with fresh
// groups and step labels, and the offsets of aligning and spreading.
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"

#include <gtest/gtest.h>

#include <limits>

#include "vexil_ui/windows/screenshots/editor/layers/arrange.h"

namespace vexil_ui::windows::screenshots::editor::layers {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::LayerList;
using vexil_app::shot_annotate::ShotLayer;

ShotLayer layer(std::optional<uint32_t> group, float x, OverlayMode mode = OverlayMode::box) {
  ShotLayer l;
  l.group = group;
  l.mode = mode;
  l.layer = OverlayLayer::for_mode(mode);
  l.layer.center = {x, 0.5f};
  return l;
}

AnnotateState fresh() {
  Shot shot;
  shot.width = 100;
  shot.height = 100;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 100 * 4, 0);
  return new_state(shot, {}, OpeningLook{}, false);
}

TEST(EditorSelection, FreeGroupIds) {
  EXPECT_EQ(free_group_id(LayerList{layer(7, 0), layer(std::nullopt, 0)}), 8u);
  EXPECT_EQ(free_group_id(LayerList{layer(std::nullopt, 0)}), 1u);
  constexpr uint32_t top = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(free_group_id(LayerList{layer(top, 0), layer(1, 0), layer(2, 0)}), 3u);
  AnnotateState s = fresh();
  s.doc.layers_mut() = {layer(7, 0.1f), layer(std::nullopt, 0.2f), layer(std::nullopt, 0.3f)};
  s.selected_layer = 1;
  s.extra_selected = {2};
  EXPECT_TRUE(group_selection(s));
  EXPECT_EQ(s.doc.layers()[1].group, std::optional<uint32_t>(8));
  EXPECT_EQ(s.doc.layers()[2].group, std::optional<uint32_t>(8));
  EXPECT_TRUE(ungroup_selection(s));
  EXPECT_FALSE(s.doc.layers()[1].group.has_value());
}

TEST(EditorSelection, PastesSitOffsetWithFreshGroupsAndNextLabels) {
  clear_layer_clipboard();
  AnnotateState s = fresh();
  EXPECT_FALSE(paste_layers(s));
  EXPECT_TRUE(s.undo_stack.empty());
  ShotLayer step = layer(std::nullopt, 0.6f, OverlayMode::step);
  step.layer.content_mut().text = "1";
  s.doc.layers_mut() = {layer(4, 0.2f), layer(4, 2.49f), step};
  s.selected_layer = 0;
  s.extra_selected = {1, 2};
  copy_layers(s);
  AnnotateState other = fresh();  // another editor
  other.doc.layers_mut() = {layer(4, 0.9f), step};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(paste_layers(other));
  ASSERT_EQ(other.doc.layers().size(), 11u);
  EXPECT_EQ(other.undo_stack.size(), 3u);
  for (std::size_t first : {2u, 5u, 8u}) {
    EXPECT_NEAR(other.doc.layers()[first].layer.center.x, 0.23f, 1e-5);
    EXPECT_FLOAT_EQ(other.doc.layers()[first + 1].layer.center.x, 2.5f);
    EXPECT_NE(other.doc.layers()[first].group, std::optional<uint32_t>(4));
    EXPECT_EQ(other.doc.layers()[first].group, other.doc.layers()[first + 1].group);
  }
  EXPECT_NE(other.doc.layers()[2].group, other.doc.layers()[5].group);
  EXPECT_EQ(other.doc.layers()[4].layer.content().text, "2");
  EXPECT_EQ(other.doc.layers()[7].layer.content().text, "3");
  EXPECT_EQ(other.selected_layer, std::optional<std::size_t>(8));
  EXPECT_EQ(other.extra_selected, (std::vector<std::size_t>{9, 10}));
}

TEST(EditorArrange, AlignAndDistribute) {
  const Rect a{0.1f, 0.1f, 0.2f, 0.1f}, b{0.4f, 0.3f, 0.2f, 0.2f};
  const Rect pair[] = {a, b};
  EXPECT_NEAR(arrange_offsets(pair, Arrange::Left)[1].x, -0.3f, 1e-6);
  EXPECT_NEAR(arrange_offsets(pair, Arrange::Left)[0].x, 0, 1e-6);
  EXPECT_NEAR(arrange_offsets(pair, Arrange::Bottom)[0].y, 0.3f, 1e-6);
  const Rect spans[] = {{0.1f, 0, 0.2f, 0.1f}, {0.5f, 0, 0.4f, 0.1f}};
  const auto centre = arrange_offsets(spans, Arrange::HCenter);
  EXPECT_NEAR(centre[0].x, 0.3f, 1e-6);
  EXPECT_NEAR(centre[1].x, -0.2f, 1e-6);
  const Rect three[] = {{0.1f, 0, 0.1f, 0.1f}, {0.5f, 0, 0.1f, 0.1f}, {0.2f, 0, 0.1f, 0.1f}};
  const auto spread = arrange_offsets(three, Arrange::DistributeH);
  EXPECT_NEAR(0.1f + spread[0].x, 0.1f, 1e-6);
  EXPECT_NEAR(0.5f + spread[1].x, 0.5f, 1e-6);
  EXPECT_NEAR(0.2f + spread[2].x, 0.3f, 1e-6);

  AnnotateState s = fresh();
  s.doc.layers_mut() = {layer(std::nullopt, 0.2f)};
  s.selected_layer = 0;
  EXPECT_FALSE(arrange_layers(s, Arrange::Left));
  s.doc.layers_mut().push_back(layer(std::nullopt, 0.7f));
  s.extra_selected = {1};
  EXPECT_TRUE(arrange_layers(s, Arrange::Left));
  EXPECT_NEAR(s.doc.layers()[1].layer.center.x, 0.2f, 1e-5);
  EXPECT_EQ(s.undo_stack.size(), 1u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::layers
