// The Annotate tab without widgets: which sections each subject shows, the values and slider
// texts it shows, the colour swatches, and the operations behind every control with their undo
// steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"
#include "vexil_ui/windows/screenshots/editor/props/layer_rows.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"
#include "vexil_ui/windows/screenshots/editor/props/steps.h"

namespace vexil_ui::windows::screenshots::editor::props {
namespace {

using vexil_app::overlay::OverlayArrowHead;
using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayShape;
using vexil_app::overlay::OverlayStrokeStyle;
using S = Section;
using M = OverlayMode;

AnnotateState fresh() {
  Shot shot;
  shot.width = 200;
  shot.height = 100;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(200) * 100 * 4, 0x80);
  return new_state(shot, {"#EF4444"}, OpeningLook{}, false);
}

std::size_t add_layer(AnnotateState& s, M mode, OverlayShape shape = OverlayShape::rectangle) {
  OverlayLayer layer = OverlayLayer::for_mode(mode);
  layer.shape = shape;
  layer.color = OverlayColor{0xEF4444};
  s.doc.layers_mut().push_back({std::nullopt, layer, mode});
  return s.doc.layers().size() - 1;
}

AnnotateState with_selected(M mode, OverlayShape shape = OverlayShape::rectangle) {
  AnnotateState s = fresh();
  s.selected_layer = add_layer(s, mode, shape);
  return s;
}

AnnotateState with_tool(Tool tool, OverlayShape shape = OverlayShape::circle) {
  AnnotateState s = fresh();
  s.tool = tool;
  s.style.shape = shape;
  return s;
}

const OverlayLayer& layer0(const AnnotateState& s) { return s.doc.layers()[0].layer; }

TEST(PropsSections, EachSubjectShowsItsSectionsInOrder) {
  const OverlayShape rect = OverlayShape::rectangle;
  struct Case {
    const char* name;
    AnnotateState state;
    std::vector<S> want;
  };
  Case cases[] = {
      {"mask", with_selected(M::mask), {S::color, S::footer}},
      {"spotlight",
       with_selected(M::highlight, rect),
       {S::corner_radius, S::opacity, S::blur, S::footer}},
      {"arrow",
       with_selected(M::arrow),
       {S::color, S::arrow_line, S::stroke, S::opacity, S::footer}},
      {"box",
       with_selected(M::box, rect),
       {S::color, S::fill_sides, S::stroke, S::corner_radius, S::opacity, S::footer}},
      {"outline",
       with_selected(M::outline, rect),
       {S::color, S::line_style, S::fill_sides, S::stroke, S::corner_radius, S::opacity,
        S::footer}},
      {"outline ellipse",
       with_selected(M::outline, OverlayShape::ellipse),
       {S::color, S::line_style, S::fill_sides, S::stroke, S::opacity, S::footer}},
      {"circle",
       with_selected(M::circle, OverlayShape::circle),
       {S::color, S::fill_sides, S::stroke, S::opacity, S::footer}},
      {"text",
       with_selected(M::text),
       {S::text_bg, S::opacity, S::font, S::text_size, S::bold_color, S::footer}},
      {"mosaic", with_selected(M::mosaic), {S::color, S::mosaic, S::footer}},
      {"highlighter",
       with_selected(M::highlighter),
       {S::color, S::opacity, S::highlighter, S::footer}},
      {"step",
       with_selected(M::step),
       {S::color, S::step_color, S::opacity, S::step_marker, S::font, S::text_size, S::footer}},
      {"blur", with_selected(M::blur), {S::stroke, S::blur, S::footer}},
      {"pen", with_selected(M::pen), {S::color, S::stroke, S::opacity, S::footer}},
      {"magnifier", with_selected(M::magnifier), {S::magnify, S::color, S::stroke, S::footer}},
      {"select tool", with_tool(Tool::select), {S::color, S::stroke, S::hint}},
      {"arrow tool", with_tool(Tool::arrow), {S::color, S::arrow_line, S::stroke}},
      {"rectangle tool",
       with_tool(Tool::rectangle, rect),
       {S::color, S::line_style, S::fill_sides, S::stroke, S::corner_radius}},
      {"ellipse tool",
       with_tool(Tool::ellipse, OverlayShape::ellipse),
       {S::color, S::line_style, S::fill_sides, S::stroke}},
      {"polygon tool",
       with_tool(Tool::polygon, OverlayShape::polygon),
       {S::color, S::line_style, S::fill_sides, S::stroke}},
      {"highlighter tool", with_tool(Tool::highlighter), {S::color, S::highlighter}},
      {"spotlight tool", with_tool(Tool::spotlight), {S::opacity, S::blur}},
      {"mosaic tool", with_tool(Tool::mosaic), {S::color, S::stroke, S::mosaic}},
      {"blur tool", with_tool(Tool::blur), {S::color, S::stroke, S::blur}},
      {"text tool",
       with_tool(Tool::text),
       {S::text_bg, S::stroke, S::font, S::text_size, S::bold_color}},
      {"step tool",
       with_tool(Tool::step),
       {S::color, S::step_color, S::stroke, S::step_marker, S::font, S::text_size}},
      {"pen tool", with_tool(Tool::pen), {S::color, S::stroke}},
      {"magnifier tool", with_tool(Tool::magnifier), {S::magnify, S::color, S::stroke}},
      {"crop tool", with_tool(Tool::crop), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sections(c.state), c.want) << c.name;

  // An index past the end: no layer and no tool, only the colour and the footer.
  AnnotateState stale = with_tool(Tool::arrow);
  stale.selected_layer = 5;
  EXPECT_EQ(sections(stale), (std::vector<S>{S::color, S::footer}));
}

TEST(PropsSections, LabelsFollowTheSubject) {
  const Flags step = flags_of(subject_of(with_selected(M::step)));
  EXPECT_STREQ(section_label_key(S::color, step), "shot-props-step-fill-color");
  EXPECT_STREQ(section_label_key(S::step_color, step), "shot-props-text-color");
  const Flags spot = flags_of(subject_of(with_selected(M::highlight)));
  EXPECT_STREQ(section_label_key(S::opacity, spot), "shot-props-spotlight-dim");
  EXPECT_STREQ(section_label_key(S::blur, spot), "shot-props-spotlight-blur");
  const Flags blur = flags_of(subject_of(with_selected(M::blur)));
  EXPECT_STREQ(section_label_key(S::blur, blur), "shot-props-blur");
}

TEST(PropsValues, LayerValuesAreClampedAndDragsShowOnlyOnTheirLayer) {
  AnnotateState s = with_selected(M::magnifier);
  EXPECT_FLOAT_EQ(shown_value(s, SliderKind::magnify), 2.0f);
  s.doc.layers_mut()[0].layer.content_mut().magnify = 12;
  EXPECT_FLOAT_EQ(shown_value(s, SliderKind::magnify), 8.0f);

  AnnotateState t = with_selected(M::text);
  t.doc.layers_mut()[0].layer.content_mut().text_bg_radius_px = 60;
  EXPECT_FLOAT_EQ(shown_value(t, SliderKind::text_bg_radius), 48.0f);

  AnnotateState a = with_selected(M::arrow);
  a.doc.layers_mut()[0].layer.opacity = 0.8f;
  EXPECT_EQ(drag_style_slider(a, 1, 50, 0, 100).redraw, true);
  EXPECT_FLOAT_EQ(shown_value(a, SliderKind::opacity), 0.53f);
  EXPECT_FLOAT_EQ(layer0(a).opacity, 0.53f);  // shown live, no undo step before the release
  EXPECT_TRUE(a.undo_stack.empty());
  a.selected_layer.reset();
  EXPECT_FLOAT_EQ(shown_value(a, SliderKind::opacity), a.style.spotlight_opacity);
}

TEST(PropsValues, BothHeadShowsFilledWithBothEnds) {
  AnnotateState s = with_selected(M::arrow);
  s.doc.layers_mut()[0].layer.arrow_head = OverlayArrowHead::both;
  const ShownLine line = shown_line(s);
  EXPECT_EQ(line.head, OverlayArrowHead::filled);
  EXPECT_TRUE(line.both_ends);
  // Turning both ends off stores Filled without both ends.
  toggle_both_ends(s);
  EXPECT_EQ(layer0(s).arrow_head, OverlayArrowHead::filled);
  EXPECT_FALSE(layer0(s).both_ends);
}

TEST(PropsValues, SliderTextsAndKnobs) {
  struct Case {
    uint8_t kind;
    float value;
    const char* text;  // nullptr: "Auto"
    float fraction;
  };
  const Case cases[] = {
      {4, 0, nullptr, 10.0f / 28},
      {5, -1, nullptr, 8.0f / 22},
      {1, 0.5f, "50%", 0.45f / 0.95f},
      {7, 2, "2.0\u00d7", 0.5f / 6.5f},
      {6, 8, "8px", 8.0f / 24},
      {0, 4.5f, "4.5", 3.5f / 19},
      {0, 0.2f, "0.2", 0},
      {3, 100, "100", 1},
      {2, 0.25f, "25%", 0.5f},
  };
  for (const Case& c : cases) {
    const SliderReading r = slider_reading(c.kind, c.value);
    EXPECT_EQ(r.is_auto, c.text == nullptr) << int(c.kind);
    if (c.text != nullptr) {
      EXPECT_EQ(r.text, c.text) << int(c.kind);
    }
    EXPECT_NEAR(r.fraction, c.fraction, 1e-5) << int(c.kind);
  }
}

// On a picture larger than a screen a layer's width is in its px (the tool's 4 px line is drawn 30
// px wide on 8000 px): the stroke slider reaches that far beyond its 1-20 range, so the knob is
// not pinned at its end and the end gives a width as much wider. The tool's own width and a
// screen-sized picture keep 1-20.
TEST(PropsChoosers, TheStrokeSliderReachesAsFarAsTheLayerWidthsOfTheirPicture) {
  struct Case {
    uint32_t side;
    bool selected;
    float reach;  // 0: min side / 1080
  };
  const Case cases[] = {
      {8000, true, 0}, {3000, true, 0}, {1080, true, 1}, {400, true, 1}, {8000, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    AnnotateState s = c.selected ? with_selected(M::outline) : with_tool(Tool::rectangle);
    s.image.width = c.side;
    s.image.height = c.side + 500;
    const float reach = c.reach > 0 ? c.reach : float(c.side) / 1080.0f;
    EXPECT_NEAR(stroke_slider_reach(s), reach, 1e-4);
    // A 30 px line sits inside the range on the large pictures.
    const SliderReading r = slider_reading(uint8_t(SliderKind::stroke), 30, reach);
    EXPECT_NEAR(r.max, 20 * reach, 1e-3);
    EXPECT_EQ(r.fraction<1, reach> 1.5f);
    // The end of the track gives the widest line of the range, in whole px when stretched.
    drag_style_slider(s, uint8_t(SliderKind::stroke), 100, 0, 100);
    const float end = c.selected ? layer0(s).stroke_px : s.style.stroke_px;
    EXPECT_EQ(end, reach > 1 ? std::round(20 * reach) : 20);
  }
}

TEST(PropsChoosers, ThicknessChips) {
  const std::pair<float, float> cases[] = {{19, 24}, {32, 24}, {33, 40},
                                           {4, 14},  {6, 14},  {14, 14}};
  for (auto [w, chip] : cases) EXPECT_EQ(thickness_chip(w), chip) << w;
}

TEST(PropsChoosers, LineStyleOnAnArrowTakesOneUndoAndClosesTheMenu) {
  AnnotateState s = with_selected(M::arrow);
  s.popover = Popover::Stroke;
  const Effect e = pick_stroke_style(s, OverlayStrokeStyle::dashed);
  EXPECT_TRUE(e.layers);
  EXPECT_EQ(layer0(s).stroke_style, OverlayStrokeStyle::dashed);
  EXPECT_TRUE(layer0(s).dashed);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.popover, std::nullopt);
  pick_stroke_style(s, OverlayStrokeStyle::solid);
  EXPECT_FALSE(layer0(s).dashed);

  // Without a selection only the tool default changes.
  AnnotateState t = with_tool(Tool::arrow);
  t.popover = Popover::Stroke;
  pick_stroke_style(t, OverlayStrokeStyle::dotted);
  EXPECT_EQ(t.style.stroke_style, OverlayStrokeStyle::dotted);
  EXPECT_TRUE(t.undo_stack.empty());
  EXPECT_EQ(t.popover, std::nullopt);
}

TEST(PropsChoosers, AnIndexPastTheEndTakesNoUndoStep) {
  AnnotateState s = with_tool(Tool::arrow);
  add_layer(s, M::arrow);
  s.selected_layer = 7;
  pick_stroke_style(s, OverlayStrokeStyle::dashed);
  pick_arrow_head(s, OverlayArrowHead::open);
  step_sides(s, 1);
  EXPECT_EQ(toggle_fill(s), Effect{});
  EXPECT_EQ(apply_slot_color(s, 0, "#22C55E").layers, false);
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_EQ(layer0(s).stroke_style, OverlayStrokeStyle::solid);
  // The tool defaults still follow.
  EXPECT_EQ(s.style.stroke_style, OverlayStrokeStyle::dashed);
}

TEST(PropsChoosers, FillTurnsKindsAround) {
  struct Case {
    M from;
    OverlayShape shape;
    M to;
  };
  const Case cases[] = {{M::outline, OverlayShape::rectangle, M::box},
                        {M::outline, OverlayShape::ellipse, M::circle},
                        {M::outline, OverlayShape::circle, M::circle},
                        {M::box, OverlayShape::rectangle, M::outline},
                        {M::circle, OverlayShape::circle, M::outline}};
  for (const Case& c : cases) {
    AnnotateState s = with_selected(c.from, c.shape);
    toggle_fill(s);
    EXPECT_EQ(s.doc.layers()[0].mode, c.to) << int(c.from) << " " << int(c.shape);
    EXPECT_EQ(s.undo_stack.size(), 1u);
  }
  AnnotateState tool = with_tool(Tool::rectangle);
  const bool before = tool.style.fill;
  toggle_fill(tool);
  EXPECT_NE(tool.style.fill, before);
}

TEST(PropsChoosers, SidesStayWithinThreeToTwelve) {
  AnnotateState s = with_selected(M::outline, OverlayShape::polygon);
  s.doc.layers_mut()[0].layer.polygon_sides = 2;
  step_sides(s, -1);
  EXPECT_EQ(layer0(s).polygon_sides, 3);
  s.doc.layers_mut()[0].layer.polygon_sides = 2;
  step_sides(s, 1);
  EXPECT_EQ(layer0(s).polygon_sides, 3);
  s.doc.layers_mut()[0].layer.polygon_sides = 12;
  step_sides(s, 1);
  EXPECT_EQ(layer0(s).polygon_sides, 12);
  EXPECT_EQ(s.style.polygon_sides, 12);  // the next polygon too
}

TEST(PropsChoosers, HeadsNeverStoreBothAndLeaveOtherSelectedLayers) {
  AnnotateState s = fresh();
  s.selected_layer = add_layer(s, M::arrow);
  const std::size_t rect = add_layer(s, M::box);
  s.extra_selected = {rect};
  const OverlayLayer rect_before = s.doc.layers()[rect].layer;
  pick_arrow_head(s, OverlayArrowHead::both);
  EXPECT_EQ(layer0(s).arrow_head, OverlayArrowHead::filled);
  EXPECT_TRUE(layer0(s).both_ends);
  EXPECT_NE(s.style.arrow_head, OverlayArrowHead::both);
  EXPECT_EQ(s.doc.layers()[rect].layer, rect_before);
  EXPECT_EQ(delete_selection(s), Deleted::Layers);
  EXPECT_TRUE(s.doc.layers().empty());
}

TEST(PropsSliders, ReleaseWritesOnceAndOnlyForTheDraggingSlider) {
  AnnotateState s = with_selected(M::arrow);
  const float before = layer0(s).stroke_px;
  drag_style_slider(s, 0, 10, 0, 100);
  drag_style_slider(s, 0, 90, 0, 100);
  EXPECT_EQ(s.undo_stack.size(), 0u);
  // Another slider's release leaves the drag pending.
  EXPECT_EQ(release_style_slider(s, 2), Effect{});
  EXPECT_EQ(s.style_drag_slider, 0);
  EXPECT_TRUE(release_style_slider(s, 0).layers);
  EXPECT_FLOAT_EQ(layer0(s).stroke_px, 18.0f);
  EXPECT_FLOAT_EQ(s.undo_stack.back().layers->at(0).layer.stroke_px, before);
  EXPECT_FLOAT_EQ(s.style.stroke_px, 18.0f);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.style_drag_slider, std::nullopt);
  // A release with nothing pending only keeps the style.
  const Effect idle = release_style_slider(s, 0);
  EXPECT_TRUE(idle.remember);
  EXPECT_FALSE(idle.layers);
  EXPECT_EQ(s.undo_stack.size(), 1u);
}

TEST(PropsText, TheBoxFollowsTheTextAfterEveryStyleChange) {
  // A text layer "Hello" on a wide canvas, selected; each change of size, weight or font refits
  // its box from the same corner, and a click on the text now drawn hits it.
  struct Case {
    const char* name;
    std::function<void(AnnotateState&)> change;
    bool grows;
  };
  const Case cases[] = {
      {"size slider drag and release",
       [](AnnotateState& s) {
         drag_style_slider(s, uint8_t(SliderKind::text_size), 100, 0, 100);
         release_style_slider(s, uint8_t(SliderKind::text_size));
       },
       true},
      {"bold", [](AnnotateState& s) { toggle_bold(s); }, true},
      {"font", [](AnnotateState& s) { set_font(s, "DejaVu Serif"); }, false},
  };
  for (const Case& c : cases) {
    Shot shot;
    shot.width = 1600;
    shot.height = 400;
    shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(1600) * 400 * 4, 0x80);
    AnnotateState s = new_state(shot, {"#EF4444"}, OpeningLook{}, false);
    s.canvas_bounds_slot = {0, 0, 1600, 400};
    s.preview_size = {1600, 400};
    s.doc.layers_mut() = {canvas::text_layer_at(s.style, {0.05f, 0.1f}, 1600, 400)};
    s.doc.layers_mut()[0].layer.content_mut().text = "Hello";
    fit_text_box(s, 0);
    s.selected_layer = 0;
    namespace sa = vexil_app::shot_annotate;
    const auto before = sa::layer_pixel_box(layer0(s), 1600, 400);
    c.change(s);
    const auto after = sa::layer_pixel_box(layer0(s), 1600, 400);
    EXPECT_NEAR(after.x, before.x, 0.5f) << c.name;
    EXPECT_NEAR(after.y, before.y, 0.5f) << c.name;
    // The box is the one the text in its new style takes.
    OverlayLayer fitted = layer0(s);
    sa::fit_text_layer_from(fitted, "Hello", 1600, 400, after.x, after.y);
    const auto want = sa::layer_pixel_box(fitted, 1600, 400);
    EXPECT_NEAR(after.width, want.width, 0.5f) << c.name;
    EXPECT_NEAR(after.height, want.height, 0.5f) << c.name;
    if (c.grows) {
      EXPECT_GT(after.width, before.width) << c.name;
      // A click on the strip the text grew into (outside the old box) now selects it.
      const float x = before.x + before.width + (after.width - before.width) / 2;
      const Point far{x / 1600, (after.y + after.height * 0.3f) / 400};
      EXPECT_EQ(canvas::hit_test_at(s, far).kind, canvas::HitKind::Layer) << c.name;
    }
  }
}

TEST(PropsSliders, WithoutALayerTheToolDefaultFollowsAtOnce) {
  AnnotateState s = with_tool(Tool::spotlight);
  drag_style_slider(s, 1, 100, 0, 100);
  EXPECT_FLOAT_EQ(s.style.spotlight_opacity, 1.0f);
  drag_style_slider(s, 5, 0, 0, 100);
  EXPECT_FLOAT_EQ(s.style.spotlight_blur, 2.0f);
  EXPECT_TRUE(release_style_slider(s, 5).remember);
  EXPECT_TRUE(s.undo_stack.empty());
  // The removed layer: the release writes nothing.
  AnnotateState g = with_selected(M::arrow);
  drag_style_slider(g, 0, 50, 0, 100);
  g.doc.layers_mut().clear();
  release_style_slider(g, 0);
  EXPECT_TRUE(g.undo_stack.empty());
}

TEST(PropsColors, SwatchIdsAndReaders) {
  EXPECT_EQ(swatch_id(7, 2, "#EF4444"), "shot-bg-st2-#EF4444");
  EXPECT_EQ(swatch_id(0, 0, "#22C55E"), "shot-color-#22C55E");
  EXPECT_EQ(transparent_swatch_id(0, 0), "shot-color-transparent");
  EXPECT_EQ(transparent_swatch_id(1, 0), "shot-text-bg-none");
  EXPECT_EQ(custom_swatch_id(2, 0), "shot-text-color-custom");

  EXPECT_EQ(hex_to_rgba("##3B82F6"), (Rgba{59, 130, 246, 255}));
  EXPECT_EQ(hex_to_rgba(""), (Rgba{136, 136, 136, 255}));
  EXPECT_EQ(hex_to_rgba("+FFFFF"), (Rgba{15, 255, 255, 255}));

  const std::pair<const char*, uint32_t> parsed[] = {{" ##1a2B3c ", 0x1A2B3C},
                                                     {"#1234567", 0x888888},
                                                     {"#12345", 0x888888},
                                                     {"zzzzzz", 0x888888},
                                                     {"#EF4444", 0xEF4444}};
  for (auto [text, want] : parsed) EXPECT_EQ(parse_hex_rgb(text), want) << text;
}

TEST(PropsColors, MarksAndBorders) {
  SwatchMarks m = swatch_marks("#ef4444", false, false);
  EXPECT_EQ(m.marked, 1);
  EXPECT_FALSE(m.custom);
  m = swatch_marks("#EF4444FF", false, false);
  EXPECT_EQ(m.marked, -1);
  EXPECT_TRUE(m.custom);
  EXPECT_FALSE(m.custom_filled);  // shows the plus
  m = swatch_marks("#123456", false, false);
  EXPECT_TRUE(m.custom_filled);
  EXPECT_EQ(m.custom_rgb, 0x123456u);
  m = swatch_marks("#00000000", true, false);
  EXPECT_TRUE(m.transparent);
  EXPECT_EQ(m.marked, -1);
  EXPECT_FALSE(m.custom);
  EXPECT_TRUE(swatch_marks("#EF4444", false, true).custom);

  std::vector<std::string> light;
  for (const char* hex : kSwatchRow1)
    if (is_light(hex)) light.push_back(hex);
  for (const char* hex : kSwatchRow2)
    if (is_light(hex)) light.push_back(hex);
  EXPECT_EQ(light,
            (std::vector<std::string>{"#FFFFFF", "#EAB308", "#E5E7EB", "#FCA5A5", "#FDBA74",
                                      "#FDE68A", "#86EFAC", "#67E8F9", "#93C5FD", "#D8B4FE"}));
}

TEST(PropsColors, SwatchesWriteLayerAndToolAndJunkChangesNothing) {
  AnnotateState s = with_selected(M::arrow);
  EXPECT_TRUE(apply_slot_color(s, 0, "#22C55E").layers);
  EXPECT_EQ(layer0(s).color, OverlayColor{0x22C55E});
  EXPECT_EQ(s.style.color, "#22C55E");
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(apply_slot_color(s, 0, "#12"), Effect{});
  EXPECT_EQ(apply_slot_color(s, 0, "nonsense"), Effect{});
  EXPECT_EQ(layer0(s).color, OverlayColor{0x22C55E});
  EXPECT_EQ(s.undo_stack.size(), 1u);
  ASSERT_TRUE(undo(s));
  EXPECT_EQ(layer0(s).color, OverlayColor{0xEF4444});

  // The text background: nothing on an arrow, the default alone without a selection.
  AnnotateState a = with_selected(M::arrow);
  EXPECT_EQ(apply_slot_color(a, 1, "#3B82F6"), Effect{});
  AnnotateState none = with_tool(Tool::text);
  apply_slot_color(none, 1, "#3b82f6");
  EXPECT_TRUE(none.style.text_bg);
  EXPECT_EQ(none.style.text_bg_color, "#3B82F6");
  apply_transparent(none, 1);
  EXPECT_FALSE(none.style.text_bg);
  EXPECT_TRUE(none.undo_stack.empty());

  AnnotateState t = with_selected(M::text);
  apply_slot_color(t, 1, "#3B82F6");
  EXPECT_EQ(layer0(t).content().text_bg_color, OverlayColor{0x3B82F6});
  EXPECT_TRUE(layer0(t).content().text_bg_radius_px.has_value());

  // Step number colour: transparent does nothing.
  AnnotateState st = with_selected(M::step);
  EXPECT_EQ(apply_transparent(st, 2), Effect{});
  apply_slot_color(st, 2, "#000000");
  EXPECT_EQ(layer0(st).content().text_color, OverlayColor{0});
  EXPECT_EQ(st.style.step_fill_color, 0u);
}

TEST(PropsColorEditor, OpensOnTheSlotColourAndLeavesOneUndoStep) {
  const Rgb01 red = color_components("#EF4444");
  EXPECT_NEAR(red.r * 255, 239, 1e-9);
  EXPECT_NEAR(red.g * 255, 68, 1e-9);
  EXPECT_NEAR(red.b * 255, 68, 1e-9);
  for (const char* bad : {"#12", "", "#1234567", "zzzzzz"}) {
    const Rgb01 c = color_components(bad);
    EXPECT_DOUBLE_EQ(c.r, 0.545) << bad;
    EXPECT_DOUBLE_EQ(c.g, 0.486) << bad;
    EXPECT_DOUBLE_EQ(c.b, 0.965) << bad;
  }
  EXPECT_EQ(components_hex(0.5, 0, 1), "#8000FF");
  EXPECT_EQ(components_hex(-1, 2, std::nan("")), "#00FF00");

  AnnotateState s = with_selected(M::arrow);
  ASSERT_EQ(open_color_editor(s, 0), std::optional<std::string>("#EF4444"));
  EXPECT_FALSE(open_color_editor(s, 1).has_value());  // one editor at a time
  for (const char* hex : {"#112233", "#445566", "#778899"}) {
    EXPECT_TRUE(color_editor_pick(s, hex).layers);
    EXPECT_EQ(layer0(s).color.to_hex(), hex);  // live
  }
  EXPECT_EQ(color_editor_pick(s, "#12"), Effect{});
  EXPECT_EQ(layer0(s).color.to_hex(), "#778899");
  EXPECT_TRUE(s.undo_stack.empty());
  close_color_editor(s);
  EXPECT_FALSE(s.color_editor_slot.has_value());
  ASSERT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.style.color, "#778899");
  ASSERT_TRUE(undo(s));
  EXPECT_EQ(layer0(s).color.to_hex(), "#EF4444");

  // Without a layer, or without a change: no undo step.
  AnnotateState t = with_tool(Tool::arrow);
  open_color_editor(t, 0);
  color_editor_pick(t, "#123456");
  close_color_editor(t);
  EXPECT_EQ(t.style.color, "#123456");
  EXPECT_TRUE(t.undo_stack.empty());
  AnnotateState u = with_selected(M::arrow);
  open_color_editor(u, 0);
  close_color_editor(u);
  EXPECT_TRUE(u.undo_stack.empty());
}

TEST(PropsFonts, TheMenuListIsCleanedSortedAndLoadedOnce) {
  int queries = 0;
  std::vector<std::string> names;
  const auto query = [&] {
    ++queries;
    return std::vector<std::string>{".Hidden", "LastResort", " ",          "b",        "B",
                                    "a",       "lastresort", " Noto Sans", "noto sans"};
  };
  load_fonts(names, query);
  load_fonts(names, query);
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(names, (std::vector<std::string>{" Noto Sans", "a", "b", "noto sans"}));
  EXPECT_EQ(font_menu_names({".Hidden", "LastResort", " ", "b", "B", "a"}),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(font_menu_height(7), 196);
  EXPECT_EQ(font_menu_height(1000), 196);
  EXPECT_EQ(font_menu_height(3), 84);

  AnnotateState s = with_selected(M::text);
  EXPECT_EQ(current_font(s), "");  // the button reads "System"
  s.popover = Popover::Font;
  EXPECT_TRUE(set_font(s, "DejaVu Serif").layers);
  EXPECT_EQ(layer0(s).content().font, "DejaVu Serif");
  EXPECT_EQ(current_font(s), "DejaVu Serif");
  EXPECT_EQ(s.style.font, "DejaVu Serif");
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.popover, std::nullopt);
  AnnotateState a = with_selected(M::arrow);
  EXPECT_FALSE(set_font(a, "X").layers);
  EXPECT_TRUE(a.undo_stack.empty());
}

TEST(PropsLayerRows, LabelsOpacitiesAndIds) {
  AnnotateState s = fresh();
  s.captures.resize(3);
  s.overlays.resize(2);
  s.overlays[0].name = "   ";
  s.overlays[1].name = " word ";
  const auto entries = layer_entries(s);
  std::vector<std::string> ids;
  for (const LayerEntry& e : entries) ids.push_back(row_id(e));
  EXPECT_EQ(ids, (std::vector<std::string>{"shot-layer-ov-1", "shot-layer-ov-0", "shot-layer-cap-2",
                                           "shot-layer-cap-1", "shot-layer-cap-0"}));
  const RowLabel cap = row_label(s, {LayerEntry::Kind::Capture, 2});
  EXPECT_EQ(cap.key, "shot-layer-capture");
  EXPECT_EQ(cap.n, 3u);
  const RowLabel blank = row_label(s, {LayerEntry::Kind::Overlay, 0});
  EXPECT_EQ(blank.key, "shot-layer-overlay");
  EXPECT_EQ(blank.n, 1u);
  EXPECT_EQ(row_label(s, {LayerEntry::Kind::Overlay, 1}).text, " word ");
  s.captures.resize(1);
  EXPECT_EQ(row_label(s, {LayerEntry::Kind::Capture, 0}).key, "shot-layer-base");

  const std::pair<float, const char*> opacities[] = {
      {1.2f, "100%"}, {-0.3f, "0%"}, {0.424f, "42%"}};
  for (auto [o, text] : opacities) {
    s.overlays[0].opacity = o;
    EXPECT_EQ(row_opacity(s, {LayerEntry::Kind::Overlay, 0}), text) << o;
  }
  s.overlays[0].opacity = 0.5f;
  s.overlays[0].blend = vexil_app::shot_image_overlay::ShotOverlayBlend::Difference;
  EXPECT_EQ(row_opacity(s, {LayerEntry::Kind::Overlay, 0}), "50% \u00b7 \u0394");
  EXPECT_EQ(row_opacity(s, {LayerEntry::Kind::Capture, 0}), "100%");
}

TEST(PropsSteps, ShapeFillSizeFormatAndStart) {
  using vexil_app::overlay::OverlayStepStyle;
  using vexil_app::overlay::StepNumberFormat;
  AnnotateState s = with_selected(M::step);
  s.doc.layers_mut()[0].layer.content_mut().step_style = OverlayStepStyle::square_outline;
  s.popover = Popover::Step;
  pick_step_shape(s, 0);
  EXPECT_EQ(layer0(s).content().step_style, OverlayStepStyle::outline);
  EXPECT_EQ(s.popover, std::nullopt);
  toggle_step_fill(s);
  EXPECT_EQ(layer0(s).content().step_style, OverlayStepStyle::filled);
  EXPECT_EQ(s.style.step_style, OverlayStepStyle::filled);
  EXPECT_EQ(s.undo_stack.size(), 2u);

  EXPECT_EQ(step_size_chip(0.03f), -1);
  EXPECT_EQ(step_size_chip(0.065f), 1);
  add_layer(s, M::step);
  add_layer(s, M::arrow);
  add_layer(s, M::step);
  const std::size_t undo_before = s.undo_stack.size();
  EXPECT_TRUE(pick_step_size(s, kStepSizes[2]).layers);
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  for (const auto& entry : s.doc.layers())
    if (entry.mode == M::step) {
      EXPECT_FLOAT_EQ(entry.layer.size, 0.084f);
    }
  EXPECT_FLOAT_EQ(s.doc.layers()[2].layer.size, OverlayLayer::for_mode(M::arrow).size);

  s.doc.renumber_steps();
  EXPECT_TRUE(pick_step_format(s, StepNumberFormat::upper_roman).layers);
  std::vector<std::string> labels;
  for (const auto& entry : s.doc.layers())
    if (entry.mode == M::step) labels.push_back(entry.layer.content().text);
  EXPECT_EQ(labels, (std::vector<std::string>{"I", "II", "III"}));
  EXPECT_EQ(pick_step_format(s, StepNumberFormat::upper_roman), Effect{});

  s.doc.step_start = 99;
  const std::size_t undo_at = s.undo_stack.size();
  EXPECT_EQ(step_start_delta(s, 1), Effect{});
  EXPECT_EQ(s.undo_stack.size(), undo_at);
  s.doc.step_start = 150;
  step_start_delta(s, 1);
  EXPECT_EQ(s.doc.step_start, 99u);
  s.doc.step_format = StepNumberFormat::decimal;
  EXPECT_EQ(step_start_text(s), "99");
}

TEST(PropsTabs, LeavingThreeDEndsTheFocusPick) {
  AnnotateState s = fresh();
  switch_tab(s, 4);
  s.focus_picking = true;
  switch_tab(s, 4);
  EXPECT_TRUE(s.focus_picking);
  switch_tab(s, 1);
  EXPECT_FALSE(s.focus_picking);
  EXPECT_EQ(s.props_tab, 1);
}

TEST(PropsChoosers, BrushMosaicAndBold) {
  using vexil_app::overlay::OverlayHighlightStyle;
  using vexil_app::overlay::OverlayMosaicStyle;
  // A selected highlighter: the brush goes to the layer and the tool, one undo, menu closed.
  AnnotateState h = with_selected(M::highlighter);
  h.popover = Popover::Highlight;
  EXPECT_TRUE(pick_highlight_style(h, OverlayHighlightStyle::chisel).layers);
  EXPECT_EQ(layer0(h).content().highlight_style, OverlayHighlightStyle::chisel);
  EXPECT_EQ(h.style.highlight_style, OverlayHighlightStyle::chisel);
  EXPECT_EQ(h.undo_stack.size(), 1u);
  EXPECT_EQ(h.popover, std::nullopt);
  EXPECT_EQ(shown_line(h).brush, OverlayHighlightStyle::chisel);

  // Mosaic: BlurSmooth trades the block size row for the blur row.
  AnnotateState m = with_selected(M::mosaic);
  EXPECT_FALSE(mosaic_blurs(shown_line(m).mosaic));
  pick_mosaic_style(m, OverlayMosaicStyle::blur_smooth);
  EXPECT_EQ(layer0(m).content().mosaic_style, OverlayMosaicStyle::blur_smooth);
  EXPECT_TRUE(mosaic_blurs(shown_line(m).mosaic));
  EXPECT_EQ(m.undo_stack.size(), 1u);

  // An index past the end: the tool changes, no undo step.
  AnnotateState gone = fresh();
  gone.selected_layer = 5;
  EXPECT_FALSE(pick_mosaic_style(gone, OverlayMosaicStyle::dots).layers);
  EXPECT_EQ(gone.style.mosaic_style, OverlayMosaicStyle::dots);
  EXPECT_TRUE(gone.undo_stack.empty());

  // Paint or erase is a mode of the tool: no undo step, not remembered.
  AnnotateState tool = with_tool(Tool::mosaic);
  EXPECT_EQ(set_mosaic_erase(tool, true), (Effect{true, false, false}));
  EXPECT_TRUE(tool.mosaic_erase);
  EXPECT_EQ(set_mosaic_erase(tool, true), Effect{});
  EXPECT_TRUE(tool.undo_stack.empty());

  // Bold: a text layer's flag with one undo (and the tool's); the text tool, or another layer,
  // flips the tool's alone.
  AnnotateState text_tool = with_tool(Tool::text);
  EXPECT_FALSE(toggle_bold(text_tool).layers);
  EXPECT_TRUE(text_tool.style.text_bold);
  EXPECT_TRUE(text_tool.undo_stack.empty());
  AnnotateState arrow = with_selected(M::arrow);
  toggle_bold(arrow);
  EXPECT_TRUE(arrow.style.text_bold);
  EXPECT_FALSE(layer0(arrow).content().text_bold);
  EXPECT_TRUE(arrow.undo_stack.empty());
  AnnotateState text = with_selected(M::text);
  EXPECT_TRUE(toggle_bold(text).layers);
  EXPECT_TRUE(layer0(text).content().text_bold);
  EXPECT_TRUE(text.style.text_bold);
  EXPECT_EQ(text.undo_stack.size(), 1u);
}

TEST(PropsFonts, MenuKeysMoveApplyCloseAndSearch) {
  using namespace std::chrono_literals;
  AnnotateState s = with_selected(M::text);
  s.font_names = {"Arial", "Bitstream", "Bookman", "Courier"};
  s.popover = Popover::Font;
  FontKeys keys;
  const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
  // Rows: System, Arial, Bitstream, Bookman, Courier. Up stops at the system row.
  EXPECT_TRUE(font_menu_key(s, keys, "up", t0));
  EXPECT_EQ(keys.index, 0);
  for (int i = 0; i < 9; ++i) font_menu_key(s, keys, "down", t0);
  EXPECT_EQ(keys.index, 4);
  // Other keys stay the editor's (the open menu does not keep their shortcuts either).
  for (const char* other : {"left", "+", "space", "tab", "home", "backspace", "é", ""}) {
    EXPECT_FALSE(font_menu_takes(other)) << other;
    EXPECT_FALSE(font_menu_key(s, keys, other, t0)) << other;
  }
  for (const char* taken : {"up", "down", "return", "enter", "escape", "b", "B", "7"})
    EXPECT_TRUE(font_menu_takes(taken)) << taken;

  struct Typed {
    const char* key;
    std::chrono::milliseconds after;
    int row;
  };
  const Typed typed[] = {
      {"b", 0ms, 2},     // first "b": Bitstream
      {"b", 500ms, 3},   // the same letter within 0.8 s steps to Bookman
      {"b", 500ms, 2},   // and round again
      {"b", 1000ms, 2},  // after a pause the search starts over: the first "b"
      {"o", 300ms, 3},   // "bo": Bookman
      {"S", 2000ms, 0},  // "s": the system row reads "system"
      {"z", 2000ms, 0},  // nothing matches: the highlight stays
  };
  auto at = t0;
  for (const Typed& t : typed) {
    at += t.after;
    EXPECT_TRUE(font_menu_key(s, keys, t.key, at)) << t.key;
    EXPECT_EQ(keys.index, t.row) << t.key << " +" << t.after.count();
  }
  // Return applies the highlighted family and closes the menu; Escape only closes.
  keys.index = 1;
  const auto applied = font_menu_key(s, keys, "return", at);
  ASSERT_TRUE(applied);
  EXPECT_TRUE(applied->layers);
  EXPECT_EQ(layer0(s).content().font, "Arial");
  EXPECT_EQ(s.popover, std::nullopt);
  s.popover = Popover::Font;
  const std::size_t undo = s.undo_stack.size();
  EXPECT_TRUE(font_menu_key(s, keys, "escape", at));
  EXPECT_EQ(s.popover, std::nullopt);
  EXPECT_EQ(s.undo_stack.size(), undo);
  // The system row sets the system font (empty).
  keys.index = 0;
  font_menu_key(s, keys, "enter", at);
  EXPECT_EQ(layer0(s).content().font, "");
}

TEST(PropsLayerRows, ClicksEyesAndLocks) {
  AnnotateState s = fresh();
  s.captures.resize(3);
  s.overlays.resize(2);
  s.selected_layer = add_layer(s, M::arrow);
  s.props_tab = 0;
  std::optional<LayerMenu> menu = LayerMenu{{LayerEntry::Kind::Overlay, 1}, {5, 5}};
  click_row(s, menu, {LayerEntry::Kind::Capture, 1});
  EXPECT_FALSE(menu);
  EXPECT_EQ(s.selected_capture, 1u);
  EXPECT_FALSE(s.selected_overlay);
  EXPECT_FALSE(s.selected_layer);
  EXPECT_EQ(s.props_tab, 1);
  EXPECT_TRUE(row_selected(s, {LayerEntry::Kind::Capture, 1}));

  right_press_row(s, menu, {LayerEntry::Kind::Overlay, 0}, {300, 12});
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->entry, (LayerEntry{LayerEntry::Kind::Overlay, 0}));
  EXPECT_EQ(s.selected_overlay, 0u);
  EXPECT_FALSE(s.selected_capture);

  // The eye: an overlay hides with one undo step and nothing else is selected; a capture row,
  // or an index that is gone, changes nothing.
  s.selected_overlay.reset();
  EXPECT_TRUE(toggle_row_visible(s, {LayerEntry::Kind::Overlay, 1}));
  EXPECT_FALSE(s.overlays[1].visible);
  EXPECT_FALSE(row_visible(s, {LayerEntry::Kind::Overlay, 1}));
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_TRUE(s.preview_dirty);
  EXPECT_FALSE(s.selected_overlay);
  EXPECT_FALSE(toggle_row_visible(s, {LayerEntry::Kind::Capture, 0}));
  EXPECT_FALSE(toggle_row_visible(s, {LayerEntry::Kind::Overlay, 7}));
  EXPECT_EQ(s.undo_stack.size(), 1u);
  ASSERT_TRUE(undo(s));
  EXPECT_TRUE(s.overlays[1].visible);

  // The lock takes no undo step.
  const std::size_t undo_at = s.undo_stack.size();
  EXPECT_TRUE(toggle_row_lock(s, {LayerEntry::Kind::Capture, 2}));
  EXPECT_TRUE(row_locked(s, {LayerEntry::Kind::Capture, 2}));
  EXPECT_TRUE(toggle_row_lock(s, {LayerEntry::Kind::Overlay, 0}));
  EXPECT_TRUE(s.overlays[0].locked);
  EXPECT_FALSE(toggle_row_lock(s, {LayerEntry::Kind::Capture, 9}));
  EXPECT_EQ(s.undo_stack.size(), undo_at);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::props
