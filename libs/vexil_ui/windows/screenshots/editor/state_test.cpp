// The editor record: its undo of 40 steps, redo, the layer selection with groups, Delete, and
// the sizes and colour a new editor starts with.
#include "vexil_ui/windows/screenshots/editor/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor {
namespace {
namespace state_test {

using vexil_app::shot_annotate::ShotLayer;

Shot plain_shot(uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  return shot;
}

AnnotateState fresh(uint32_t w = 40, uint32_t h = 30) {
  return new_state(plain_shot(w, h), {"#112233"}, OpeningLook{}, false);
}

ShotLayer layer_in_group(std::optional<uint32_t> group, float x) {
  ShotLayer layer;
  layer.group = group;
  layer.layer.center.x = x;
  return layer;
}

// One undoable edit: a layer appended.
void add_layer(AnnotateState& s, float x) {
  push_undo(s);
  s.doc.layers_mut().push_back(layer_in_group(std::nullopt, x));
}

TEST(EditorUndo, KeepsTheNewestFortyAndAnEditClearsRedo) {
  AnnotateState s = fresh();
  for (int i = 0; i < 41; ++i) add_layer(s, float(i) / 100);
  ASSERT_EQ(s.undo_stack.size(), 40u);
  // The oldest entry left is the state after the first edit: one layer.
  EXPECT_EQ(s.undo_stack.front().layers->size(), 1u);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(undo(s));
  EXPECT_FALSE(undo(s));
  EXPECT_EQ(s.doc.layers().size(), 1u);  // the first edit cannot be taken back
  EXPECT_EQ(s.redo_stack.size(), 40u);

  EXPECT_TRUE(redo(s));
  EXPECT_EQ(s.doc.layers().size(), 2u);
  add_layer(s, 0.9f);
  EXPECT_TRUE(s.redo_stack.empty());
  EXPECT_FALSE(redo(s));
}

TEST(EditorUndo, UndoPutsThePresentOnRedoAndDropsTheSelection) {
  AnnotateState s = fresh();
  add_layer(s, 0.1f);
  s.selected_layer = 0;
  ASSERT_TRUE(undo(s));
  EXPECT_TRUE(s.doc.layers().empty());
  EXPECT_FALSE(s.selected_layer);
  EXPECT_TRUE(s.preview_dirty);
  ASSERT_EQ(s.redo_stack.size(), 1u);
  EXPECT_EQ(s.redo_stack.back().layers->size(), 1u);
}

TEST(EditorSelection, SelectedLayersAreSortedAndUnique) {
  AnnotateState s = fresh();
  s.selected_layer = 3;
  s.extra_selected = {5, 3, 1};
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{1, 3, 5}));
}

TEST(EditorSelection, ShiftClickTogglesAWholeGroup) {
  AnnotateState s = fresh();
  s.doc.replace_layers({layer_in_group(std::nullopt, 0), layer_in_group(7, 0.1f),
                        layer_in_group(7, 0.2f), layer_in_group(std::nullopt, 0.3f)});
  s.selected_layer = 3;
  toggle_layer_selection(s, 2);
  EXPECT_EQ(s.selected_layer, 2u);
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{1, 2, 3}));
  // Again: the group goes, the last extra entry becomes primary.
  toggle_layer_selection(s, 2);
  EXPECT_EQ(s.selected_layer, 3u);
  EXPECT_TRUE(s.extra_selected.empty());
}

TEST(EditorSelection, DeleteTakesTheOverlayFirstAndNothingRecordsNoStep) {
  AnnotateState s = fresh();
  s.doc.replace_layers({layer_in_group(std::nullopt, 0), layer_in_group(std::nullopt, 0.5f)});
  EXPECT_EQ(delete_selection(s), Deleted::Nothing);
  EXPECT_TRUE(s.undo_stack.empty());

  s.selected_layer = 1;
  s.selected_overlay = 0;
  EXPECT_EQ(delete_selection(s), Deleted::Overlay);
  EXPECT_EQ(s.doc.layers().size(), 2u);

  s.selected_overlay.reset();
  EXPECT_EQ(delete_selection(s), Deleted::Layers);
  ASSERT_EQ(s.doc.layers().size(), 1u);
  EXPECT_EQ(s.doc.layers()[0].layer.center.x, 0);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_FALSE(s.selected_layer);
}

TEST(EditorNew, SizesColourAndTheSingleCapture) {
  AnnotateState s = fresh(4000, 3000);
  EXPECT_EQ(s.working_size, (Size{1600, 1200}));
  EXPECT_EQ(s.preview_size, (Size{2048, 1536}));
  EXPECT_EQ(s.style.color, "#112233");
  ASSERT_EQ(s.captures.size(), 1u);
  EXPECT_EQ(s.captures[0].scale, 1);
  EXPECT_EQ(s.captures[0].width, 4000u);

  EXPECT_EQ(new_state(plain_shot(4, 4), {}, OpeningLook{}, false).default_color, "#EF4444");
  // Tall and degenerate shots.
  EXPECT_EQ(working_size_for(100, 40000), (Size{41, 16384}));
  EXPECT_EQ(working_size_for(1200, 20000), (Size{983, 16384}));
  EXPECT_EQ(working_size_for(1600, 16384), (Size{1600, 16384}));
  EXPECT_EQ(working_size_for(0, 5), (Size{1, 5}));
  EXPECT_EQ(preview_size_for(300, 200), (Size{300, 200}));
}

TEST(EditorNew, RawShotAndOpeningLook) {
  Shot baked = plain_shot(10, 10);
  baked.baked = true;
  auto raw = std::make_shared<Shot>(plain_shot(6, 5));
  baked.unbaked = raw;
  OpeningLook look;
  look.canvas_radius = 12;
  look.preset_id = "p1";
  AnnotateState s = new_state(baked, {}, look, false);
  EXPECT_EQ(s.image.width, 6u);
  EXPECT_EQ(s.shot_corner_radius, 12);
  EXPECT_EQ(s.chosen_bg_preset, "p1");
  // A package, or a baked shot without its raw shot, starts without a look.
  EXPECT_FALSE(new_state(plain_shot(4, 4), {}, look, true).chosen_bg_preset);
  baked.unbaked.reset();
  EXPECT_FALSE(new_state(baked, {}, look, false).chosen_bg_preset);
}

TEST(EditorNew, ToolNamesOfTheHandOver) {
  AnnotateState s = fresh();
  EXPECT_TRUE(select_handed_tool(s, Tool::arrow));
  EXPECT_EQ(s.tool, Tool::arrow);
  EXPECT_FALSE(select_handed_tool(s, Tool::select));
  EXPECT_FALSE(select_handed_tool(s, Tool::crop));
  EXPECT_EQ(s.tool, Tool::arrow);
  EXPECT_TRUE(select_handed_tool(s, Tool::blur));
  EXPECT_EQ(s.tool, Tool::blur);
}

}  // namespace state_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
