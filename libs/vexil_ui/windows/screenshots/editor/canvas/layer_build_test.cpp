// Layers from drags: the smallest drag that draws, squaring, flat mosaics, the clamps of text,
// step and highlighter values, steps linked by a drag and text-line bands.
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {

using tools::Tool;
using tools::ToolStyle;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayShape;
using vexil_app::shot_annotate::AnnotateDoc;

constexpr uint32_t kW = 1000, kH = 500;

DragSpec drag(tools::Tool tool, float x0px, float y0px, float x1px, float y1px) {
  DragSpec d;
  d.tool = tool;
  d.x0 = x0px / kW;
  d.y0 = y0px / kH;
  d.x1 = x1px / kW;
  d.y1 = y1px / kH;
  d.width = kW;
  d.height = kH;
  return d;
}

ToolStyle style_of(Tool tool) {
  ToolStyle s;
  tools::reset_style(s, tool, "#EF4444");
  tools::fit_shape_to_tool(s, tool);
  return s;
}

// The layer of a freehand stroke of `tool` through `points`, on a line `band` of a picture
// `width` x `height` px.
std::optional<vexil_app::shot_annotate::ShotLayer> stroke_to_layer(
    const ToolStyle& style, Tool tool, std::span<const vexil_app::overlay::OverlayPoint> points,
    const std::optional<BandIn>& band = std::nullopt, uint32_t height = 1, uint32_t width = 1) {
  DragSpec d;
  d.tool = tool;
  d.width = width;
  d.height = height;
  d.band = band;
  d.trail = points;
  d.stroke = true;
  return drag_to_layer(style, AnnotateDoc{}, d);
}

TEST(EditorLayerBuild, LineWidthFollowsThePictureScale) {
  struct Case {
    uint32_t width, height;
    float want;  // for a 4 px tool width
  };
  const Case cases[] = {
      {400, 300, 4},  {1920, 1080, 4}, {3840, 2160, 8}, {8000, 8000, 30},  // 29.6, in whole pixels
      {8000, 500, 4},  // a long strip: its short side is a screen's
  };
  for (const Case& c : cases) {
    ToolStyle s = style_of(Tool::rectangle);
    s.stroke_px = 4;
    EXPECT_FLOAT_EQ(picture_style(s, c.width, c.height).stroke_px, c.want) << c.width;
  }
}

TEST(EditorLayerBuild, ArrowEndsStayOnThePicture) {
  AnnotateDoc doc;
  // Presses reach 5 % past the edges; the arrow starts and ends on the edge nearest.
  DragSpec d = drag(Tool::arrow, 0, 0, 100, 100);
  d.x0 = -0.04f;
  d.y0 = 1.03f;
  d.x1 = 0.5f;
  d.y1 = 0.5f;
  auto in = drag_to_layer(style_of(Tool::arrow), doc, d);
  ASSERT_TRUE(in);
  EXPECT_FLOAT_EQ(in->layer.content().from.x, 0.0f);
  EXPECT_FLOAT_EQ(in->layer.content().from.y, 1.0f);
  EXPECT_FLOAT_EQ(in->layer.content().to.x, 0.5f);
  d.x0 = 0.5f;
  d.y0 = 0.5f;
  d.x1 = 1.05f;
  d.y1 = -0.02f;
  auto out = drag_to_layer(style_of(Tool::arrow), doc, d);
  ASSERT_TRUE(out);
  EXPECT_FLOAT_EQ(out->layer.content().to.x, 1.0f);
  EXPECT_FLOAT_EQ(out->layer.content().to.y, 0.0f);
}

TEST(EditorLayerBuild, AStrokesBoxFitsTheStroke) {
  ToolStyle s = style_of(Tool::pen);
  s.stroke_px = 4;
  const vexil_app::overlay::OverlayPoint pts[] = {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.5f, 0.4f}};
  auto l = stroke_to_layer(s, Tool::pen, pts, std::nullopt, 500, 1000);
  ASSERT_TRUE(l);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(l->layer, 1000, 500);
  EXPECT_NEAR(box.x, 98, 0.5f);
  EXPECT_NEAR(box.y, 98, 0.5f);
  EXPECT_NEAR(box.width, 404, 0.5f);
  EXPECT_NEAR(box.height, 204, 0.5f);
}

TEST(EditorLayerBuild, SmallestDragsAndKinds) {
  AnnotateDoc doc;
  const ToolStyle rect = style_of(Tool::rectangle);
  EXPECT_FALSE(drag_to_layer(rect, doc, drag(Tool::rectangle, 100, 100, 103, 103)));
  auto flat = drag_to_layer(rect, doc, drag(Tool::rectangle, 100, 100, 104, 100));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->mode, OverlayMode::outline);
  EXPECT_FALSE(drag_to_layer(rect, doc, drag(Tool::select, 0, 0, 500, 300)));
  EXPECT_FALSE(drag_to_layer(style_of(Tool::arrow), doc, drag(Tool::arrow, 10, 10, 10, 10)));
  // A click makes a step marker with the next label, and a magnifier.
  auto step = drag_to_layer(style_of(Tool::step), doc, drag(Tool::step, 5, 5, 5, 5));
  ASSERT_TRUE(step);
  EXPECT_EQ(step->layer.content().text, "1");
  EXPECT_TRUE(drag_to_layer(style_of(Tool::magnifier), doc, drag(Tool::magnifier, 5, 5, 5, 5)));
}

TEST(EditorLayerBuild, ShiftSquaresShapesButNotArrows) {
  AnnotateDoc doc;
  for (bool filled : {false, true}) {
    tools::ToolStyle s = style_of(Tool::ellipse);
    s.fill = filled;
    DragSpec d = drag(Tool::ellipse, 500, 200, 400, 240);
    d.shift = true;
    auto layer = drag_to_layer(s, doc, d);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->mode, filled ? OverlayMode::circle : OverlayMode::outline);
    EXPECT_EQ(layer->layer.shape, OverlayShape::circle);
    const auto box = vexil_app::shot_annotate::layer_pixel_box(layer->layer, kW, kH);
    EXPECT_NEAR(box.width, 100, 1);
    EXPECT_NEAR(box.height, 100, 1);
    EXPECT_NEAR(box.x, 400, 1);  // to the left of the press
    EXPECT_NEAR(box.y, 200, 1);  // below it
  }
  // Shift squares a rectangle up and to the right by its longer side; an arrow stays as drawn.
  DragSpec up = drag(Tool::rectangle, 500, 200, 530, 190);
  up.shift = true;
  auto square = drag_to_layer(style_of(Tool::rectangle), doc, up);
  ASSERT_TRUE(square);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(square->layer, kW, kH);
  EXPECT_NEAR(box.width, 30, 1);
  EXPECT_NEAR(box.height, 30, 1);
  EXPECT_NEAR(box.y, 170, 1);
  DragSpec line = drag(Tool::arrow, 500, 200, 530, 190);
  line.shift = true;
  auto arrow = drag_to_layer(style_of(Tool::arrow), doc, line);
  ASSERT_TRUE(arrow);
  EXPECT_FLOAT_EQ(arrow->layer.content().to.y, 190.0f / kH);
}

TEST(EditorLayerBuild, MosaicDragsLieFlatWhenThin) {
  AnnotateDoc doc;
  const ToolStyle s = style_of(Tool::mosaic);
  auto thin = drag_to_layer(s, doc, drag(Tool::mosaic, 100, 100, 300, 112));
  auto tall = drag_to_layer(s, doc, drag(Tool::mosaic, 100, 100, 300, 120));
  ASSERT_TRUE(thin && tall);
  const auto thin_box = vexil_app::shot_annotate::layer_pixel_box(thin->layer, kW, kH);
  const auto tall_box = vexil_app::shot_annotate::layer_pixel_box(tall->layer, kW, kH);
  EXPECT_LT(thin_box.height, tall_box.height);
  EXPECT_NEAR(tall_box.height, 20, 1);
  // The cell size 0 keeps the layer model's default.
  EXPECT_EQ(thin->layer.content().mosaic_cell,
            vexil_app::overlay::OverlayLayer::for_mode(OverlayMode::mosaic).content().mosaic_cell);
}

TEST(EditorLayerBuild, ClampsOfStrokesOpacityAndColour) {
  tools::ToolStyle s = style_of(Tool::text);
  for (auto [stroke, want] : {std::pair{4.0f, 14.0f}, {300.0f, 192.0f}}) {
    s.stroke_px = stroke;
    EXPECT_EQ(text_layer_at(s, {0.5f, 0.5f}, kW, kH).layer.stroke_px, want);
  }
  AnnotateDoc doc;
  ToolStyle h = style_of(Tool::highlighter);
  DragSpec band_drag = drag(Tool::highlighter, 100, 100, 300, 130);
  band_drag.band = BandIn{{100, 100, 400, 30}, kW, kH};
  for (auto [opacity, want] : {std::pair{0.9f, 0.62f}, {0.1f, 0.28f}}) {
    h.opacity = opacity;
    auto l = drag_to_layer(h, doc, band_drag);
    ASSERT_TRUE(l);
    EXPECT_FLOAT_EQ(l->layer.opacity, want);
  }
  // A spotlight takes its own dimming, not the tool opacity.
  ToolStyle spot = style_of(Tool::spotlight);
  spot.opacity = 0.9f;
  auto l = drag_to_layer(spot, doc, drag(Tool::spotlight, 0, 0, 100, 100));
  ASSERT_TRUE(l);
  EXPECT_FLOAT_EQ(l->layer.opacity, 0.36f);
  // Colour text that is no colour keeps the kind's own colour.
  ToolStyle bad = style_of(Tool::rectangle);
  bad.color = "not a colour";
  auto r = drag_to_layer(bad, doc, drag(Tool::rectangle, 0, 0, 100, 100));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->layer.color, vexil_app::overlay::OverlayLayer::for_mode(r->mode).color);
  // Arrows and pens clamp to 1..192 like the layer model; steps to 1..64.
  ToolStyle arrow = style_of(Tool::arrow);
  arrow.stroke_px = 500;
  EXPECT_EQ(drag_to_layer(arrow, doc, drag(Tool::arrow, 0, 0, 100, 100))->layer.stroke_px, 192);
  ToolStyle step = style_of(Tool::step);
  step.stroke_px = 100;
  EXPECT_EQ(step_layers(step, doc, {0.5f, 0.5f}, {0.5f, 0.5f}, kW, kH)[0].layer.stroke_px, 64);
}

TEST(EditorLayerBuild, StepClickOrLinkedDrag) {
  AnnotateDoc doc;
  const ToolStyle s = style_of(Tool::step);
  EXPECT_EQ(step_layers(s, doc, {0.2f, 0.2f}, {0.2f, 0.2f}, kW, kH).size(), 1u);
  const auto linked = step_layers(s, doc, {0.2f, 0.2f}, {0.8f, 0.7f}, kW, kH);
  ASSERT_EQ(linked.size(), 3u);
  EXPECT_EQ(linked[0].mode, OverlayMode::step);
  EXPECT_EQ(linked[1].mode, OverlayMode::arrow);
  EXPECT_EQ(linked[2].mode, OverlayMode::step);
  EXPECT_EQ(linked[0].layer.content().text, "1");
  EXPECT_EQ(linked[2].layer.content().text, "2");
}

TEST(EditorLayerBuild, HighlighterOnABand) {
  AnnotateDoc doc;
  const ToolStyle s = style_of(Tool::highlighter);
  DragSpec click = drag(Tool::highlighter, 300, 110, 300, 110);
  click.band = BandIn{{200, 100, 400, 30}, 1000, 1000};
  auto l = drag_to_layer(s, doc, click);
  ASSERT_TRUE(l);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(l->layer, kW, kH);
  EXPECT_NEAR(box.width / kW, 0.0108f, 0.0005f);
  EXPECT_NEAR(box.height / kH, 0.03f, 0.002f);
  EXPECT_FLOAT_EQ(l->layer.round, 0.5f);
}

// A highlighter stroke on a text line takes the line's size; where its samples lie on the line is
// the highlighter's own (HighlighterTool.AStrokesSampleKeepsNearTheLineOnItsCentre).
TEST(EditorLayerBuild, HighlighterStrokesFollowTheLine) {
  const BandIn band{{200, 100, 400, 30}, 1000, 1000};
  const std::vector<vexil_app::overlay::OverlayPoint> points = {{0.3f, 0.115f}, {0.5f, 0.115f}};
  auto l = stroke_to_layer(style_of(Tool::highlighter), Tool::highlighter, points, band, 1000);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->mode, OverlayMode::highlighter);
  // A 30 px line: 30 / 1.4 for the marker brush at the middle size.
  EXPECT_NEAR(l->layer.stroke_px, 30 / 1.4f, 0.01f);
  EXPECT_EQ(l->layer.color, *vexil_app::overlay::OverlayColor::parse("#F5E642"));
}

TEST(EditorLayerBuild, StrokesFollowTheirPoints) {
  const ToolStyle pen = style_of(Tool::pen);
  const std::vector<vexil_app::overlay::OverlayPoint> points = {{0.1f, 0.1f}, {0.3f, 0.5f}};
  auto l = stroke_to_layer(pen, Tool::pen, points);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->mode, OverlayMode::pen);
  EXPECT_EQ(l->layer.content().points.size(), 2u);
  EXPECT_FLOAT_EQ(l->layer.center.x, 0.2f);
  EXPECT_EQ(l->layer.stroke_px, 6);
  EXPECT_FALSE(stroke_to_layer(pen, Tool::pen, {}));
  auto blur = stroke_to_layer(style_of(Tool::blur), Tool::blur, points);
  ASSERT_TRUE(blur);
  EXPECT_EQ(blur->mode, OverlayMode::blur);
  EXPECT_EQ(blur->layer.content().blur_radius,
            vexil_app::overlay::OverlayLayer::for_mode(OverlayMode::blur).content().blur_radius);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
