// Drawing on the selection without Qt: the bar's placement and buttons, presses on it, and the
// gestures of the tools turned into layers with their undo steps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"
#include "vexil_ui/windows/screenshots/area_picker/keys.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {
namespace {
namespace annotate_test {

using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

// The name of a tool's button id and of a failing row.
std::string tool_name(Tool tool) { return std::string(vexil_app::draw_tools::spec(tool).name); }

constexpr float kW = 800, kH = 600;

// A settled selection with annotation on, as after the pause's menu.
PickerState annotating(RectF r) {
  PickerState s;
  s.anchor = PointF{r.x, r.y};
  s.cursor = PointF{r.x + r.width, r.y + r.height};
  s.settled = true;
  s.annotation_on = true;
  return s;
}

PointF bar_button_centre(const PickerState& s, const std::string& id) {
  const PointF origin = place_annotate_bar(*selection_rect(s), kW, kH);
  for (const BarButton& b : annotate_bar_buttons())
    if (b.id == id) return {origin.x + b.x + kBarButton / 2, origin.y + kBarHeight / 2};
  ADD_FAILURE() << "no button " << id;
  return {};
}

const RowItem* item(const AnnotateRow& row, const std::string& id);

void drag(PickerState& s, PointF from, PointF to) {
  press_left(s, from, kW, kH);
  move_annotation(s, {(from.x + to.x) / 2, (from.y + to.y) / 2});
  move_annotation(s, to);
  release_left(s, to, false, kW, kH);
}

TEST(AnnotateBar, Placement) {
  struct Case {
    RectF selection;
    float vw, vh;
    PointF want;
  };
  const Case cases[] = {
      // Room below: 8 under the selection, centred on it.
      {{600, 100, 400, 300}, 1600, 900, {600 + (400 - kBarWidth) / 2, 408}},
      // 300 high at the bottom of 900: above it.
      {{600, 600, 400, 300}, 1600, 900, {600 + (400 - kBarWidth) / 2, 600 - 44 - 8}},
      // The whole screen: inside, 8 above its bottom edge.
      {{0, 0, 1600, 900}, 1600, 900, {(1600 - kBarWidth) / 2, 900 - 44 - 8}},
      // Narrow near the left edge: the full bar, kept 8 inside the view.
      {{10, 100, 100, 100}, 1600, 900, {8, 208}},
      // Narrow near the right edge.
      {{1550, 100, 40, 100}, 1600, 900, {1600 - kBarWidth - 8, 208}},
  };
  for (const Case& c : cases) {
    const PointF at = place_annotate_bar(c.selection, c.vw, c.vh);
    EXPECT_FLOAT_EQ(at.x, c.want.x) << c.selection.x << "," << c.selection.y;
    EXPECT_FLOAT_EQ(at.y, c.want.y) << c.selection.x << "," << c.selection.y;
  }
}

TEST(AnnotateBar, ButtonsInOrderEndEightBeforeTheRightEdge) {
  const auto& buttons = annotate_bar_buttons();
  std::vector<std::string> tools;
  for (const BarButton& b : buttons)
    if (b.kind == PickerActionKind::kChooseTool) tools.push_back(b.id);
  ASSERT_EQ(tools.size(), 12u);
  EXPECT_EQ(tools.front(), "picker-tool-select");
  EXPECT_EQ(tools[1], "picker-tool-arrow");
  EXPECT_EQ(tools.back(), "picker-tool-pen");
  EXPECT_EQ(buttons.back().id, "picker-annotate-save");
  EXPECT_FLOAT_EQ(buttons.back().x + kBarButton, kBarWidth - 8);
  const PointF origin{100, 100};
  EXPECT_FALSE(annotate_bar_hit(origin, {100 + 81, 122}));  // the first separator
  EXPECT_EQ(annotate_bar_hit(origin, {100 + 130, 122})->id, "picker-tool-arrow");
  EXPECT_FALSE(annotate_bar_hit(origin, {100 + 130, 103}));  // above the buttons, on the bar
  EXPECT_TRUE(in_annotate_bar(origin, {100 + 130, 103}));
  EXPECT_FALSE(in_annotate_bar(origin, {100 + 130, 150}));
}

// A room narrower than the bar and its margins folds it: the tools stay in the first row, record
// to save move under them, and a press finds each button where it is drawn.
TEST(AnnotateBar, FoldedInANarrowRoomEveryButtonIsHitWhereItStands) {
  const RectF narrow{1200, 0, 720, 1040};
  ASSERT_TRUE(bar_folded(narrow));
  EXPECT_FALSE(bar_folded({0, 0, kBarWidth + 16, 900}));
  const RectF selection{1100, 300, 600, 700};
  const PointF origin = place_annotate_bar(selection, narrow);
  // Centred on the selection it would start left of the room: kept 8 inside it; above the
  // selection, with no room below it.
  EXPECT_FLOAT_EQ(origin.x, 1208);
  EXPECT_FLOAT_EQ(origin.y, 300 - kFoldedBarHeight - 8);
  const auto& folded = annotate_bar_buttons(true);
  ASSERT_EQ(folded.size(), annotate_bar_buttons().size() - 1);  // one separator less
  for (const BarButton& b : folded) {
    SCOPED_TRACE(b.id);
    EXPECT_LE(b.x + (b.separator ? 1 : kBarButton), kFoldedBarWidth - 8);
    if (b.separator) continue;
    const PointF centre{origin.x + b.x + kBarButton / 2, origin.y + b.y + kBarHeight / 2};
    const auto hit = annotate_bar_hit(origin, centre, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, b.id);
    using enum PickerActionKind;
    const bool second_row = b.kind == kRecordArea || b.kind == kUndo || b.kind == kRedo ||
                            b.kind == kClose || b.kind == kCopy || b.kind == kSave;
    EXPECT_EQ(b.y > 0, second_row);
  }
  // Where save stands on the one-row bar is off the folded one.
  EXPECT_FALSE(annotate_bar_hit(origin, {origin.x + 743, origin.y + 22}, true));
  EXPECT_TRUE(in_annotate_bar(selection, std::nullopt, {origin.x + 20, origin.y + 70}, narrow));
}

// Every button of the bar names itself on hover, with the key that does the same: the tools'
// letters are those the keyboard picks them with.
TEST(AnnotateBar, EveryButtonHasATipWithItsKey) {
  const std::map<std::string, BarTip> expected = {
      {"picker-annotate-edit", {"shot-picker-annotate-edit", 0}},
      {"picker-annotate-color", {"shot-props-color", 0}},
      {"picker-tool-select", {"shot-tool-select", 'V'}},
      {"picker-tool-arrow", {"overlay-mode-arrow", 'A'}},
      {"picker-tool-rectangle", {"shot-tool-rectangle", 'R'}},
      {"picker-tool-ellipse", {"shot-tool-ellipse", 'E'}},
      {"picker-tool-polygon", {"shot-shape-polygon", 'P'}},
      {"picker-tool-highlighter", {"overlay-mode-highlighter", 'H'}},
      {"picker-tool-spotlight", {"overlay-mode-highlight", 'O'}},
      {"picker-tool-magnifier", {"overlay-mode-magnifier", 'M'}},
      {"picker-tool-mosaic", {"overlay-mode-mosaic", 'G'}},
      {"picker-tool-text", {"overlay-mode-text", 'T'}},
      {"picker-tool-step", {"overlay-mode-step", 'B'}},
      {"picker-tool-pen", {"shot-tool-pen", 'D'}},
      {"picker-annotate-record", {"shot-region-record", 0}},
      {"picker-annotate-undo", {"common-undo", 'Z'}},
      {"picker-annotate-redo", {"common-redo", 'X'}},
      {"picker-annotate-close", {"common-close", 0}},
      {"picker-annotate-copy", {"common-copy", 'C'}},
      {"picker-annotate-save", {"shot-save", 'S'}},
  };
  size_t buttons = 0;
  for (const BarButton& b : annotate_bar_buttons()) {
    if (b.separator) {
      EXPECT_FALSE(annotate_bar_tip(b));
      continue;
    }
    ++buttons;
    SCOPED_TRACE(b.id);
    ASSERT_TRUE(expected.count(b.id));
    EXPECT_EQ(annotate_bar_tip(b), expected.at(b.id));
    // The key named in the tip does what the button does.
    const BarTip tip = expected.at(b.id);
    if (b.kind == PickerActionKind::kChooseTool && tip.key != 0) {
      EXPECT_EQ(PickerArg(vexil_app::draw_tools::tool_for_key(std::string(1, tip.key)).value()),
                b.arg);
    }
  }
  EXPECT_EQ(buttons, expected.size());
}

// The rows above the bar name what their icons draw: every variant, the custom swatch and bold;
// the palette swatches and the S/M/L sizes show what they are.
TEST(AnnotateRow, VariantsCustomColourAndBoldHaveTips) {
  struct Case {
    BarMenu menu;
    std::map<std::string, std::string> tips;  // element id -> tip id; others none
  };
  const Case cases[] = {
      {BarMenu::arrow,
       {{"picker-variant-9", "overlay-mode-arrow"},
        {"picker-variant-10", "shot-picker-arrow-curve"},
        {"picker-variant-8", "shot-line-straight"}}},
      {BarMenu::rectangle,
       {{"picker-variant-11", "overlay-shape-rectangle"},
        {"picker-variant-12", "shot-picker-rect-fill"},
        {"picker-variant-13", "overlay-shape-rounded"},
        {"picker-variant-14", "shot-picker-rect-round-fill"}}},
      {BarMenu::ellipse,
       {{"picker-variant-15", "shot-shape-ellipse"},
        {"picker-variant-16", "shot-picker-ellipse-fill"},
        {"picker-variant-17", "overlay-shape-circle"},
        {"picker-variant-18", "shot-picker-circle-fill"}}},
      {BarMenu::mosaic,
       {{"picker-variant-0", "shot-mosaic-classic"},
        {"picker-variant-1", "shot-mosaic-dots"},
        {"picker-variant-2", "shot-mosaic-stripes"},
        {"picker-variant-3", "shot-mosaic-frost"},
        {"picker-variant-4", "shot-mosaic-brick"},
        {"picker-variant-5", "shot-mosaic-solid"},
        {"picker-variant-6", "shot-mosaic-blur-smooth"},
        {"picker-variant-7", "shot-mosaic-blur-secure"}}},
      {BarMenu::palette, {{"picker-hue-custom", "shot-props-custom-color"}}},
      {BarMenu::text_style,
       {{"picker-text-bold", "shot-props-text-bold"},
        {"picker-text-hue-custom", "shot-props-custom-color"}}},
  };
  const RectF sel{100, 100, 400, 200};
  for (const Case& c : cases) {
    PickerState s = annotating(sel);
    s.annotate.menu = c.menu;
    const auto row = annotate_row(s.annotate, sel, place_annotate_bar(sel, kW, kH), kH);
    ASSERT_TRUE(row);
    size_t with_tips = 0;
    for (const RowItem& it : row->items) {
      SCOPED_TRACE(it.id);
      const auto tip = annotate_row_tip(it);
      const auto expected = c.tips.find(it.id);
      if (expected == c.tips.end()) {
        EXPECT_FALSE(tip);
        continue;
      }
      ++with_tips;
      ASSERT_TRUE(tip);
      EXPECT_EQ(*tip, expected->second);
    }
    EXPECT_EQ(with_tips, c.tips.size()) << int(c.menu);
  }
}

TEST(AnnotateBar, ShowsOnlyWhileAnnotationWorksOnASettledSelection) {
  PickerState s = annotating({100, 100, 300, 200});
  EXPECT_TRUE(annotate_bar_visible(s));
  s.annotation_on = false;
  EXPECT_FALSE(annotate_bar_visible(s));
  s = annotating({100, 100, 300, 200});
  s.mode = state::ShotPickerMode::Scrolling;
  EXPECT_FALSE(annotate_bar_visible(s));
  s = annotating({100, 100, 300, 200});
  s.settled = false;
  s.dragging = true;
  EXPECT_FALSE(annotate_bar_visible(s));
}

TEST(AnnotateBar, PressesRunTheirActionsAndFadedUndoDoesNothing) {
  PickerState s = annotating({100, 100, 300, 200});
  Effects e = press_left(s, bar_button_centre(s, "picker-tool-arrow"), kW, kH);
  EXPECT_TRUE(e.taken);
  EXPECT_EQ(s.annotate.tool, Tool::arrow);
  EXPECT_FALSE(s.dragging);  // the press never reached the selection
  press_left(s, bar_button_centre(s, "picker-annotate-undo"), kW, kH);
  EXPECT_EQ(s.annotate.tool, Tool::arrow);
  // Rectangle thrice: its row opens, closes, opens.
  const PointF rect = bar_button_centre(s, "picker-tool-rectangle");
  press_left(s, rect, kW, kH);
  EXPECT_EQ(s.annotate.menu, BarMenu::rectangle);
  press_left(s, rect, kW, kH);
  EXPECT_EQ(s.annotate.menu, std::nullopt);
  press_left(s, rect, kW, kH);
  EXPECT_EQ(s.annotate.menu, BarMenu::rectangle);
  e = press_left(s, bar_button_centre(s, "picker-annotate-close"), kW, kH);
  EXPECT_TRUE(e.close);
}

// Every element of the bar, with no row and with each row open, and the bar below, above and
// inside the selection: a press on a button runs that button's action and nothing else, a press
// on a separator or on the bar's padding is swallowed, and none of them reaches the selection
// (no drawing, no new selection, no commit). The bar keeps its place whether a row shows or not.
TEST(AnnotateBar, PressesOnEveryBarElementStayWithTheBarWithAndWithoutARow) {
  struct Placement {
    const char* name;
    RectF selection;
  };
  const Placement placements[] = {
      {"below", {100, 100, 600, 300}}, {"above", {100, 300, 600, 292}}, {"inside", {0, 0, kW, kH}}};
  struct Row {
    Tool tool;
    std::optional<BarMenu> menu;
  };
  const Row rows[] = {{Tool::arrow, std::nullopt},       {Tool::arrow, BarMenu::palette},
                      {Tool::arrow, BarMenu::arrow},     {Tool::rectangle, BarMenu::rectangle},
                      {Tool::ellipse, BarMenu::ellipse}, {Tool::mosaic, BarMenu::mosaic},
                      {Tool::text, BarMenu::text_style}};
  for (const Placement& p : placements) {
    for (const Row& r : rows) {
      PickerState base = annotating(p.selection);
      base.annotate.tool = r.tool;
      base.annotate.menu = r.menu;
      // One layer, so undo has something to take.
      base.annotate.doc.checkpoint();
      base.annotate.doc.layers_mut().push_back(
          *shape_layer(base.annotate, Tool::rectangle, {0.1f, 0.1f}, {0.3f, 0.3f}));
      const PointF bar = place_annotate_bar(p.selection, kW, kH);
      const std::string where = std::string(p.name) + " tool " + tool_name(r.tool) + " row " +
                                (r.menu ? std::to_string(int(*r.menu)) : "none");
      // A row never moves the bar: with it open the bar is where it is without it.
      if (r.menu) {
        const auto row = annotate_row(base.annotate, p.selection, bar, kH);
        ASSERT_TRUE(row) << where;
        EXPECT_TRUE(row->frame.y + row->frame.height <= bar.y || row->frame.y >= bar.y + kBarHeight)
            << where;
        EXPECT_GE(row->frame.y, 0) << where;
        EXPECT_LE(row->frame.y + row->frame.height, kH) << where;
        for (const RowItem& it : row->items) {
          if (it.divider) continue;
          const PointF centre{it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2};
          EXPECT_TRUE(in_annotate_bar(p.selection, r.menu, centre, kW, kH))
              << where << " " << it.id;
        }
      }
      for (const BarButton& b : annotate_bar_buttons()) {
        PickerState s = base;
        const PointF at{bar.x + b.x + (b.separator ? 0.5f : kBarButton / 2),
                        bar.y + kBarHeight / 2};
        const std::string what = where + " " + (b.separator ? "separator" : b.id);
        ASSERT_TRUE(in_annotate_bar(p.selection, r.menu, at, kW, kH)) << what;
        Effects e = press_left(s, at, kW, kH);
        release_left(s, at, false, kW, kH);
        EXPECT_TRUE(e.taken) << what;
        EXPECT_FALSE(s.annotate.drag) << what;
        EXPECT_FALSE(s.dragging) << what;
        EXPECT_EQ(*selection_rect(s), p.selection) << what;
        if (b.separator) {
          EXPECT_FALSE(e.finish) << what;
          EXPECT_EQ(s.annotate.tool, r.tool) << what;
          EXPECT_EQ(s.annotate.menu, r.menu) << what;
          EXPECT_EQ(s.annotate.doc.layers().size(), 1u) << what;
          continue;
        }
        // The same as running the button's action.
        PickerState want = base;
        const Effects direct = run_picker_action(want, PickerAction{b.kind, b.arg, 0, {}}, kW, kH);
        EXPECT_EQ(s.annotate.tool, want.annotate.tool) << what;
        EXPECT_EQ(s.annotate.menu, want.annotate.menu) << what;
        EXPECT_EQ(s.annotate.doc.layers().size(), want.annotate.doc.layers().size()) << what;
        EXPECT_EQ(e.close, direct.close) << what;
        EXPECT_EQ(e.finish, direct.finish) << what;
        EXPECT_EQ(e.copy_shot.has_value(), direct.copy_shot.has_value()) << what;
        EXPECT_EQ(e.record_area, direct.record_area) << what;
      }
      // The bar's padding left of its first button.
      PickerState s = base;
      const PointF pad{bar.x + 3, bar.y + kBarHeight / 2};
      press_left(s, pad, kW, kH);
      release_left(s, pad, false, kW, kH);
      EXPECT_FALSE(s.annotate.drag) << where;
      EXPECT_EQ(s.annotate.doc.layers().size(), 1u) << where;
      EXPECT_EQ(s.annotate.tool, r.tool) << where;
    }
  }
}

TEST(AnnotateState, OneLetterInEitherCaseGivesATool) {
  const std::pair<const char*, std::optional<Tool>> cases[] = {
      {"T", Tool::text},   {"t", Tool::text},    {"v", Tool::select},
      {"D", Tool::pen},    {"tt", std::nullopt}, {"é", std::nullopt},
      {"1", std::nullopt}, {"", std::nullopt},   {"c", std::nullopt}};
  for (auto [key, tool] : cases) EXPECT_EQ(vexil_app::draw_tools::tool_for_key(key), tool) << key;
}

// A tool becoming current takes its own style: its defaults in the palette's first colour, what
// is remembered for it (not while remembering is off), its own shape, and a chosen colour, which
// Magnifier does not take.
TEST(AnnotateState, ChoosingAToolTakesItsStyle) {
  using vexil_app::overlay::OverlayShape;
  vexil_app::settings::ShotAnnotateMemory memory;
  vexil_app::settings::ShotAnnotateToolPrefs shape;
  shape.shape = OverlayShape::polygon;
  shape.stroke_px = 9;
  shape.color = "#3B82F6";
  ASSERT_TRUE(memory.set("shape", shape));
  vexil_app::settings::ShotAnnotateToolPrefs step;
  step.step_format = vexil_app::overlay::StepNumberFormat::upper_roman;
  ASSERT_TRUE(memory.set("step", step));

  PickerAnnotateState a;
  a.defaults = tool_defaults({}, true, memory);
  EXPECT_EQ(a.defaults.base_color, "#EF4444");  // an empty palette
  select_tool(a, Tool::ellipse);
  EXPECT_EQ(a.style.shape, uint8_t(OverlayShape::ellipse));  // remembered polygon, still ellipse
  EXPECT_EQ(a.style.size, 9.0f);
  EXPECT_EQ(a.style.color, "#3B82F6");
  select_tool(a, Tool::highlighter);
  EXPECT_EQ(a.style.color, "#F5E642");
  EXPECT_EQ(a.style.size, 24.0f);
  select_tool(a, Tool::arrow);
  EXPECT_EQ(a.style.color, "#EF4444");
  EXPECT_EQ(a.style.size, 4.0f);
  EXPECT_EQ(a.style.arrow_style, 7);  // taper
  EXPECT_EQ(a.doc.step_format, vexil_app::overlay::StepNumberFormat::decimal);
  select_tool(a, Tool::step);  // steps count in the remembered format
  EXPECT_EQ(a.doc.step_format, vexil_app::overlay::StepNumberFormat::upper_roman);

  a.defaults = tool_defaults({"#22C55E", "#FFFFFF"}, false, memory);
  select_tool(a, Tool::rectangle);
  EXPECT_EQ(a.style.color, "#22C55E");  // the palette's first; nothing remembered is read
  EXPECT_EQ(a.style.size, 4.0f);
  EXPECT_EQ(a.style.shape, uint8_t(OverlayShape::rectangle));

  // A chosen colour stays with the next tools, but Magnifier keeps its own.
  apply_color(a, "#22C55E");
  select_tool(a, Tool::arrow);
  EXPECT_EQ(a.style.color, "#22C55E");
  select_tool(a, Tool::magnifier);
  EXPECT_EQ(a.style.color, "#F8FAFC");
  select_tool(a, Tool::highlighter);
  EXPECT_EQ(a.style.color, "#22C55E");
  EXPECT_EQ(a.style.size, 24.0f);

  // A new selection starts again from the settings' defaults.
  reset_annotate_state(a);
  EXPECT_FALSE(a.color_chosen);
  EXPECT_EQ(a.defaults.base_color, "#22C55E");
}

// Choosing the current tool again: a tool without a row goes back to Select; Text only opens
// and closes its row, so the typing goes on.
TEST(AnnotateState, ChoosingTheCurrentToolAgain) {
  PickerAnnotateState a;
  select_tool(a, Tool::highlighter);
  EXPECT_EQ(a.tool, Tool::highlighter);
  select_tool(a, Tool::highlighter);
  EXPECT_EQ(a.tool, Tool::select);
  select_tool(a, Tool::text);
  EXPECT_EQ(a.menu, BarMenu::text_style);
  a.text_edit = TextEdit{kNewText, "hi", 2, 2, false, {0.1f, 0.1f}};
  select_tool(a, Tool::text);
  EXPECT_EQ(a.menu, std::nullopt);
  select_tool(a, Tool::text);
  EXPECT_EQ(a.menu, BarMenu::text_style);
  EXPECT_EQ(a.tool, Tool::text);
  ASSERT_TRUE(a.text_edit);
  EXPECT_EQ(a.text_edit->text, "hi");
}

// While a box is typed, the text row's sizes and bold change the box at once and keep both the
// row and the typing; the text takes them when typing ends.
TEST(AnnotateRow, TextSizeAndBoldWhileTypingKeepTheRowAndTheBox) {
  const RectF sel{100, 100, 400, 200};
  PickerState s = annotating(sel);
  press_left(s, bar_button_centre(s, "picker-tool-text"), kW, kH);
  press_left(s, {200, 150}, kW, kH);  // the box opens; the row closes
  ASSERT_TRUE(s.annotate.text_edit);
  replace_edit_text(s.annotate, "big");
  press_left(s, bar_button_centre(s, "picker-tool-text"), kW, kH);  // the row again
  ASSERT_EQ(s.annotate.menu, BarMenu::text_style);
  ASSERT_TRUE(s.annotate.text_edit);
  const PointF bar = place_annotate_bar(sel, kW, kH);
  auto row = annotate_row(s.annotate, sel, bar, kH);
  const RowItem* large = item(*row, "picker-text-size-40");
  press_left(s, {large->rect.x + 14, large->rect.y + 14}, kW, kH);
  EXPECT_EQ(s.annotate.style.size, 40.0f);
  const RowItem* bold = item(*row, "picker-text-bold");
  press_left(s, {bold->rect.x + 14, bold->rect.y + 14}, kW, kH);
  EXPECT_TRUE(s.annotate.style.second_switch);
  EXPECT_EQ(s.annotate.menu, BarMenu::text_style);
  ASSERT_TRUE(s.annotate.text_edit);
  EXPECT_EQ(s.annotate.text_edit->text, "big");
  row = annotate_row(s.annotate, sel, bar, kH);
  EXPECT_TRUE(item(*row, "picker-text-size-40")->selected);
  EXPECT_TRUE(item(*row, "picker-text-bold")->selected);
  commit_text_edit(s.annotate);
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
  EXPECT_EQ(s.annotate.doc.layers()[0].layer.content().text_size, 40.0f);
  EXPECT_TRUE(s.annotate.doc.layers()[0].layer.content().text_bold);
}

// Escape lets go of the nearest thing first: the dialog, then the row, then the drawing tool
// (back to Select); after that it is the picker's. Typing ends before the tool goes.
TEST(AnnotateState, EscapeClosesDialogThenRowThenDropsTheToolToSelect) {
  PickerAnnotateState a;
  a.tool = Tool::arrow;
  a.menu = BarMenu::palette;
  a.color_dialog = kDialogOpen;
  EXPECT_TRUE(handle_escape(a));
  EXPECT_EQ(a.color_dialog, kDialogClosed);
  EXPECT_EQ(a.menu, BarMenu::palette);
  EXPECT_TRUE(handle_escape(a));
  EXPECT_EQ(a.menu, std::nullopt);
  EXPECT_EQ(a.tool, Tool::arrow);
  EXPECT_TRUE(handle_escape(a));
  EXPECT_EQ(a.tool, Tool::select);
  EXPECT_FALSE(handle_escape(a));
  a.tool.reset();
  EXPECT_FALSE(handle_escape(a));

  // Text: the first Escape ends the typing, the next one drops the tool; undo with nothing to
  // take still ends typing.
  a.tool = Tool::text;
  a.text_edit = TextEdit{kNewText, "hi", 2, 2, false, {0.1f, 0.1f}};
  EXPECT_TRUE(handle_escape(a));
  EXPECT_FALSE(a.text_edit);
  EXPECT_EQ(a.tool, Tool::text);
  EXPECT_EQ(a.doc.layers().size(), 1u);
  EXPECT_TRUE(handle_escape(a));
  EXPECT_EQ(a.tool, Tool::select);
  PickerAnnotateState b;
  b.text_edit = TextEdit{kNewText, "  ", 2, 2, false, {0.1f, 0.1f}};
  EXPECT_FALSE(undo(b));
  EXPECT_FALSE(b.text_edit);
  EXPECT_TRUE(b.doc.layers().empty());
}

TEST(AnnotatePointer, ArrowAndRectangleDragsMakeLayersWithUndo) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::arrow;
  drag(s, {150, 150}, {400, 250});
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
  const ShotLayer& arrow = s.annotate.doc.layers()[0];
  EXPECT_EQ(arrow.mode, OverlayMode::arrow);
  EXPECT_NEAR(arrow.layer.content().from.x, 0.125f, 1e-4);
  EXPECT_NEAR(arrow.layer.content().to.y, 0.75f, 1e-4);
  EXPECT_EQ(arrow.layer.color.value, 0xEF4444u);
  EXPECT_EQ(s.annotate.selected, std::optional<std::size_t>(0));
  EXPECT_TRUE(s.anchor && s.cursor);  // the selection stays where it was
  EXPECT_EQ(*selection_rect(s), (RectF{100, 100, 400, 200}));

  s.annotate.tool = Tool::rectangle;
  s.annotate.style.second_switch = false;
  drag(s, {200, 120}, {300, 220});
  ASSERT_EQ(s.annotate.doc.layers().size(), 2u);
  EXPECT_EQ(s.annotate.doc.layers()[1].mode, OverlayMode::outline);
  EXPECT_EQ(s.annotate.doc.layers()[1].layer.shape, vexil_app::overlay::OverlayShape::rectangle);

  EXPECT_TRUE(undo(s.annotate));
  EXPECT_EQ(s.annotate.doc.layers().size(), 1u);
  EXPECT_TRUE(redo(s.annotate));
  EXPECT_EQ(s.annotate.doc.layers().size(), 2u);
  EXPECT_TRUE(undo(s.annotate) && undo(s.annotate));
  EXPECT_TRUE(s.annotate.doc.layers().empty());
}

TEST(AnnotatePointer, ShortGesturesDrawNothingButClicksPlaceStepsAndMagnifiers) {
  struct Case {
    Tool tool;
    PointF to;
    std::size_t layers;
  };
  const Case cases[] = {
      {Tool::rectangle, {203, 202}, 0},  // 3 pixels: nothing, no undo step
      {Tool::arrow, {200, 200}, 0},     {Tool::pen, {203, 203}, 0},  // every point within 4 pixels
      {Tool::step, {200, 200}, 1},      {Tool::magnifier, {200, 200}, 1},
      {Tool::pen, {260, 230}, 1},       {Tool::mosaic, {260, 230}, 1},
  };
  for (const Case& c : cases) {
    PickerState s = annotating({100, 100, 400, 200});
    s.annotate.tool = c.tool;
    drag(s, {200, 200}, c.to);
    EXPECT_EQ(s.annotate.doc.layers().size(), c.layers) << tool_name(c.tool);
    EXPECT_EQ(s.annotate.doc.undo_history().size(), c.layers) << tool_name(c.tool);
    EXPECT_FALSE(s.annotate.drag);
  }
}

TEST(AnnotatePointer, PreviewFollowsTheDragUntilRelease) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::rectangle;
  press_left(s, {150, 150}, kW, kH);
  EXPECT_FALSE(drag_preview_layer(s.annotate));
  move_annotation(s, {300, 250});
  const auto preview = drag_preview_layer(s.annotate);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
  release_left(s, {300, 250}, false, kW, kH);
  EXPECT_FALSE(drag_preview_layer(s.annotate));
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
  EXPECT_EQ(s.annotate.doc.layers()[0], *preview);
}

// A pen stroke shows its samples as they came while it is drawn; the release keeps them on the
// selection, its centre on them, leaving out a sample without a position, and it stays the pen's
// whatever tool is chosen meanwhile.
TEST(AnnotatePointer, APenStrokeIsShownAsDrawnAndKeptWithoutSamplesThatHaveNoPlace) {
  for (const bool switched : {false, true}) {
    PickerState s = annotating({100, 100, 400, 200});
    s.annotate.tool = Tool::pen;
    press_left(s, {200, 150}, kW, kH);
    move_annotation(s, {300, 200});
    move_annotation(s, {std::nanf(""), 220});
    move_annotation(s, {320, 210});
    const auto preview = drag_preview_layer(s.annotate);
    ASSERT_TRUE(preview) << switched;
    EXPECT_EQ(preview->mode, OverlayMode::pen);
    ASSERT_EQ(preview->layer.content().points.size(), 4u);
    EXPECT_TRUE(std::isnan(preview->layer.content().points[2].x));
    EXPECT_EQ(preview->layer.center, vexil_app::overlay::OverlayLayer{}.center);
    if (switched) select_tool(s.annotate, Tool::rectangle);
    release_left(s, {300, 250}, false, kW, kH);
    ASSERT_EQ(s.annotate.doc.layers().size(), 1u) << switched;
    const ShotLayer& kept = s.annotate.doc.layers()[0];
    EXPECT_EQ(kept.mode, OverlayMode::pen);
    const std::vector<vexil_app::overlay::OverlayPoint> points = {
        {0.25f, 0.25f}, {0.5f, 0.5f}, {0.5f, 0.75f}};
    EXPECT_EQ(kept.layer.content().points, points) << switched;
    EXPECT_FLOAT_EQ(kept.layer.center.x, 0.375f);
    EXPECT_FLOAT_EQ(kept.layer.center.y, 0.5f);
    EXPECT_EQ(s.annotate.selected, std::optional<std::size_t>(0));
    EXPECT_EQ(s.annotate.doc.undo_history().size(), 1u);
  }
}

TEST(AnnotatePointer, SelectPicksUpAndMovesLayersOrClears) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::rectangle;
  drag(s, {120, 120}, {200, 180});
  const auto before = s.annotate.doc.layers()[0].layer.center;
  s.annotate.tool = Tool::select;
  s.annotate.selected.reset();
  drag(s, {160, 150}, {260, 170});
  EXPECT_EQ(s.annotate.selected, std::optional<std::size_t>(0));
  const auto after = s.annotate.doc.layers()[0].layer.center;
  EXPECT_NEAR(after.x - before.x, 0.25f, 1e-3);
  EXPECT_NEAR(after.y - before.y, 0.1f, 1e-3);
  // Empty space: the selection clears and the press is taken.
  Effects e = press_left(s, {450, 280}, kW, kH);
  EXPECT_TRUE(e.taken);
  EXPECT_FALSE(s.annotate.selected);
  release_left(s, {450, 280}, false, kW, kH);
  EXPECT_TRUE(s.annotation_on && s.settled);
}

TEST(AnnotatePointer, FortyOneLayersKeepFortyUndos) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::step;
  for (int i = 0; i < 41; ++i) drag(s, {float(120 + 8 * i), 150}, {float(120 + 8 * i), 150});
  EXPECT_EQ(s.annotate.doc.layers().size(), 41u);
  int undos = 0;
  while (undo(s.annotate)) ++undos;
  EXPECT_EQ(undos, 40);
}

TEST(AnnotatePointer, PressesOutsideTheSelectionOrWithoutToolDoNotDraw) {
  PickerState s = annotating({100, 100, 400, 200});
  EXPECT_FALSE(begin_annotate_drag(s.annotate, *selection_rect(s), {200, 200}, 400, 200));
  s.annotate.tool = Tool::arrow;
  EXPECT_FALSE(begin_annotate_drag(s.annotate, *selection_rect(s), {50, 50}, 400, 200));
  EXPECT_FALSE(s.annotate.drag);
}

TEST(AnnotatePointer, CopyCarriesTheDrawnLayers) {
  PickerState s = annotating({100, 100, 400, 200});
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * size_t(kH) * 4, 255);
  s.still = Still{pixels, uint32_t(kW), uint32_t(kH), 1};
  s.annotate.tool = Tool::arrow;
  drag(s, {150, 150}, {400, 250});
  Effects e = key_down(s, KeyPress{"c"}, kW, kH, false, {});
  ASSERT_TRUE(e.copy_shot);
  EXPECT_EQ(e.copy_shot->layers, s.annotate.doc.layers());
  const auto burnt = burn_annotations(e.copy_shot->crop.bgra, e.copy_shot->crop.width,
                                      e.copy_shot->crop.height, e.copy_shot->layers);
  ASSERT_TRUE(burnt);
  EXPECT_NE(*burnt, e.copy_shot->crop.bgra);  // the arrow changed pixels
}

TEST(AnnotatePointer, LayersStayOnScreenWhenTheSelectionChanges) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::arrow;
  drag(s, {150, 150}, {400, 250});
  const auto before = s.annotate.doc.layers();
  const uint64_t revision = s.annotate.revision;
  // Half a point: untouched.
  EXPECT_FALSE(remap_layers_to_selection(s.annotate, {100.5f, 99.5f, 400.5f, 200}));
  EXPECT_EQ(s.annotate.doc.layers(), before);
  EXPECT_EQ(s.annotate.revision, revision);
  // 10 points wider and moved left by 100: the arrow keeps its place on screen.
  ASSERT_TRUE(remap_layers_to_selection(s.annotate, {0, 100, 410, 200}));
  EXPECT_GT(s.annotate.revision, revision);
  const auto& c = s.annotate.doc.layers()[0].layer.content();
  EXPECT_NEAR(0 + 410 * c.from.x, 150, 0.01);
  EXPECT_NEAR(0 + 410 * c.to.x, 400, 0.01);
  EXPECT_NEAR(100 + 200 * c.to.y, 250, 0.01);
  // Far away: clamped to -1.5..2.5.
  ASSERT_TRUE(remap_layers_to_selection(s.annotate, {3000, 100, 20, 200}));
  EXPECT_FLOAT_EQ(s.annotate.doc.layers()[0].layer.content().from.x, -1.5f);
}

TEST(AnnotatePointer, EscapeDropsTheGestureFirst) {
  PickerState s = annotating({100, 100, 400, 200});
  s.annotate.tool = Tool::rectangle;
  press_left(s, {150, 150}, kW, kH);
  move_annotation(s, {300, 250});
  ASSERT_TRUE(drag_preview_layer(s.annotate));
  key_down(s, KeyPress{"escape"}, kW, kH, false, {});
  EXPECT_FALSE(s.annotate.drag);
  EXPECT_EQ(s.annotate.tool, Tool::rectangle);
  release_left(s, {300, 250}, false, kW, kH);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
  EXPECT_TRUE(s.settled);
}

TEST(AnnotateRow, PaletteMembershipAndHexParsing) {
  EXPECT_TRUE(is_palette_colour("#ef4444"));
  EXPECT_TRUE(is_palette_colour("#EF4444"));
  EXPECT_FALSE(is_palette_colour("#EF4444 "));
  EXPECT_FALSE(is_palette_colour("#F00"));
  EXPECT_FALSE(is_palette_colour("EF4444"));
  struct Case {
    const char* text;
    uint32_t want;
  };
  const Case cases[] = {{" #3b82f6 ", 0x3B82F6}, {"#3B82F", 0xEF4444}, {"#GG0000", 0xEF4444},
                        {"", 0xEF4444},          {"03B82F", 0x03B82F}, {"#12", 0xEF4444}};
  for (const Case& c : cases) EXPECT_EQ(parse_hex_rgb(c.text), c.want) << c.text;
}

const RowItem* item(const AnnotateRow& row, const std::string& id) {
  for (const RowItem& it : row.items)
    if (it.id == id) return &it;
  return nullptr;
}

TEST(AnnotateRow, ColourRowMarksTheSwatchOrTheCustomOne) {
  const RectF sel{100, 100, 400, 200};
  PickerAnnotateState a;
  a.menu = BarMenu::palette;
  const PointF bar = place_annotate_bar(sel, kW, kH);
  a.style.color = "#ef4444";
  auto row = annotate_row(a, sel, bar);
  ASSERT_TRUE(row);
  EXPECT_FLOAT_EQ(row->frame.x, bar.x + 44);
  // The bar lies below the selection: the row sits above the bar.
  EXPECT_FLOAT_EQ(row->frame.y, bar.y - 46);
  EXPECT_TRUE(item(*row, "picker-hue-#EF4444")->selected);
  EXPECT_TRUE(item(*row, "picker-hue-custom")->plus);
  EXPECT_FALSE(item(*row, "picker-hue-custom")->selected);
  a.style.color = "#123456";
  row = annotate_row(a, sel, bar);
  EXPECT_FALSE(item(*row, "picker-hue-#EF4444")->selected);
  EXPECT_TRUE(item(*row, "picker-hue-custom")->selected);
  EXPECT_EQ(item(*row, "picker-hue-custom")->rgb, 0x123456u);
  a.style.color = "#12";
  row = annotate_row(a, sel, bar);
  EXPECT_TRUE(item(*row, "picker-hue-custom")->selected);
  EXPECT_EQ(item(*row, "picker-hue-custom")->rgb, 0xEF4444u);
}

TEST(AnnotateRow, OffsetsSizesAndTheZoneOfBarAndRow) {
  const RectF sel{100, 100, 800, 200};
  const PointF bar = place_annotate_bar(sel, 1600, 900);
  PickerAnnotateState a;
  a.menu = BarMenu::mosaic;
  EXPECT_FLOAT_EQ(annotate_row(a, sel, bar)->frame.x, bar.x + 383);
  a.menu = BarMenu::text_style;
  a.style.size = 24.4f;
  auto row = annotate_row(a, sel, bar);
  EXPECT_FLOAT_EQ(row->frame.x, bar.x + 367);
  EXPECT_TRUE(item(*row, "picker-text-size-24")->selected);
  a.style.size = 24.5f;
  row = annotate_row(a, sel, bar);
  EXPECT_FALSE(item(*row, "picker-text-size-24")->selected);
  EXPECT_FALSE(item(*row, "picker-text-size-14")->selected);
  // The bar is below the selection: the row sits above it, inside the 46-point zone.
  EXPECT_FLOAT_EQ(row->frame.y, bar.y - 46);
  EXPECT_TRUE(in_annotate_bar(sel, BarMenu::text_style, {bar.x + 10, bar.y - 40}, 1600, 900));
  EXPECT_FALSE(in_annotate_bar(sel, std::nullopt, {bar.x + 10, bar.y - 40}, 1600, 900));
  EXPECT_TRUE(in_annotate_bar(sel, std::nullopt, {bar.x + 10, bar.y + 44}, 1600, 900));
  EXPECT_FALSE(in_annotate_bar(sel, std::nullopt, {bar.x + 10, bar.y + 45}, 1600, 900));
  // A bar above the selection: the zone reaches 46 below it.
  const RectF low{100, 600, 800, 300};
  const PointF above = place_annotate_bar(low, 1600, 900);
  ASSERT_LT(above.y, low.y);
  EXPECT_TRUE(in_annotate_bar(low, BarMenu::palette, {above.x + 10, above.y + 80}, 1600, 900));
  EXPECT_FALSE(in_annotate_bar(low, std::nullopt, {above.x + 10, above.y + 80}, 1600, 900));
}

TEST(AnnotateRow, PressesOnTheRowRunItsActionsAndNeverDraw) {
  PickerState s = annotating({100, 100, 400, 200});
  press_left(s, bar_button_centre(s, "picker-annotate-color"), kW, kH);
  ASSERT_EQ(s.annotate.menu, BarMenu::palette);
  const auto row =
      annotate_row(s.annotate, *selection_rect(s), place_annotate_bar(*selection_rect(s), kW, kH));
  const RowItem* green = item(*row, "picker-hue-#22C55E");
  ASSERT_TRUE(green);
  s.annotate.tool = Tool::arrow;
  const PointF at{green->rect.x + 10, green->rect.y + 10};
  press_left(s, at, kW, kH);
  release_left(s, at, false, kW, kH);
  EXPECT_EQ(s.annotate.style.color, "#22C55E");
  EXPECT_EQ(s.annotate.menu, std::nullopt);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
  EXPECT_FALSE(s.annotate.drag);
  // The rectangle's row: a filled variant makes the next rectangle a filled box.
  press_left(s, bar_button_centre(s, "picker-tool-rectangle"), kW, kH);
  const auto shapes =
      annotate_row(s.annotate, *selection_rect(s), place_annotate_bar(*selection_rect(s), kW, kH));
  const RowItem* filled = item(*shapes, "picker-variant-12");
  ASSERT_TRUE(filled);
  press_left(s, {filled->rect.x + 16, filled->rect.y + 16}, kW, kH);
  EXPECT_EQ(s.annotate.menu, std::nullopt);
  drag(s, {150, 150}, {300, 250});
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
  EXPECT_EQ(s.annotate.doc.layers()[0].mode, OverlayMode::box);
  EXPECT_EQ(s.annotate.doc.layers()[0].layer.color.value, 0x22C55Eu);
}

// The arrow's row: Arrow, Curved arrow, Straight in that order, the plain arrow marked at first;
// each variant draws what it shows (a straight line has no head).
TEST(AnnotateRow, ArrowVariantsInOrderAndEachDrawsWhatItShows) {
  struct Case {
    uint8_t variant;
    vexil_app::overlay::OverlayArrowHead head;
    vexil_app::overlay::OverlayPathKind path;
  };
  const Case cases[] = {{9, vexil_app::overlay::OverlayArrowHead::taper,
                         vexil_app::overlay::OverlayPathKind::straight},
                        {10, vexil_app::overlay::OverlayArrowHead::taper,
                         vexil_app::overlay::OverlayPathKind::curved},
                        {8, vexil_app::overlay::OverlayArrowHead::none,
                         vexil_app::overlay::OverlayPathKind::straight}};
  const RectF sel{100, 100, 400, 200};
  PickerState s = annotating(sel);
  press_left(s, bar_button_centre(s, "picker-tool-arrow"), kW, kH);
  ASSERT_EQ(s.annotate.menu, BarMenu::arrow);
  auto row = annotate_row(s.annotate, sel, place_annotate_bar(sel, kW, kH), kH);
  ASSERT_TRUE(row);
  ASSERT_EQ(row->items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(row->items[i].id, "picker-variant-" + std::to_string(cases[i].variant));
    EXPECT_EQ(row->items[i].selected, i == 0) << i;
  }
  for (const Case& c : cases) {
    s.annotate.menu = BarMenu::arrow;
    row = annotate_row(s.annotate, sel, place_annotate_bar(sel, kW, kH), kH);
    const RowItem* button = item(*row, "picker-variant-" + std::to_string(c.variant));
    ASSERT_TRUE(button);
    press_left(s, {button->rect.x + 16, button->rect.y + 16}, kW, kH);
    row = annotate_row(s.annotate, sel, place_annotate_bar(sel, kW, kH), kH);
    EXPECT_FALSE(row);  // choosing closes the row
    s.annotate.menu = BarMenu::arrow;
    EXPECT_TRUE(item(*annotate_row(s.annotate, sel, place_annotate_bar(sel, kW, kH), kH),
                     "picker-variant-" + std::to_string(c.variant))
                    ->selected)
        << int(c.variant);
    s.annotate.menu = std::nullopt;
    drag(s, {150, 150}, {400, 250});
    const auto& arrow = s.annotate.doc.layers().back().layer;
    EXPECT_EQ(arrow.arrow_head, c.head) << int(c.variant);
    EXPECT_EQ(arrow.path_kind, c.path) << int(c.variant);
  }
}

// A double click on an arrow bends it: a knot where it was clicked, dragged at once, one undo
// step; a double click beside every arrow leaves the history alone; Select picks the knot up
// again later.
TEST(AnnotatePointer, DoubleClickOnAnArrowInsertsAKnotAndDragsIt) {
  PickerState s = annotating({100, 100, 400, 300});
  s.annotate.tool = Tool::arrow;
  drag(s, {150, 150}, {450, 350});
  ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
  const RectF r = *selection_rect(s);
  const std::size_t history = s.annotate.doc.undo_history().size();

  EXPECT_FALSE(insert_knot_at(s.annotate, r, {450, 150}));  // nowhere near the arrow
  EXPECT_EQ(s.annotate.doc.undo_history().size(), history);
  EXPECT_FALSE(s.annotate.drag);

  ASSERT_TRUE(insert_knot_at(s.annotate, r, {300, 250}));  // on its middle
  EXPECT_EQ(s.annotate.drag, kMoveKnot);
  EXPECT_EQ(s.annotate.doc.undo_history().size(), history + 1);
  move_annotation(s, {300, 180});
  release_left(s, {300, 180}, false, kW, kH);
  const auto& knots = s.annotate.doc.layers().front().layer.content().points;
  ASSERT_EQ(knots.size(), 1u);
  EXPECT_NEAR(knots[s.annotate.drag_knot].x, 0.5f, 1e-3);
  EXPECT_NEAR(knots[s.annotate.drag_knot].y, 80.f / 300, 1e-3);

  // Select on the knot drags it again.
  s.annotate.tool = Tool::select;
  drag(s, {300, 180}, {320, 200});
  const auto& moved = s.annotate.doc.layers().front().layer.content().points;
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NEAR(moved[0].x, 220.f / 400, 1e-3);
  EXPECT_NEAR(moved[0].y, 100.f / 300, 1e-3);
  // Each gesture is one step back.
  EXPECT_TRUE(undo(s.annotate));
  EXPECT_NEAR(s.annotate.doc.layers().front().layer.content().points[0].y, 80.f / 300, 1e-3);
}

// The selected arrow shows a handle on each end; Select on a handle drags that end alone, in one
// undo step, and the handles follow it. A rectangle shows none, and neither does an arrow being
// drawn.
TEST(AnnotatePointer, TheSelectedArrowsEndsAreDraggedByTheirHandles) {
  struct Case {
    const char* name;
    PointF grab;  // where the handle is pressed
    bool start;   // the start moves (else the end)
  };
  const Case cases[] = {{"start", {150, 150}, true}, {"end", {450, 350}, false}};
  const auto near = [](PointF p, PointF q) {
    return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerState s = annotating({100, 100, 400, 300});
    s.annotate.tool = Tool::arrow;
    drag(s, {150, 150}, {450, 350});
    ASSERT_EQ(s.annotate.doc.layers().size(), 1u);
    const RectF r = *selection_rect(s);
    auto handles = arrow_handles(s.annotate, r);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_TRUE(near(handles[0].at, {150, 150}));
    EXPECT_TRUE(near(handles[1].at, {450, 350}));
    const auto before = s.annotate.doc.layers().front().layer.content();
    const std::size_t history = s.annotate.doc.undo_history().size();

    s.annotate.tool = Tool::select;
    // A press a few points off the handle still holds it.
    drag(s, {c.grab.x + 4, c.grab.y - 3}, {300, 120});
    const auto& after = s.annotate.doc.layers().front().layer.content();
    const auto moved = c.start ? after.from : after.to;
    const auto kept = c.start ? after.to : after.from;
    // The held end goes where the pointer let go.
    EXPECT_NEAR(moved.x, 200.f / 400, 1e-3);
    EXPECT_NEAR(moved.y, 20.f / 300, 1e-3);
    EXPECT_FLOAT_EQ(kept.x, (c.start ? before.to : before.from).x);
    EXPECT_FLOAT_EQ(kept.y, (c.start ? before.to : before.from).y);
    EXPECT_EQ(s.annotate.doc.undo_history().size(), history + 1);
    handles = arrow_handles(s.annotate, r);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_TRUE(
        near(handles[c.start ? 0 : 1].at, {r.x + moved.x * r.width, r.y + moved.y * r.height}));
    EXPECT_TRUE(undo(s.annotate));
    EXPECT_FLOAT_EQ((c.start ? s.annotate.doc.layers().front().layer.content().from
                             : s.annotate.doc.layers().front().layer.content().to)
                        .x,
                    (c.start ? before.from : before.to).x);
  }

  PickerState s = annotating({100, 100, 400, 300});
  const RectF r = *selection_rect(s);
  s.annotate.tool = Tool::rectangle;
  drag(s, {150, 150}, {300, 250});
  EXPECT_TRUE(arrow_handles(s.annotate, r).empty());
  s.annotate.tool = Tool::arrow;
  drag(s, {150, 150}, {450, 350});
  ASSERT_FALSE(arrow_handles(s.annotate, r).empty());
  ASSERT_TRUE(begin_annotate_drag(s.annotate, r, {200, 200}, kW, kH));
  EXPECT_TRUE(arrow_handles(s.annotate, r).empty());
}

}  // namespace annotate_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
