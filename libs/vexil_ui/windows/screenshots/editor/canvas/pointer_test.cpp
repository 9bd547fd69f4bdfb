// The canvas pointer on the record: presses while typing, picking layers (Shift and Ctrl clicks,
// the marquee, Ctrl+A, groups), double clicks on text and arrows, turning and resizing by handles
// and the rotate zone, the press reach beyond the edges, the one-time mosaic notice, Alt-copy and
// the undo steps moves take, and strokes through the pointer's way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/keys.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {
namespace pointer_test {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

// A 1000 x 500 shot shown at its own size in a 1000 x 500 canvas: an image point's view px are
// its fractions times the size.
AnnotateState fresh() {
  Shot shot;
  shot.width = 1000;
  shot.height = 500;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(1000) * 500 * 4, 0xF0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = {0, 0, 1000, 500};
  s.preview_size = {1000, 500};
  return s;
}

PointerInput at(float x, float y, int clicks = 1) {
  PointerInput in;
  in.image = {x, y};
  in.window = {x * 1000, y * 500};
  in.clicks = clicks;
  return in;
}

ShotLayer box_at(float x, float y, OverlayMode mode = OverlayMode::outline) {
  ShotLayer l;
  l.mode = mode;
  l.layer = OverlayLayer::for_mode(mode);
  l.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  l.layer.center = {x, y};
  l.layer.size = 0.1f;
  l.layer.aspect = 1;
  return l;
}

void click(AnnotateState& s, PointerInput in) {
  press(s, in);
  release(s, in);
}

void drag(AnnotateState& s, PointerInput from, Point to) {
  press(s, from);
  PointerInput mid = from;
  mid.image = {(from.image.x + to.x) / 2, (from.image.y + to.y) / 2};
  mid.window = {mid.image.x * 1000, mid.image.y * 500};
  move(s, mid);
  PointerInput end = from;
  end.image = to;
  end.window = {to.x * 1000, to.y * 500};
  move(s, end);
  release(s, end);
}

TEST(EditorPointer, DrawingToolsMakeTheirLayersWithOneUndo) {
  AnnotateState s = fresh();
  tools::select_tool(s, Tool::rectangle, nullptr);
  drag(s, at(0.1f, 0.1f), {0.3f, 0.4f});
  ASSERT_EQ(s.doc.layers().size(), 1u);
  EXPECT_EQ(s.doc.layers()[0].mode, OverlayMode::outline);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  // The live layer while dragging is the one stored on release.
  tools::select_tool(s, Tool::arrow, nullptr);
  press(s, at(0.5f, 0.5f));
  PointerInput to = at(0.8f, 0.6f);
  move(s, to);
  std::vector<vexil_app::overlay::OverlayPoint> trail;
  auto live = drag_to_layer(s.style, s.doc, current_drag_spec(s, trail));
  ASSERT_TRUE(live);
  release(s, to);
  ASSERT_EQ(s.doc.layers().size(), 2u);
  EXPECT_EQ(s.doc.layers()[1], *live);
  // A step click is one marker; a linked drag three layers.
  tools::select_tool(s, Tool::step, nullptr);
  click(s, at(0.2f, 0.8f));
  EXPECT_EQ(s.doc.layers().size(), 3u);
  drag(s, at(0.05f, 0.9f), {0.6f, 0.9f});
  EXPECT_EQ(s.doc.layers().size(), 6u);
  EXPECT_EQ(s.undo_stack.size(), 4u);
}

// On the picture, just off it, or far out on the canvas's margin: the press ends the typing,
// keeps the text and does nothing more.
TEST(EditorPointer, APressWhileTypingOnlyCommits) {
  for (const Point where : {Point{0.2f, 0.2f}, Point{1.03f, 0.5f}, Point{-0.4f, 1.6f}}) {
    SCOPED_TRACE(::testing::Message() << where.x << "," << where.y);
    AnnotateState s = fresh();
    tools::select_tool(s, Tool::text, nullptr);
    click(s, at(0.5f, 0.5f));
    ASSERT_TRUE(s.text_edit.has_value());
    layers::ime_replace(s, std::nullopt, "Hi", false);
    const PointerOutcome out = press(s, at(where.x, where.y));
    EXPECT_TRUE(out.handled);
    EXPECT_FALSE(s.text_edit.has_value());
    EXPECT_FALSE(s.drag.has_value());
    ASSERT_EQ(s.doc.layers().size(), 1u);
    EXPECT_EQ(s.doc.layers()[0].layer.content().text, "Hi");
    EXPECT_EQ(s.undo_stack.size(), 1u);  // the layer and its text are one step
  }
}

TEST(EditorPointer, CtrlClickKeepsOrTogglesTheSelection) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {box_at(0.2f, 0.3f), box_at(0.7f, 0.3f)};
  click(s, at(0.2f, 0.3f));
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{0}));
  PointerInput ctrl_empty = at(0.5f, 0.9f);
  ctrl_empty.ctrl = true;
  click(s, ctrl_empty);
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{0}));
  PointerInput ctrl_layer = at(0.7f, 0.3f);
  ctrl_layer.ctrl = true;
  press(s, ctrl_layer);
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{0, 1}));
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kLayerMove);
  PointerInput moved = ctrl_layer;
  moved.image = {0.75f, 0.35f};
  move(s, moved);
  release(s, moved);
  EXPECT_NEAR(s.doc.layers()[0].layer.center.x, 0.25f, 1e-5);
  EXPECT_NEAR(s.doc.layers()[1].layer.center.x, 0.75f, 1e-5);
  ctrl_layer.image = {0.75f, 0.35f};
  click(s, ctrl_layer);
  EXPECT_EQ(selected_layers(s), (std::vector<std::size_t>{0}));
  click(s, at(0.5f, 0.9f));  // a plain click on nothing clears
  EXPECT_TRUE(selected_layers(s).empty());
}

// Layers 0 and 1 alone, 2 and 3 a group: what each way of picking leaves selected.
TEST(EditorPointer, ShiftCtrlMarqueeSelectAllAndGroupsPickLayers) {
  const auto with = [](PointerInput in, bool shift, bool ctrl) {
    in.shift = shift;
    in.ctrl = ctrl;
    return in;
  };
  const auto marquee = [](AnnotateState& s, Point from, Point to, bool shift = false) {
    PointerInput start = at(from.x, from.y);
    start.shift = shift;
    drag(s, start, to);
  };
  struct Case {
    const char* name;
    std::function<void(AnnotateState&)> steps;
    std::vector<std::size_t> selected;
  };
  const std::vector<Case> cases = {
      {"Shift-click adds",
       [&](AnnotateState& s) {
         click(s, at(0.2f, 0.3f));
         click(s, with(at(0.7f, 0.3f), true, false));
       },
       {0, 1}},
      {"Ctrl-click adds",
       [&](AnnotateState& s) {
         click(s, at(0.2f, 0.3f));
         click(s, with(at(0.7f, 0.3f), false, true));
       },
       {0, 1}},
      {"Shift-click again takes out",
       [&](AnnotateState& s) {
         click(s, at(0.2f, 0.3f));
         click(s, with(at(0.7f, 0.3f), true, false));
         click(s, with(at(0.2f, 0.3f), true, false));
       },
       {1}},
      {"Shift-click on a member adds its group",
       [&](AnnotateState& s) {
         click(s, at(0.2f, 0.3f));
         click(s, with(at(0.6f, 0.8f), true, false));
       },
       {0, 2, 3}},
      {"a marquee takes what it touches",
       [&](AnnotateState& s) {
         marquee(s, {0.02f, 0.02f}, {0.5f, 0.22f});
       },
       {0}},
      {"a marquee backwards over two",
       [&](AnnotateState& s) {
         marquee(s, {0.9f, 0.45f}, {0.24f, 0.35f});
       },
       {0, 1}},
      {"a marquee touching a member takes the group",
       [&](AnnotateState& s) {
         marquee(s, {0.5f, 0.6f}, {0.56f, 0.98f});
       },
       {2, 3}},
      {"a Shift marquee adds",
       [&](AnnotateState& s) {
         click(s, at(0.7f, 0.3f));
         marquee(s, {0.02f, 0.02f}, {0.3f, 0.5f}, true);
       },
       {0, 1}},
      {"a marquee over nothing clears",
       [&](AnnotateState& s) {
         click(s, at(0.7f, 0.3f));
         marquee(s, {0.4f, 0.45f}, {0.5f, 0.55f});
       },
       {}},
      {"Ctrl+A takes every layer",
       [&](AnnotateState& s) {
         press_key(s, KeyInput{"a", "a", true});
       },
       {0, 1, 2, 3}},
      {"a click on a member takes its group",
       [&](AnnotateState& s) { click(s, at(0.3f, 0.8f)); },
       {2, 3}},
      {"a double click goes into the group",
       [&](AnnotateState& s) {
         click(s, at(0.3f, 0.8f));
         click(s, at(0.3f, 0.8f, 2));
       },
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotateState s = fresh();
    s.doc.layers_mut() = {box_at(0.2f, 0.3f), box_at(0.7f, 0.3f), box_at(0.3f, 0.8f),
                          box_at(0.6f, 0.8f)};
    s.doc.layers_mut()[2].group = 5;
    s.doc.layers_mut()[3].group = 5;
    const auto before = s.doc.layers();
    c.steps(s);
    EXPECT_EQ(selected_layers(s), c.selected);
    EXPECT_FALSE(s.drag.has_value());
    EXPECT_FALSE(s.slice_band.has_value()) << "no rows marked to cut";
    EXPECT_TRUE(s.doc.layers() == before) << "picking moved or reshaped nothing";
    EXPECT_TRUE(s.undo_stack.empty());
  }
}

// A group moves as one; Alt on empty canvas marks rows to cut in place of a marquee.
TEST(EditorPointer, GroupsMoveAsOneAndAltMarksRowsToCut) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {box_at(0.2f, 0.3f), box_at(0.3f, 0.8f), box_at(0.6f, 0.8f)};
  s.doc.layers_mut()[1].group = 2;
  s.doc.layers_mut()[2].group = 2;
  drag(s, at(0.3f, 0.8f), {0.35f, 0.7f});
  EXPECT_NEAR(s.doc.layers()[0].layer.center.x, 0.2f, 1e-5);
  EXPECT_NEAR(s.doc.layers()[1].layer.center.x, 0.35f, 1e-5);
  EXPECT_NEAR(s.doc.layers()[2].layer.center.x, 0.65f, 1e-5);
  EXPECT_NEAR(s.doc.layers()[2].layer.center.y, 0.7f, 1e-5);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  PointerInput alt = at(0.5f, 0.4f);
  alt.alt = true;
  press(s, alt);
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kNewSlice);
  EXPECT_TRUE(selected_layers(s).empty());
  PointerInput end = alt;
  end.image = {0.5f, 0.5f};
  move(s, end);
  release(s, end);
  ASSERT_TRUE(s.slice_band.has_value());
  // The marked band is reshaped by a plain press on it; a press beside it is a marquee again.
  press(s, at(0.5f, 0.45f));
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kSliceMove);
  release(s, at(0.5f, 0.45f));
  press(s, at(0.5f, 0.05f));
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kMarquee);
  EXPECT_FALSE(s.slice_band.has_value());
  drop_drag(s);
  // Alt+Shift too, where the window manager takes Alt-drags.
  PointerInput alt_shift = at(0.5f, 0.05f);
  alt_shift.alt = alt_shift.shift = true;
  press(s, alt_shift);
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kNewSlice);
}

// Just outside a corner of the selected box a press turns it (the zone past the 10 px handle);
// with Shift held the turn goes in 15 degree steps. The box is 100 px square around (500, 250).
TEST(EditorPointer, TheRotateZoneTurnsTheSelectedShape) {
  const auto window_at = [](Point px) {
    PointerInput in;
    in.window = px;
    in.image = {px.x / 1000, px.y / 500};
    return in;
  };
  struct Case {
    Point press;  // canvas px
    Point to;
    bool shift;
    bool turns;
  };
  const Case cases[] = {
      {{565, 315}, {592, 262}, false, true},  // past the bottom-right corner
      {{565, 315}, {592, 262}, true, true},
      {{435, 185}, {420, 240}, true, true},    // past the top-left corner
      {{556, 306}, {592, 262}, false, false},  // on the handle: a resize
      {{600, 350}, {592, 262}, false, false},  // too far: a marquee
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.press.x << "," << c.press.y << " shift " << c.shift);
    AnnotateState s = fresh();
    s.doc.layers_mut() = {box_at(0.5f, 0.5f)};
    s.selected_layer = 0;
    PointerInput from = window_at(c.press);
    from.shift = c.shift;
    press(s, from);
    ASSERT_TRUE(s.drag.has_value());
    EXPECT_EQ(s.drag->kind == kLayerRotate, c.turns);
    PointerInput to = window_at(c.to);
    to.shift = c.shift;
    move(s, to);
    release(s, to);
    const float degrees = s.doc.layers()[0].layer.rotate;
    if (!c.turns) {
      EXPECT_EQ(degrees, 0);
      continue;
    }
    EXPECT_GT(std::abs(degrees), 5);
    const float steps = degrees / 15;
    if (c.shift) {
      EXPECT_FLOAT_EQ(steps, std::round(steps));
    } else {
      EXPECT_GT(std::abs(steps - std::round(steps)), 0.05f);
    }
    EXPECT_EQ(s.undo_stack.size(), 1u);
  }
}

// A shape selected alone shows its rotate knob beyond its top right corner, turned with it, and
// a press on the knob turns the shape; arrows and a selection of two have none.
TEST(EditorPointer, TheRotateKnobShowsWhereAPressTurnsTheShape) {
  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(OverlayMode::arrow);
  arrow.layer.content_mut().from = {0.1f, 0.8f};
  arrow.layer.content_mut().to = {0.4f, 0.8f};
  struct Case {
    const char* name;
    float turn;
    bool arrow;
    bool two;
    bool knob;
  };
  for (const Case c :
       {Case{"upright box", 0, false, false, true}, Case{"turned box", 30, false, false, true},
        Case{"arrow", 0, true, false, false}, Case{"two boxes", 0, false, true, false}}) {
    SCOPED_TRACE(c.name);
    AnnotateState s = fresh();
    ShotLayer box = box_at(0.5f, 0.5f);
    box.layer.rotate = c.turn;
    s.doc.layers_mut() = {c.arrow ? arrow : box, box_at(0.2f, 0.3f)};
    s.selected_layer = 0;
    if (c.two) toggle_layer_selection(s, 1);
    const auto marks = selection_marks(s);
    ASSERT_FALSE(marks.empty());
    ASSERT_EQ(marks[0].rotate_knob.has_value(), c.knob);
    if (!c.knob) continue;
    const Point knob = *marks[0].rotate_knob;
    const Point corner = marks[0].corners[1];
    EXPECT_NEAR(std::hypot(knob.x - corner.x, knob.y - corner.y), kRotateKnobOffset, 0.01f);
    // Beyond the corner, away from the box's centre at (500, 250).
    EXPECT_GT(std::hypot(knob.x - 500, knob.y - 250), std::hypot(corner.x - 500, corner.y - 250));
    PointerInput on;
    on.window = knob;
    on.image = {knob.x / 1000, knob.y / 500};
    press(s, on);
    ASSERT_TRUE(s.drag.has_value());
    EXPECT_EQ(s.drag->kind, kLayerRotate);
  }
}

TEST(EditorPointer, DoubleClicksEditTextAndPutKnotsIntoArrows) {
  AnnotateState s = fresh();
  ShotLayer text = box_at(0.3f, 0.3f, OverlayMode::text);
  text.layer.content_mut().text = "Note";
  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(OverlayMode::arrow);
  arrow.layer.content_mut().from = {0.1f, 0.8f};
  arrow.layer.content_mut().to = {0.9f, 0.8f};
  s.doc.layers_mut() = {text, arrow};
  click(s, at(0.3f, 0.3f));
  click(s, at(0.3f, 0.3f, 2));
  ASSERT_TRUE(s.text_edit.has_value());
  EXPECT_EQ(s.text_edit->buffer, "Note");
  layers::cancel_text(s);

  tools::select_tool(s, Tool::arrow, nullptr);
  press(s, at(0.5f, 0.8f, 2));
  EXPECT_EQ(s.tool, Tool::select);
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kArrowHandle);
  release(s, at(0.5f, 0.8f));
  EXPECT_EQ(s.doc.layers()[1].layer.path_kind, vexil_app::overlay::OverlayPathKind::curved);
  EXPECT_EQ(s.undo_stack.size(), 1u);  // the knot, though nothing moved
  // Away from arrows a double click with the arrow tool starts a new arrow.
  tools::select_tool(s, Tool::arrow, nullptr);
  press(s, at(0.5f, 0.2f, 2));
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kNewShape);
}

TEST(EditorPointer, MetaOnACornerTurnsOnASideResizes) {
  AnnotateState s = fresh();
  s.doc.layers_mut() = {box_at(0.5f, 0.5f)};
  s.selected_layer = 0;
  // The box is 100 px square around (500, 250).
  PointerInput corner = at(0.55f, 0.6f);
  corner.meta = true;
  press(s, corner);
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kLayerRotate);
  release(s, corner);
  PointerInput side = at(0.55f, 0.5f);
  side.meta = true;
  press(s, side);
  ASSERT_TRUE(s.drag.has_value());
  EXPECT_EQ(s.drag->kind, kLayerResize);
  PointerInput wider = side;
  wider.image = {0.6f, 0.5f};
  move(s, wider);
  release(s, wider);
  EXPECT_GT(s.doc.layers()[0].layer.size, 0.1f);
}

// The select tool reaches 5 % past the edges; a drawing tool pressed further out on the canvas
// draws from the picture's nearest edge.
TEST(EditorPointer, PressesReachPastTheEdges) {
  AnnotateState s = fresh();
  EXPECT_TRUE(press(s, at(1.04f, 0.5f)).handled);
  release(s, at(1.04f, 0.5f));
  EXPECT_FALSE(press(s, at(1.06f, 0.5f)).handled);
  EXPECT_FALSE(s.drag.has_value());
  tools::select_tool(s, Tool::rectangle, nullptr);
  drag(s, at(1.3f, 0.2f), {0.6f, 0.5f});
  ASSERT_EQ(s.doc.layers().size(), 1u);
  const auto& box = s.doc.layers()[0].layer;
  EXPECT_NEAR(box.center.x + box.size / 2, 1.0f, 0.002f);
  EXPECT_NEAR(box.center.x - box.size / 2, 0.6f, 0.002f);
}

// Stacked captures and image overlays under the select tool: a body press drags it (not while a
// shape is selected), a handle scales it, Ctrl only selects, a locked one lets the press start a
// marquee; the release places it with one undo step.
TEST(EditorPointer, PlacedPicturesAreDraggedByTheirBodiesAndHandles) {
  const auto picture = [](float y) {
    Capture c;
    c.width = 1000;
    c.height = 240;
    c.y = y;
    c.image = std::make_shared<const std::vector<uint8_t>>(size_t(1000) * 240 * 4, 0x80);
    return c;
  };
  AnnotateState s = fresh();
  s.captures = {picture(0), picture(260)};
  // Beneath a selected shape the first press only drops the shape's selection.
  s.doc.layers_mut() = {box_at(0.2f, 0.2f)};
  s.selected_layer = 0;
  click(s, at(0.5f, 0.75f));
  EXPECT_TRUE(selected_layers(s).empty());
  EXPECT_FALSE(s.selected_capture.has_value());
  EXPECT_EQ(s.captures[1].y, 260);
  s.doc.layers_mut().clear();
  press(s, at(0.5f, 0.75f));
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kCaptureMove);
  EXPECT_EQ(s.selected_capture, std::optional<std::size_t>(1));
  move(s, at(0.6f, 0.75f));
  const auto undo_before = s.undo_stack.size();
  release(s, at(0.6f, 0.75f));
  EXPECT_FALSE(s.drag);
  EXPECT_NEAR(s.captures[1].x, 100, 0.5);
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  EXPECT_EQ(s.image.width, 1100u);

  // The selected capture's bottom-right corner: a scaling drag; with Ctrl a turning one.
  s.canvas_bounds_slot = {0, 0, 1100, 500};
  s.preview_size = {1100, 500};
  const Point corner = view_to_image(s, image_to_view(s, {1, 1}));
  PointerInput on_corner;
  on_corner.image = corner;
  on_corner.window = image_to_view(s, corner);
  press(s, on_corner);
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kCaptureHandle);
  EXPECT_EQ(s.drag->handle, BoxHandle::bottom_right);
  drop_drag(s);
  on_corner.ctrl = true;
  press(s, on_corner);
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kCaptureRotate);
  drop_drag(s);
  // Just outside a corner of the selected capture a plain press turns it; no band to cut starts.
  for (const Point off : {Point{14, 14}, Point{-14, -14}, Point{14, -14}}) {
    const Point corner_px = image_to_view(s, {1, 1});
    const Point top_left_px = image_to_view(s, {s.captures[1].x / 1100, 260.0f / 500});
    const Point base = off.x > 0 && off.y > 0 ? corner_px
                       : off.x < 0            ? top_left_px
                                              : Point{corner_px.x, top_left_px.y};
    PointerInput outside;
    outside.window = {base.x + off.x, base.y + off.y};
    outside.image = view_to_image(s, outside.window);
    press(s, outside);
    ASSERT_TRUE(s.drag) << off.x << "," << off.y;
    EXPECT_EQ(s.drag->kind, kCaptureRotate) << off.x << "," << off.y;
    EXPECT_FALSE(s.slice_band.has_value());
    drop_drag(s);
  }

  // Ctrl on the other body only selects it; a locked one is not dragged.
  PointerInput top = at(0.2f, 0.2f);
  top.ctrl = true;
  press(s, top);
  EXPECT_FALSE(s.drag);
  EXPECT_EQ(s.selected_capture, std::optional<std::size_t>(0));
  s.captures[0].locked = true;
  press(s, at(0.2f, 0.2f));
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kMarquee);
  drop_drag(s);

  // An image overlay over them moves by its body.
  ImageOverlay o;
  o.width = 100;
  o.height = 50;
  o.x = 500;
  o.y = 100;
  o.image = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 50 * 4, 0xFF);
  s.overlays.push_back(o);
  const Point inside = view_to_image(s, image_to_view(s, {550.0f / 1100, 125.0f / 500}));
  PointerInput on_overlay;
  on_overlay.image = inside;
  on_overlay.window = image_to_view(s, inside);
  press(s, on_overlay);
  ASSERT_TRUE(s.drag);
  EXPECT_EQ(s.drag->kind, kOverlayMove);
  on_overlay.image.x += 50.0f / 1100;
  move(s, on_overlay);
  release(s, on_overlay);
  EXPECT_NEAR(s.overlays[0].x, 550, 0.5);
}

TEST(EditorPointer, TheDestructiveNoticeComesOncePerRun) {
  int shown = 0;
  for (int i = 0; i < 2; ++i) {
    AnnotateState s = fresh();
    tools::select_tool(s, Tool::mosaic, nullptr);
    press(s, at(0.5f, 0.5f));
    if (s.notice == std::optional<std::string>("shot-annotate-destructive")) ++shown;
    release(s, at(0.5f, 0.5f));
  }
  EXPECT_LE(shown, 1);  // another test of this run may have shown it already
}

TEST(EditorPointer, MovesTakeAnUndoOnlyOnceTheyMove) {
  struct Case {
    float dx;
    bool alt;
    std::size_t layers;
    std::size_t undos;
  };
  const Case cases[] = {
      {0.0005f, false, 1, 0}, {0.001f, true, 1, 0}, {0.003f, true, 2, 1}, {0.01f, false, 1, 1}};
  for (const Case& c : cases) {
    AnnotateState s = fresh();
    s.doc.layers_mut() = {box_at(0.5f, 0.5f)};
    PointerInput from = at(0.5f, 0.5f);
    from.alt = c.alt;
    press(s, from);
    PointerInput to = from;
    to.image = {0.5f + c.dx, 0.5f};
    move(s, to);
    release(s, to);
    EXPECT_EQ(s.doc.layers().size(), c.layers) << c.dx;
    EXPECT_EQ(s.undo_stack.size(), c.undos) << c.dx;
    if (c.alt && c.layers == 2) {
      EXPECT_FLOAT_EQ(s.doc.layers()[0].layer.center.x, 0.5f);  // the original stays
      EXPECT_EQ(s.selected_layer, std::optional<std::size_t>(1));
    }
  }
}

TEST(EditorPointer, CurvedArrowKnotsMove) {
  AnnotateState s = fresh();
  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(OverlayMode::arrow);
  arrow.layer.content_mut().from = {0.1f, 0.5f};
  arrow.layer.content_mut().to = {0.9f, 0.5f};
  arrow.layer.path_kind = vexil_app::overlay::OverlayPathKind::curved;
  arrow.layer.content_mut().points = {{0.5f, 0.3f}};
  s.doc.layers_mut() = {arrow};
  s.selected_layer = 0;
  // A click on the selected curved arrow's body puts a knot there; a drag of 6 px moves it.
  const auto on_path = arrow.layer.path_samples(48)[12];
  click(s, at(on_path.x, on_path.y));
  EXPECT_EQ(s.doc.layers()[0].layer.content().points.size(), 2u);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  s.undo_stack.clear();
  s.doc.layers_mut() = {arrow};
  s.selected_layer = 0;
  // A body drag of 8 px moves the whole arrow.
  drag(s, at(on_path.x, on_path.y), {on_path.x + 0.008f, on_path.y});
  EXPECT_NEAR(s.doc.layers()[0].layer.content().from.x, 0.108f, 1e-4);
  s.undo_stack.clear();
  s.doc.layers_mut() = {arrow};
  s.selected_layer = 0;
  // 6 px from the knot still takes it.
  drag(s, at(0.506f, 0.3f), {0.5f, 0.2f});
  ASSERT_FALSE(s.doc.layers()[0].layer.content().points.empty());
  EXPECT_NEAR(s.doc.layers()[0].layer.content().points[0].y, 0.2f, 1e-4);
  // Dragged far past the picture, the knot stops at its edge.
  drag(s, at(0.5f, 0.2f), {3.0f, -2.0f});
  ASSERT_EQ(s.doc.layers()[0].layer.content().points.size(), 1u);
  EXPECT_FLOAT_EQ(s.doc.layers()[0].layer.content().points[0].x, 1.0f);
  EXPECT_FLOAT_EQ(s.doc.layers()[0].layer.content().points[0].y, 0.0f);
}

TEST(EditorPointer, LosingTheWindowDropsTheDrag) {
  AnnotateState s = fresh();
  tools::select_tool(s, Tool::rectangle, nullptr);
  press(s, at(0.1f, 0.1f));
  s.space_held = true;
  drop_drag(s);
  EXPECT_FALSE(s.drag.has_value());
  EXPECT_FALSE(s.space_held);
  EXPECT_TRUE(s.doc.layers().empty());
}

TEST(EditorPointer, NewLinesOnALargePictureAreDrawnWider) {
  // A 4320 px square picture (four times a screen's 1080): the rectangle and the pen stroke drawn
  // on it take four times the tool's width, live and stored alike.
  Shot shot;
  shot.width = 4320;
  shot.height = 4320;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(4320) * 4320 * 4, 0xF0);
  for (const Tool tool : {Tool::rectangle, Tool::pen}) {
    AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
    s.canvas_bounds_slot = {0, 0, 1000, 1000};
    s.preview_size = {1000, 1000};
    tools::select_tool(s, tool, nullptr);
    const float width = s.style.stroke_px;
    press(s, at(0.1f, 0.1f));
    move(s, at(0.3f, 0.4f));
    ASSERT_EQ(live_layers(s)->size(), 1u);
    EXPECT_FLOAT_EQ(live_layers(s)->back().layer.stroke_px, std::min(width * 4, 64.0f));
    release(s, at(0.3f, 0.4f));
    ASSERT_EQ(s.doc.layers().size(), 1u);
    EXPECT_FLOAT_EQ(s.doc.layers()[0].layer.stroke_px, std::min(width * 4, 64.0f));
    EXPECT_FLOAT_EQ(s.style.stroke_px, width);  // the tool keeps its own width
  }
}

TEST(EditorPointer, EscapeOrLostFocusMidDragLeavesNoTrace) {
  // Drawing a shape, a stroke, moving a layer and resizing it by its corner: ended by Escape or
  // by the window losing the focus before the release, the record is as the press found it.
  struct Case {
    Tool tool;
    Point from, to;
    bool by_escape;
  };
  const Case cases[] = {
      {Tool::rectangle, {0.1f, 0.1f}, {0.3f, 0.3f}, true},
      {Tool::pen, {0.1f, 0.6f}, {0.3f, 0.8f}, true},
      {Tool::select, {0.5f, 0.5f}, {0.7f, 0.6f}, true},
      {Tool::select, {0.45f, 0.4f}, {0.3f, 0.2f}, true},
      {Tool::select, {0.5f, 0.5f}, {0.7f, 0.6f}, false},
      {Tool::rectangle, {0.1f, 0.1f}, {0.3f, 0.3f}, false},
  };
  for (const Case& c : cases) {
    AnnotateState s = fresh();
    s.doc.layers_mut() = {box_at(0.5f, 0.5f)};
    tools::select_tool(s, c.tool, nullptr);
    if (c.tool == Tool::select) s.selected_layer = 0;
    const auto before = s.doc.layers();
    press(s, at(c.from.x, c.from.y));
    ASSERT_TRUE(s.drag.has_value()) << int(c.tool);
    PointerInput to = at(c.to.x, c.to.y);
    move(s, to);
    // The drag shows (or has already made) a change.
    EXPECT_FALSE(*live_layers(s) == before) << int(c.tool);
    if (c.by_escape) {
      KeyInput escape;
      escape.name = "escape";
      const KeyEffects e = press_key(s, escape);
      EXPECT_TRUE(e.layers_changed);  // the picture is composed again, without the drag
    } else {
      drop_drag(s);
    }
    EXPECT_FALSE(s.drag.has_value());
    EXPECT_TRUE(s.drag_points.empty());
    EXPECT_TRUE(s.doc.layers() == before) << int(c.tool) << " " << c.by_escape;
    EXPECT_TRUE(*live_layers(s) == before);
    EXPECT_TRUE(s.undo_stack.empty());
    // The button's release afterwards stores nothing.
    release(s, to);
    EXPECT_TRUE(s.doc.layers() == before);
    EXPECT_TRUE(s.undo_stack.empty());
  }
}

TEST(EditorPointer, StrokesRunThroughThePointersWayFromThePress) {
  // The release adds no sample; a click leaves a dot. A Ctrl press on the selected layer's corner
  // starts a stroke too, where a shape's turns the layer.
  for (const Tool tool : {Tool::pen, Tool::blur}) {
    AnnotateState s = fresh();
    ASSERT_TRUE(select_handed_tool(s, tool));
    press(s, at(0.1f, 0.1f));
    move(s, at(0.2f, 0.3f));
    move(s, at(0.4f, 0.2f));
    const ShotLayer live = live_layers(s)->back();
    release(s, at(0.5f, 0.5f));
    ASSERT_EQ(s.doc.layers().size(), 1u) << int(tool);
    const ShotLayer& kept = s.doc.layers()[0];
    EXPECT_EQ(kept, live) << int(tool);
    const std::vector<vexil_app::overlay::OverlayPoint> points = {
        {0.1f, 0.1f}, {0.2f, 0.3f}, {0.4f, 0.2f}};
    EXPECT_EQ(kept.layer.content().points, points) << int(tool);
    // Framed by the samples and the line.
    const auto box = vexil_app::shot_annotate::layer_pixel_box(kept.layer, 1000, 500);
    EXPECT_NEAR(box.width, 300 + kept.layer.stroke_px, 0.5f) << int(tool);
    press(s, at(0.7f, 0.7f));
    release(s, at(0.7f, 0.7f));
    ASSERT_EQ(s.doc.layers().size(), 2u) << int(tool);
    EXPECT_EQ(s.doc.layers()[1].layer.content().points.size(), 2u);
  }
  for (const Tool tool : {Tool::pen, Tool::rectangle}) {
    AnnotateState s = fresh();
    s.doc.layers_mut() = {box_at(0.5f, 0.5f)};
    tools::select_tool(s, tool, nullptr);
    s.selected_layer = 0;
    PointerInput corner = at(0.45f, 0.4f);
    corner.ctrl = true;
    press(s, corner);
    ASSERT_TRUE(s.drag.has_value());
    EXPECT_EQ(s.drag->kind, tool == Tool::pen ? kStroke : kLayerRotate) << int(tool);
  }
}

TEST(EditorPointer, AHighlighterStrokeOnALineRunsAlongIt) {
  // A line of 20 px text on a white picture; the marker brush pressed on it and dragged along
  // with the pointer wavering: every sample lies on the line's centre. The box brush marks a box.
  const uint32_t width = 480, height = 120;
  vexil_capture::testing::Canvas page =
      vexil_capture::testing::Canvas::filled(width, height, {255, 255, 255, 255});
  const int right = vexil_capture::testing::draw_text(page, "Jane Doe 212-555-0199", 40, 60, 20);
  Shot shot;
  shot.width = width;
  shot.height = height;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(page.bgra);
  using vexil_app::overlay::OverlayHighlightStyle;
  for (const auto brush : {OverlayHighlightStyle::marker, OverlayHighlightStyle::rect}) {
    AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
    s.working_pixels = shot.pixels;
    s.working_size = {width, height};
    s.canvas_bounds_slot = {0, 0, float(width), float(height)};
    s.preview_size = {width, height};
    tools::select_tool(s, Tool::highlighter, nullptr);
    s.style.highlight_style = brush;
    const auto px = [&](float x, float y) {
      PointerInput in;
      in.image = {x / float(width), y / float(height)};
      in.window = {x, y};
      return in;
    };
    press(s, px(60, 54));
    for (float x = 80; x < float(right); x += 20) move(s, px(x, 54 + std::fmod(x, 7.0f) - 3));
    release(s, px(float(right), 52));
    ASSERT_EQ(s.doc.layers().size(), 1u) << int(brush);
    const auto& points = s.doc.layers()[0].layer.content().points;
    if (brush == OverlayHighlightStyle::rect) {
      EXPECT_TRUE(points.empty());
      continue;
    }
    ASSERT_GE(points.size(), 5u);
    for (const auto& p : points) EXPECT_FLOAT_EQ(p.y, points[0].y);
    EXPECT_NEAR(points[0].y * float(height), 53, 5);
    EXPECT_NEAR(points[0].x * float(width), 60, 0.5f);
  }
}

}  // namespace pointer_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
