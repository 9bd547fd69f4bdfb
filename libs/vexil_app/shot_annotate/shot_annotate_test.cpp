#include "vexil_app/shot_annotate/shot_annotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace vexil_app::shot_annotate {
namespace {
namespace shot_annotate_test {

using overlay::OverlayArrowHead;
using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayPoint;
using overlay::StepNumberFormat;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ShotLayer entry(OverlayMode mode, OverlayPoint center = {0.5f, 0.5f}) {
  ShotLayer e;
  e.mode = mode;
  e.layer = OverlayLayer::for_mode(mode);
  e.layer.center = center;
  return e;
}

ShotLayer step(std::string label, bool custom) {
  ShotLayer e = entry(OverlayMode::step);
  e.layer.content_mut().text = std::move(label);
  e.layer.content_mut().step_custom = custom;
  return e;
}

std::vector<std::string> labels(const AnnotateDoc& doc) {
  std::vector<std::string> out;
  for (const ShotLayer& e : doc.layers()) {
    if (e.mode == OverlayMode::step) out.push_back(e.layer.content().text);
  }
  return out;
}

TEST(AnnotateDoc, CheckpointsShareTheListAndKeepTheNewest40) {
  AnnotateDoc doc;
  std::vector<const LayerList*> lists;
  for (int i = 0; i < 41; ++i) {
    doc.layers_mut().push_back(entry(OverlayMode::box));
    lists.push_back(&doc.layers());
    doc.checkpoint();
    // A checkpoint copies nothing: the snapshot is the current list.
    EXPECT_EQ(doc.undo_history().back().get(), &doc.layers());
  }
  ASSERT_EQ(doc.undo_history().size(), UNDO_LIMIT);
  EXPECT_EQ(doc.undo_history().front()->size(), 2u);  // the first snapshot (1 layer) was dropped
  EXPECT_EQ(doc.undo_history().back()->size(), 41u);

  // The first change after a checkpoint copies the list deeply; the snapshot keeps its text.
  doc.layers_mut()[0].layer.content_mut().text = "changed";
  EXPECT_NE(doc.undo_history().back().get(), &doc.layers());
  EXPECT_FALSE(doc.undo_history().back()->at(0).layer.has_content());

  // Undo and redo trade snapshots; any checkpoint empties redo.
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(doc.layers().size(), 41u);
  EXPECT_FALSE(doc.layers()[0].layer.has_content());
  EXPECT_EQ(doc.redo_history().size(), 1u);
  ASSERT_TRUE(doc.redo());
  EXPECT_EQ(doc.layers()[0].layer.content().text, "changed");
  ASSERT_TRUE(doc.undo());
  doc.checkpoint();
  EXPECT_TRUE(doc.redo_history().empty());
  EXPECT_FALSE(doc.redo());

  AnnotateDoc fresh;
  EXPECT_FALSE(fresh.undo());
  EXPECT_EQ(fresh.step_start, 1u);
  EXPECT_EQ(fresh.step_format, StepNumberFormat::decimal);
}

TEST(AnnotateDoc, ASnapshotStaysReadableWhileTheDocumentChanges) {
  AnnotateDoc doc;
  for (int i = 0; i < 50; ++i) doc.layers_mut().push_back(entry(OverlayMode::text));
  LayerSnapshot snapshot = doc.snapshot();
  std::size_t texts = 0;
  std::thread reader([snapshot, &texts] {
    for (int round = 0; round < 200; ++round) {
      for (const ShotLayer& e : *snapshot) texts += e.layer.content().text.size();
    }
  });
  for (int i = 0; i < 200; ++i) doc.patch_translate(static_cast<std::size_t>(i % 50), 0.001f, 0);
  reader.join();
  EXPECT_EQ(texts, 200u * 50u * 4u);  // "Text" in every layer of the untouched snapshot
  EXPECT_EQ(snapshot->at(0).layer.center, (OverlayPoint{0.5f, 0.5f}));
}

TEST(AnnotateDoc, RenumberingSkipsCustomLabels) {
  struct Case {
    const char* name;
    std::vector<ShotLayer> steps;
    std::uint32_t start;
    StepNumberFormat format;
    std::vector<std::string> expected;
  };
  ShotLayer bare = entry(OverlayMode::step);
  bare.layer.clear_content();
  const Case cases[] = {
      {"automatic", {step("9", false), step("9", false)}, 1, StepNumberFormat::decimal, {"1", "2"}},
      {"custom A in between",
       {step("1", false), step("A", true), step("7", false)},
       1,
       StepNumberFormat::decimal,
       {"1", "A", "2"}},
      {"start and format",
       {step("", false), step("", false)},
       3,
       StepNumberFormat::upper_alpha,
       {"C", "D"}},
      {"marker without content", {bare}, 1, StepNumberFormat::lower_roman, {"i"}},
      {"saturates",
       {step("", false), step("", false)},
       4294967295u,
       StepNumberFormat::decimal,
       {"4294967295", "4294967295"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotateDoc doc;
    doc.step_start = c.start;
    doc.step_format = c.format;
    doc.replace_layers(c.steps);
    doc.renumber_steps();
    EXPECT_EQ(labels(doc), c.expected);
    EXPECT_TRUE(doc.undo_history().empty());
  }

  // Removing the only automatic marker between "1" and "3" relabels the last one "2".
  AnnotateDoc doc;
  doc.replace_layers({step("1", false), step("2", false), step("3", false)});
  doc.remove_layer(1);
  EXPECT_EQ(labels(doc), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(doc.undo_history().size(), 1u);
  doc.remove_layer(2);  // past the end
  EXPECT_EQ(doc.undo_history().size(), 1u);
}

TEST(AnnotateDoc, RemoveLayersTakesOneCheckpoint) {
  AnnotateDoc doc;
  for (int i = 0; i < 6; ++i) {
    doc.layers_mut().push_back(entry(OverlayMode::box, {0.1f * static_cast<float>(i), 0.5f}));
  }
  doc.remove_layers({5, 2, 2, 9});
  EXPECT_EQ(doc.undo_history().size(), 1u);
  ASSERT_EQ(doc.layers().size(), 4u);
  const float expected_x[] = {0.0f, 0.1f, 0.3f, 0.4f};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(doc.layers()[i].layer.center.x, expected_x[i]);

  doc.remove_layers({4, 7, 100});
  EXPECT_EQ(doc.undo_history().size(), 1u);
  EXPECT_EQ(doc.layers().size(), 4u);
  doc.remove_layers({});
  EXPECT_EQ(doc.undo_history().size(), 1u);
}

TEST(AnnotateDoc, PenStrokes) {
  struct Case {
    const char* name;
    bool given;
    float width;
    float expected;
  };
  const Case widths[] = {
      {"0.5 is raised to 1", true, 0.5f, 1.0f},    {"500 is lowered to 192", true, 500.0f, 192.0f},
      {"no width gives 6", false, 50.0f, 6.0f},    {"24 stays", true, 24.0f, 24.0f},
      {"NaN gives the default", true, kNaN, 6.0f},
  };
  for (const Case& c : widths) {
    SCOPED_TRACE(c.name);
    AnnotateDoc doc;
    auto index = doc.push_pen_stroke({{0.1f, 0.1f}, {0.2f, 0.3f}}, std::nullopt, c.given, c.width);
    ASSERT_EQ(index, std::optional<std::size_t>(0));
    EXPECT_EQ(doc.layers()[0].layer.stroke_px, c.expected);
  }

  AnnotateDoc doc;
  ASSERT_EQ(doc.push_pen_stroke({{0.4f, 0.6f}}, "#00ff00", false, 0),
            std::optional<std::size_t>(0));
  const ShotLayer& dot = doc.layers()[0];
  EXPECT_EQ(dot.mode, OverlayMode::pen);
  EXPECT_FALSE(dot.group.has_value());
  EXPECT_EQ(dot.layer.content().points, (std::vector<OverlayPoint>{{0.4f, 0.6f}, {0.4f, 0.6f}}));
  EXPECT_EQ(dot.layer.color.value, 0x00FF00u);
  EXPECT_EQ(doc.undo_history().size(), 1u);

  // Nothing to draw: no layer, no checkpoint.
  EXPECT_FALSE(doc.push_pen_stroke({}, std::nullopt, false, 0));
  EXPECT_FALSE(doc.push_pen_stroke({{kNaN, 0.5f}}, std::nullopt, false, 0));
  EXPECT_EQ(doc.undo_history().size(), 1u);

  // Points kept within -1.5..2.5; centre in the middle of their box; ends at the first and last.
  ASSERT_EQ(
      doc.push_pen_stroke({{3.0f, 0.5f}, {0.5f, -2.0f}, {kNaN, 0.1f}}, "not a colour", false, 0),
      std::optional<std::size_t>(1));
  const OverlayLayer& far = doc.layers()[1].layer;
  EXPECT_EQ(far.content().points, (std::vector<OverlayPoint>{{2.5f, 0.5f}, {0.5f, -1.5f}}));
  EXPECT_EQ(far.content().from, (OverlayPoint{2.5f, 0.5f}));
  EXPECT_EQ(far.content().to, (OverlayPoint{0.5f, -1.5f}));
  EXPECT_EQ(far.center, (OverlayPoint{1.5f, -0.5f}));
  EXPECT_EQ(far.color.value, 0u);
  EXPECT_EQ(doc.layers()[0].layer.color.value, 0x00FF00u);

  AnnotateDoc plain;
  ASSERT_TRUE(plain.push_pen_stroke({{0.1f, 0.1f}, {0.2f, 0.2f}}, std::nullopt, false, 0));
  EXPECT_EQ(plain.layers()[0].layer.color.value, 0xEF4444u);
}

TEST(AnnotateDoc, NextStepLabels) {
  struct Case {
    const char* name;
    std::vector<ShotLayer> list;
    std::string label;
    bool custom;
  };
  const Case cases[] = {
      {"no markers", {entry(OverlayMode::box)}, "1", false},
      {"after 1 and 2", {step("1", false), step("2", false)}, "3", false},
      {"after a custom label", {step("1", false), step("A", true)}, "B", true},
      {"a gap in the numbers", {step("1", false), step("5", false)}, "6", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotateDoc doc;
    doc.replace_layers(c.list);
    const NextStepLabel next = doc.next_step_label();
    EXPECT_EQ(next.label, c.label);
    EXPECT_EQ(next.custom, c.custom);
    OverlayLayer layer;
    doc.write_next_step_label(layer);
    EXPECT_EQ(layer.content().text, c.label);
    EXPECT_EQ(layer.content().step_custom, c.custom);
  }
  AnnotateDoc roman;
  roman.step_format = StepNumberFormat::upper_roman;
  roman.step_start = 4;
  EXPECT_EQ(roman.next_step_label().label, "IV");
}

TEST(AnnotateDoc, SetAndBumpStepLabels) {
  AnnotateDoc doc;
  doc.replace_layers({step("1", false), entry(OverlayMode::box), step("9", false)});
  EXPECT_TRUE(doc.set_step_label(0, " 7 "));
  EXPECT_EQ(doc.layers()[0].layer.content().text, "7");
  EXPECT_TRUE(doc.layers()[0].layer.content().step_custom);
  EXPECT_FALSE(doc.set_step_label(0, "7"));    // already so
  EXPECT_FALSE(doc.set_step_label(0, " \t"));  // cleans to nothing
  EXPECT_FALSE(doc.set_step_label(1, "3"));    // not a marker
  EXPECT_FALSE(doc.set_step_label(3, "3"));    // past the end

  EXPECT_TRUE(doc.bump_step_label(2, 5));  // any positive delta steps by one
  EXPECT_EQ(doc.layers()[2].layer.content().text, "10");
  EXPECT_TRUE(doc.layers()[2].layer.content().step_custom);
  EXPECT_TRUE(doc.bump_step_label(2, -3));
  EXPECT_EQ(doc.layers()[2].layer.content().text, "9");
  EXPECT_FALSE(doc.bump_step_label(2, 0));
  doc.set_step_label(2, "1");
  EXPECT_FALSE(doc.bump_step_label(2, -1));  // 1 stays 1
  EXPECT_TRUE(doc.undo_history().empty());
}

TEST(AnnotateDoc, StepLinks) {
  AnnotateDoc doc;
  ShotLayer source = step("1", false);
  source.layer.center = {0.2f, 0.5f};
  source.layer.size = 0.05f;
  source.layer.color.value = 0x123456;
  source.layer.content_mut().font = "DejaVu Serif";
  doc.replace_layers({source, entry(OverlayMode::box)});

  // On top of the source: no room for an arrow.
  EXPECT_FALSE(doc.preview_step_link(0, std::nullopt, false, OverlayArrowHead::filled, 0.2f, 0.5f,
                                     1000, 1000, 0));
  EXPECT_FALSE(doc.push_step_link(0, std::nullopt, false, OverlayArrowHead::filled, 0.2f, 0.5f,
                                  1000, 1000, 0));
  EXPECT_FALSE(doc.push_step_link(1, std::nullopt, false, OverlayArrowHead::filled, 0.6f, 0.5f,
                                  1000, 1000, 0));  // not a marker
  EXPECT_FALSE(doc.push_step_link(0, std::nullopt, false, OverlayArrowHead::filled, kNaN, 0.5f,
                                  1000, 1000, 0));
  EXPECT_TRUE(doc.undo_history().empty());
  EXPECT_EQ(doc.layers().size(), 2u);

  ASSERT_TRUE(
      doc.push_step_link(0, "#0000ff", true, OverlayArrowHead::taper, 0.6f, 0.5f, 1000, 1000, 500));
  EXPECT_EQ(doc.undo_history().size(), 1u);
  ASSERT_EQ(doc.layers().size(), 4u);
  const ShotLayer& arrow = doc.layers()[2];
  const ShotLayer& marker = doc.layers()[3];
  EXPECT_EQ(arrow.mode, OverlayMode::arrow);
  EXPECT_EQ(arrow.layer.arrow_head, OverlayArrowHead::open);  // taper becomes open
  EXPECT_EQ(arrow.layer.color.value, 0x0000FFu);
  EXPECT_EQ(arrow.layer.stroke_px, 192.0f);
  // Marker radius 25 px and a 12 px gap on a 1000-pixel square canvas.
  EXPECT_NEAR(arrow.layer.content().from.x, 0.2f + 0.037f, 1e-6);
  EXPECT_NEAR(arrow.layer.content().to.x, 0.6f - 0.037f, 1e-6);
  EXPECT_NEAR(arrow.layer.center.x, 0.4f, 1e-6);
  EXPECT_EQ(marker.mode, OverlayMode::step);
  EXPECT_EQ(marker.layer.center, (OverlayPoint{0.6f, 0.5f}));
  EXPECT_EQ(marker.layer.content().text, "2");
  EXPECT_FALSE(marker.layer.content().step_custom);
  EXPECT_EQ(marker.layer.color.value, 0x123456u);
  EXPECT_EQ(marker.layer.size, 0.05f);
  EXPECT_EQ(marker.layer.content().font, "DejaVu Serif");

  // Heads none and filled; a target far off the canvas is pulled to 2.5.
  auto pair = AnnotateDoc::preview_step_link_from_layer(source.layer, std::nullopt, false,
                                                        OverlayArrowHead::none, "X", true, 9.0f,
                                                        0.5f, 1000, 1000, 0);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->first.layer.arrow_head, OverlayArrowHead::open);
  EXPECT_EQ(pair->first.layer.stroke_px, 12.0f);
  EXPECT_EQ(pair->second.layer.center.x, 2.5f);
  EXPECT_TRUE(pair->second.layer.content().step_custom);
  EXPECT_EQ(pair->second.layer.content().text, "X");
}

TEST(AnnotateDoc, CropMapsLayersIntoTheRectangle) {
  AnnotateDoc doc;
  ShotLayer arrow = entry(OverlayMode::arrow, {0.3f, 0.5f});
  arrow.layer.content_mut().from = {0.1f, 0.5f};
  arrow.layer.content_mut().to = {0.6f, 0.5f};
  ShotLayer pen = entry(OverlayMode::pen, {0.3f, 0.5f});
  pen.layer.content_mut().points = {{0.1f, 0.5f}, {0.7f, 0.5f}};
  doc.replace_layers({entry(OverlayMode::box, {0.75f, 0.4f}),
                      entry(OverlayMode::box, {0.25f, 0.4f}), arrow, pen, step("1", false),
                      step("2", false)});
  doc.layers_mut()[4].layer.center = {0.1f, 0.1f};
  doc.layers_mut()[5].layer.center = {0.9f, 0.1f};

  doc.crop(0.5f, 0, 0.01f, 1);  // too narrow
  doc.crop(0.5f, 0, 1, kNaN);
  EXPECT_TRUE(doc.undo_history().empty());

  doc.crop(0.5f, 0, 0.5f, 1);
  EXPECT_EQ(doc.undo_history().size(), 1u);
  ASSERT_EQ(doc.layers().size(), 4u);
  EXPECT_EQ(doc.layers()[0].layer.center, (OverlayPoint{0.5f, 0.4f}));
  EXPECT_EQ(doc.layers()[1].mode, OverlayMode::arrow);  // its end lies inside
  EXPECT_NEAR(doc.layers()[1].layer.content().to.x, 0.2f, 1e-6);
  EXPECT_NEAR(doc.layers()[1].layer.content().from.x, -0.8f, 1e-6);
  EXPECT_EQ(doc.layers()[2].mode, OverlayMode::pen);        // a point lies inside
  EXPECT_EQ(labels(doc), (std::vector<std::string>{"1"}));  // the "2" marker is renumbered

  // Far-away positions stay within the editing bounds.
  AnnotateDoc far;
  ShotLayer line = entry(OverlayMode::arrow, {0.5f, 0.5f});
  line.layer.content_mut().to = {1e30f, 0.5f};
  far.replace_layers({line});
  far.crop(0.45f, 0.45f, 0.1f, 0.1f);
  EXPECT_EQ(far.layers()[0].layer.content().to.x, 2.5f);
}

TEST(AnnotateDoc, BandRemovalDropsLayersInsideAndClosesTheGap) {
  AnnotateDoc doc;
  ShotLayer pen = entry(OverlayMode::pen, {0.5f, 0.5f});
  pen.layer.content_mut().points = {{0.5f, 0.3f}, {0.5f, 0.7f}};
  ShotLayer arrow = entry(OverlayMode::arrow, {0.5f, 0.5f});
  arrow.layer.content_mut().from = {0.5f, 0.45f};
  arrow.layer.content_mut().to = {0.5f, 0.55f};
  doc.replace_layers({entry(OverlayMode::box, {0.5f, 0.5f}), entry(OverlayMode::box, {0.5f, 0.8f}),
                      pen, arrow, entry(OverlayMode::box, {0.5f, 0.4f})});

  doc.slice_vertical_band(0.2f, 0.2000005f);
  doc.slice_vertical_band(0.0f, 0.999f);
  doc.slice_vertical_band(kNaN, 0.5f);
  EXPECT_TRUE(doc.undo_history().empty());

  doc.slice_vertical_band(0.6f, 0.4f);
  EXPECT_EQ(doc.undo_history().size(), 1u);
  ASSERT_EQ(doc.layers().size(), 3u);
  EXPECT_NEAR(doc.layers()[0].layer.center.y, 0.75f, 1e-6);  // (0.8 - 0.2) / 0.8
  EXPECT_EQ(doc.layers()[1].mode, OverlayMode::pen);
  EXPECT_NEAR(doc.layers()[2].layer.center.y, 0.5f, 1e-6);  // on the edge: kept, 0.4 / 0.8
}

TEST(AnnotateDoc, MovingKeepsLayersNearTheCanvas) {
  AnnotateDoc doc;
  ShotLayer text = entry(OverlayMode::text, {0.5f, 0.5f});
  text.layer.content_mut().text_tail = OverlayPoint{0.6f, 0.9f};
  text.layer.content_mut().points = {{0.1f, 0.1f}};
  doc.replace_layers({text, entry(OverlayMode::box)});
  doc.layers_mut()[1].layer.clear_content();

  doc.patch_translate(0, 10.0f, -10.0f);
  const OverlayLayer& moved = doc.layers()[0].layer;
  EXPECT_EQ(moved.center, (OverlayPoint{2.5f, -1.5f}));
  EXPECT_EQ(*moved.content().text_tail, (OverlayPoint{2.5f, -1.5f}));
  EXPECT_EQ(moved.content().points[0], (OverlayPoint{2.5f, -1.5f}));
  EXPECT_EQ(moved.content().from, (OverlayPoint{2.5f, -1.5f}));

  doc.patch_translate(0, kNaN, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(doc.layers()[0].layer.center, (OverlayPoint{2.5f, -1.5f}));
  doc.patch_translate(1, 0.25f, 0);  // no content: only the centre moves
  EXPECT_EQ(doc.layers()[1].layer.center, (OverlayPoint{0.75f, 0.5f}));
  EXPECT_FALSE(doc.layers()[1].layer.has_content());
  doc.patch_translate(2, 0.25f, 0);  // past the end
  EXPECT_TRUE(doc.undo_history().empty());
}

TEST(AnnotateDoc, CurveTrailOnlyForCurvedArrows) {
  AnnotateDoc doc;
  ShotLayer curved = entry(OverlayMode::arrow);
  curved.layer.path_kind = overlay::OverlayPathKind::curved;
  doc.replace_layers({curved, entry(OverlayMode::arrow)});
  const std::vector<OverlayPoint> trail{{0.5f, 0.9f}};
  doc.retarget_curve_trail(0, trail);
  doc.retarget_curve_trail(1, trail);
  EXPECT_EQ(doc.layers()[0].layer.content().points.size(), 2u);
  EXPECT_TRUE(doc.layers()[1].layer.content().points.empty());
}

}  // namespace shot_annotate_test
}  // namespace
}  // namespace vexil_app::shot_annotate
