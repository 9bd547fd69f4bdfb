// The picker's actions, keys, presses and presets as state changes and effects, without Qt.
#include "vexil_ui/windows/screenshots/area_picker/actions.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/area_picker/fixed_size/presets.h"
#include "vexil_ui/windows/screenshots/area_picker/keys.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

using Clock = std::chrono::steady_clock;
using vexil_app::shot_annotate::ShotLayer;

constexpr float kW = 800, kH = 600;
const Clock::time_point kNow = Clock::time_point() + std::chrono::hours(1);

Still flat_still(uint8_t r, uint8_t g, uint8_t b) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * size_t(kH) * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = b;
    (*pixels)[i + 1] = g;
    (*pixels)[i + 2] = r;
    (*pixels)[i + 3] = 255;
  }
  return Still{pixels, uint32_t(kW), uint32_t(kH), 1};
}

PickerState settled(RectF r) {
  PickerState s;
  s.anchor = PointF{r.x, r.y};
  s.cursor = PointF{r.x + r.width, r.y + r.height};
  s.settled = true;
  return s;
}

void add_layer(PickerState& s) {
  s.annotate.doc.checkpoint();
  s.annotate.doc.layers_mut().push_back(ShotLayer{});
}

Effects act(PickerState& s, PickerActionKind kind, annotate::PickerArg arg = {}, uint32_t value = 0,
            std::string text = {}) {
  return run_picker_action(s, PickerAction{kind, arg, value, std::move(text)}, kW, kH);
}

TEST(PickerActions, EveryActionSettlesAndSwitchesAnnotationOn) {
  PickerState s = settled({100, 100, 400, 300});
  s.settled = false;
  s.dwell_menu_at = PointF{10, 10};
  act(s, PickerActionKind::kTogglePalette);
  EXPECT_TRUE(s.settled);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_TRUE(s.annotation_on && s.bar_used && s.annotate.bar_ready);
  EXPECT_EQ(s.annotate.menu, annotate::BarMenu::palette);
  act(s, PickerActionKind::kTogglePalette);
  EXPECT_EQ(s.annotate.menu, std::nullopt);
}

TEST(PickerActions, SizeIsClampedToTenToNinetySix) {
  PickerState s = settled({100, 100, 400, 300});
  for (auto [given, kept] : {std::pair{5u, 10.0f}, {200u, 96.0f}, {40u, 40.0f}}) {
    act(s, PickerActionKind::kSetTextSize, {}, given);
    EXPECT_EQ(s.annotate.style.size, kept) << given;
  }
}

TEST(PickerActions, UndoOnAnEmptyStackOnlyEndsTyping) {
  PickerState s = settled({100, 100, 400, 300});
  add_layer(s);
  s.annotate.doc.undo();  // the layer is gone, the redo stack holds it
  s.annotate.text_edit = annotate::TextEdit{0, "hi", 2, 2, false};
  const auto before = s.annotate.doc.layers();
  act(s, PickerActionKind::kUndo);
  EXPECT_FALSE(s.annotate.text_edit);
  EXPECT_EQ(s.annotate.doc.layers(), before);
  EXPECT_EQ(s.annotate.doc.redo_history().size(), 1u);
  act(s, PickerActionKind::kRedo);
  EXPECT_EQ(s.annotate.doc.layers().size(), 1u);
  act(s, PickerActionKind::kUndo);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
}

TEST(PickerActions, CustomColourRoundTrip) {
  PickerState s = settled({100, 100, 400, 300});
  act(s, PickerActionKind::kOpenColorDialog);
  EXPECT_EQ(s.annotate.color_dialog, annotate::kDialogOpen);
  EXPECT_NEAR(s.annotate.hue, 0, 0.5);  // "#EF4444"
  EXPECT_NEAR(s.annotate.value, 0xEF / 255.0, 1e-3);
  s.annotate.hue = 370;
  s.annotate.saturation = 1.2f;
  s.annotate.value = 0.5f;
  act(s, PickerActionKind::kApplyColorDialog);
  EXPECT_EQ(s.annotate.style.color, "#801500");
  EXPECT_EQ(s.annotate.color_dialog, annotate::kDialogClosed);
  // Closing a dialog that is not open applies nothing.
  act(s, PickerActionKind::kApplyColorDialog);
  EXPECT_EQ(s.annotate.style.color, "#801500");
}

TEST(PickerActions, ToolsToggleTheirPopups) {
  PickerState s = settled({100, 100, 400, 300});
  act(s, PickerActionKind::kChooseTool, annotate::Tool::rectangle);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::rectangle);
  EXPECT_EQ(s.annotate.menu, annotate::BarMenu::rectangle);
  act(s, PickerActionKind::kChooseTool, annotate::Tool::rectangle);
  EXPECT_EQ(s.annotate.menu, std::nullopt);
  act(s, PickerActionKind::kChooseTool, annotate::Tool::pen);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::pen);
  act(s, PickerActionKind::kChooseTool, annotate::Tool::pen);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::select);
  act(s, PickerActionKind::kChooseTool, annotate::Tool::text);
  EXPECT_EQ(s.annotate.menu, annotate::BarMenu::text_style);
  // A tool action without a tool chooses nothing.
  act(s, PickerActionKind::kChooseTool);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::text);
  EXPECT_EQ(s.annotate.menu, annotate::BarMenu::text_style);
}

TEST(PickerActions, CopyAndSaveCarryTheCropAndClose) {
  PickerState s = settled({100, 100, 400, 300});
  EXPECT_FALSE(act(s, PickerActionKind::kCopy).copy_shot) << "no still: nothing";
  EXPECT_FALSE(s.closing);
  s.still = flat_still(10, 20, 30);
  add_layer(s);
  Effects copy = act(s, PickerActionKind::kCopy);
  ASSERT_TRUE(copy.copy_shot);
  EXPECT_TRUE(copy.close);
  EXPECT_EQ(copy.copy_shot->crop.width, 400u);
  EXPECT_EQ(copy.copy_shot->layers.size(), 1u);
  EXPECT_EQ(copy.copy_shot->rect, (Area{100, 100, 400, 300}));
  Effects save = act(s, PickerActionKind::kSave);
  ASSERT_TRUE(save.save_shot);
  EXPECT_TRUE(save.close);
  Effects edit = act(s, PickerActionKind::kContinueInEditor);
  EXPECT_TRUE(edit.finish);
  EXPECT_EQ(edit.intent, state::ShotIntent::Annotate);
  Effects now = act(s, PickerActionKind::kCaptureNow);
  EXPECT_TRUE(now.finish);
  EXPECT_EQ(now.intent, state::ShotIntent::Default);
}

TEST(PickerActions, ArrowsMoveTheSelectionOrItsGrabbedEdge) {
  struct Case {
    const char* name;
    std::optional<Edge> edge;
    NavKey key;
    bool shift;
    RectF from;
    RectF to;
  };
  const Case cases[] = {
      {"shift right, right edge",
       kRight,
       kNavRight,
       true,
       {100, 100, 400, 300},
       {100, 100, 401, 300}},
      {"right, right edge", kRight, kNavRight, false, {100, 100, 400, 300}, {100, 100, 408, 300}},
      {"right edge stays in view",
       kRight,
       kNavRight,
       false,
       {100, 100, 696, 300},
       {100, 100, 700, 300}},
      {"left edge keeps 8", kLeft, kNavRight, false, {100, 100, 10, 300}, {102, 100, 8, 300}},
      {"left, top edge", kTop, kNavLeft, false, {100, 100, 400, 300}, {100, 100, 400, 300}},
      {"up, top edge", kTop, kNavUp, true, {100, 100, 400, 300}, {100, 99, 400, 301}},
      {"no edge moves both",
       std::nullopt,
       kNavLeft,
       false,
       {100, 100, 400, 300},
       {92, 100, 400, 300}},
      {"no edge leaves the view",
       std::nullopt,
       kNavUp,
       false,
       {100, 4, 400, 300},
       {100, -4, 400, 300}},
  };
  for (const Case& c : cases) {
    PickerState s = settled(c.from);
    s.grabbed_edge = c.edge;
    const Effects out = handle_nav_key(s, c.key, c.shift, kW, kH, kNow);
    EXPECT_TRUE(out.taken) << c.name;
    EXPECT_EQ(*selection_rect(s), c.to) << c.name;
  }
  PickerState idle;
  handle_nav_key(idle, kNavLeft, false, kW, kH, kNow);
  EXPECT_FALSE(idle.anchor);
}

TEST(PickerActions, DeleteRemovesTheSelectedLayerUnlessTyping) {
  PickerState s = settled({100, 100, 400, 300});
  add_layer(s);
  s.annotate.selected = 0;
  s.annotate.text_edit = annotate::TextEdit{};
  EXPECT_FALSE(handle_nav_key(s, kNavDelete, false, kW, kH, kNow).taken);
  s.annotate.text_edit.reset();
  EXPECT_TRUE(handle_nav_key(s, kNavBackspace, false, kW, kH, kNow).taken);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
}

TEST(PickerActions, CheckButtonSitsOnTheCornerInsideTheView) {
  EXPECT_EQ(check_button_rect({100, 100, 400, 300}, kW, kH), (RectF{484, 384, 32, 32}));
  EXPECT_EQ(check_button_rect({600, 500, 200, 100}, kW, kH), (RectF{764, 564, 32, 32}));
  EXPECT_TRUE(check_button_hit({100, 100}, {500, 400}, {478, 378}, kW, kH));
  EXPECT_TRUE(check_button_hit({500, 400}, {100, 100}, {522, 422}, kW, kH));
  EXPECT_FALSE(check_button_hit({100, 100}, {500, 400}, {477, 400}, kW, kH));
}

TEST(PickerColours, CopiesFollowAnnotationAndFormat) {
  PickerState s = settled({100, 100, 400, 300});
  s.still = flat_still(0x12, 0xAB, 0xEF);
  s.pointer = PointF{200, 200};
  s.color_format = ColorFormat::kRgb;
  EXPECT_EQ(copy_color_under_cursor(s, kW, kH, kNow), "rgb(18, 171, 239)");
  EXPECT_EQ(s.color_copied_at, kNow);
  EXPECT_FALSE(copy_hex_color_under_pointer(s, kW, kH, kNow)) << "annotation off";
  s.annotation_on = true;
  EXPECT_FALSE(copy_color_under_cursor(s, kW, kH, kNow)) << "annotation on";
  EXPECT_EQ(copy_hex_color_under_pointer(s, kW, kH, kNow), "#12ABEF");
  s.annotate.color_dialog = annotate::kDialogOpen;
  EXPECT_FALSE(copy_hex_color_under_pointer(s, kW, kH, kNow));
}

// Escape backs out one step per press, in this order.
TEST(PickerEscape, PrecedenceTable) {
  struct Step {
    const char* what;
    std::function<bool(const PickerState&)> done;
  };
  PickerState s = settled({100, 100, 400, 300});
  s.preset_manager = true;
  s.fixed = fixed_size::FixedEditor{};
  s.fixed->active = fixed_size::kWidth;
  s.fixed->reopen_dwell_menu = true;
  s.fixed->dwell_x = 300;
  s.fixed->dwell_y = 200;
  s.annotate.tool = annotate::Tool::arrow;
  s.grabbed_edge = kRight;
  s.edge = kRight;
  const Step steps[] = {
      {"preset manager hides", [](auto& p) { return !p.preset_manager && p.fixed; }},
      {"the field is left",
       [](auto& p) { return p.fixed && !p.fixed->active && !p.dwell_menu_at; }},
      {"the editor closes, the menu comes back where it was",
       [](auto& p) {
         return !p.fixed && p.dwell_menu_at && p.dwell_menu_at->x == 300 &&
                p.dwell_menu_at->y == 200 && p.dwell_page == dwell_menu::kPageMain &&
                p.dwell_point.x == 300;
       }},
      {"the drawing tool turns back to Select",
       [](auto& p) { return p.annotate.tool == annotate::Tool::select; }},
      {"the edge is released", [](auto& p) { return !p.grabbed_edge; }},
  };
  for (const Step& step : steps) {
    const Effects out = escape_chain(s, true, kNow);
    EXPECT_TRUE(out.taken && !out.cancel_request) << step.what;
    EXPECT_TRUE(step.done(s)) << step.what;
  }
  s.dwell_page = dwell_menu::kPageDelay;
  s.dwell_flyout = true;
  escape_chain(s, true, kNow);
  EXPECT_TRUE(!s.dwell_flyout && s.dwell_page == dwell_menu::kPageDelay) << "flyout";
  escape_chain(s, true, kNow);
  EXPECT_TRUE(s.dwell_menu_at && s.dwell_page == dwell_menu::kPageMain) << "sub-page";
  escape_chain(s, true, kNow);
  EXPECT_FALSE(s.dwell_menu_at) << "menu";
  EXPECT_FALSE(escape_chain(s, false, kNow).cancel_request) << "no monitors: only a redraw";
  EXPECT_TRUE(escape_chain(s, true, kNow).cancel_request);
}

TEST(PickerEscape, FixedEditorWithoutMenuJustCloses) {
  PickerState s = settled({100, 100, 400, 300});
  s.fixed = fixed_size::FixedEditor{};
  s.fixed->presets_open = true;
  escape_chain(s, true, kNow);
  ASSERT_TRUE(s.fixed);
  EXPECT_FALSE(s.fixed->presets_open);
  escape_chain(s, true, kNow);
  EXPECT_FALSE(s.fixed);
  EXPECT_FALSE(s.dwell_menu_at);
}

KeyPress key(std::string k, bool shift = false, bool command = false) {
  return KeyPress{std::move(k), shift, command, false, false};
}

TEST(PickerKeys, EnterCommitsAndAnnotatesOnlyWithAToolOrLayers) {
  PickerState s = settled({100, 100, 400, 300});
  Effects plain = key_down(s, key("enter"), kW, kH, true, kNow);
  EXPECT_TRUE(plain.finish);
  EXPECT_FALSE(plain.intent);
  add_layer(s);
  EXPECT_EQ(key_down(s, key("return"), kW, kH, true, kNow).intent, state::ShotIntent::Annotate);
}

TEST(PickerKeys, BarLettersNeedAnnotationAndNoModifier) {
  PickerState s = settled({100, 100, 400, 300});
  s.still = flat_still(1, 2, 3);
  s.pointer = PointF{150, 150};
  // Annotation off: "c" copies the colour, capital "C" is nobody's.
  Effects colour = key_down(s, key("c"), kW, kH, true, kNow);
  EXPECT_EQ(colour.copy_text, "rgb(1, 2, 3)");
  EXPECT_FALSE(key_down(s, key("C"), kW, kH, true, kNow).taken);
  s.annotation_on = true;
  EXPECT_TRUE(key_down(s, key("C"), kW, kH, true, kNow).copy_shot);
  EXPECT_FALSE(s.closing) << "the view closes the picker";
  EXPECT_TRUE(key_down(s, key("s"), kW, kH, true, kNow).save_shot);
  EXPECT_FALSE(key_down(s, key("s", false, true), kW, kH, true, kNow).save_shot) << "Ctrl+S";
  key_down(s, key("R"), kW, kH, true, kNow);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::rectangle);
}

TEST(PickerKeys, LettersFromTheWatchFollowTheBarRules) {
  PickerState s = settled({100, 100, 400, 300});
  s.still = flat_still(1, 2, 3);
  EXPECT_FALSE(offer_letter(s, U'c', kW, kH).taken) << "annotation off";
  s.annotation_on = true;
  const Effects copy = offer_letter(s, U'c', kW, kH);
  EXPECT_TRUE(copy.taken);
  EXPECT_TRUE(copy.copy_shot);
  EXPECT_FALSE(offer_letter(s, U'q', kW, kH).taken) << "no tool or bar letter";
  EXPECT_FALSE(offer_letter(s, U'\u00e9', kW, kH).taken);
  EXPECT_TRUE(offer_letter(s, U'r', kW, kH).taken);
  EXPECT_EQ(s.annotate.tool, annotate::Tool::rectangle);
  s.annotate.text_edit.emplace();
  EXPECT_FALSE(offer_letter(s, U's', kW, kH).taken) << "letters are text while typing";
  s.annotate.text_edit.reset();
  s.preset_manager = true;
  EXPECT_FALSE(offer_letter(s, U's', kW, kH).taken);
}

TEST(PickerKeys, UndoAndRedoKeys) {
  PickerState s = settled({100, 100, 400, 300});
  add_layer(s);
  // Ctrl+Z needs a tool or layers, not annotation.
  key_down(s, key("z", false, true), kW, kH, true, kNow);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
  key_down(s, key("Z", true, true), kW, kH, true, kNow);
  EXPECT_TRUE(s.annotate.doc.layers().empty()) << "no tool, no layers";
  s.annotate.tool = annotate::Tool::arrow;
  key_down(s, key("Z", true, true), kW, kH, true, kNow);
  EXPECT_EQ(s.annotate.doc.layers().size(), 1u);
  s.annotation_on = true;
  key_down(s, key("z"), kW, kH, true, kNow);
  EXPECT_TRUE(s.annotate.doc.layers().empty());
  key_down(s, key("x"), kW, kH, true, kNow);
  EXPECT_EQ(s.annotate.doc.layers().size(), 1u);
}

TEST(PickerKeys, SpaceSwitchesBetweenDrawingAndMoving) {
  PickerState s;
  press(s, {100, 100});
  move(s, {300, 200}, false, kW, kH);
  EXPECT_TRUE(key_down(s, key("space"), kW, kH, true, kNow).taken);
  move(s, {310, 220}, false, kW, kH);
  EXPECT_EQ(*selection_rect(s), (RectF{110, 120, 200, 100})) << "moved from the pointer";
  key_down(s, key("space"), kW, kH, true, kNow);
  move(s, {400, 300}, false, kW, kH);
  EXPECT_EQ(*selection_rect(s), (RectF{110, 120, 290, 180})) << "drawing again";
}

TEST(PickerPointer, ReleaseInAreaModeAnnotatesOtherModesKeepTheIntent) {
  for (auto mode : {state::ShotPickerMode::Area, state::ShotPickerMode::Ocr}) {
    PickerState s;
    s.mode = mode;
    press_left(s, {100, 100}, kW, kH);
    move(s, {500, 400}, false, kW, kH);
    const Effects out = release_left(s, {500, 400}, false, kW, kH);
    EXPECT_TRUE(out.finish);
    if (mode == state::ShotPickerMode::Area)
      EXPECT_EQ(out.intent, state::ShotIntent::Annotate);
    else
      EXPECT_FALSE(out.intent);
  }
}

TEST(PickerPointer, EdgeReleaseSettlesWithoutCommitting) {
  PickerState s = settled({100, 100, 400, 300});
  press_left(s, {500, 250}, kW, kH);
  EXPECT_EQ(s.grabbed_edge, kRight);
  move(s, {550, 250}, false, kW, kH);
  const Effects out = release_left(s, {560, 250}, false, kW, kH);
  EXPECT_FALSE(out.finish);
  EXPECT_TRUE(s.settled);
  EXPECT_EQ(*selection_rect(s), (RectF{100, 100, 460, 300}));
  handle_nav_key(s, kNavRight, true, kW, kH, kNow);
  EXPECT_EQ(selection_rect(s)->width, 461);
}

TEST(PickerPointer, SettledAnnotationClosesPopupsInsteadOfCommitting) {
  PickerState s = settled({100, 100, 400, 300});
  s.annotation_on = true;
  s.annotate.menu = annotate::BarMenu::palette;
  EXPECT_FALSE(press_left(s, {300, 250}, kW, kH).finish);
  EXPECT_EQ(s.annotate.menu, std::nullopt);
  s.annotation_on = false;
  EXPECT_TRUE(press_left(s, {300, 250}, kW, kH).finish);
}

TEST(PickerPresets, FrameDelayAndBox) {
  fixed_size::FixedSizePreset preset;
  preset.width = 800;
  preset.height = 600;
  EXPECT_EQ(fixed_size::fixed_preset_frame(preset, Area{100, 100, 400, 300}),
            (Area{-100, -50, 800, 600}));
  preset.x = 5;
  EXPECT_EQ(fixed_size::fixed_preset_frame(preset, Area{100, 100, 400, 300}).x, 5);
  fixed_size::FixedSizePreset sized_like_reference;
  EXPECT_EQ(fixed_size::fixed_preset_frame(sized_like_reference, Area{10, 10, 0, 30}),
            (Area{10, 10, 1, 30}));
  for (auto [delay, secs] : {std::pair{0.4f, 1u}, {2.5f, 3u}, {90.0f, 60u}, {1.49f, 1u}})
    EXPECT_EQ(fixed_size::preset_delay_secs(delay), secs) << delay;
}

TEST(PickerPresets, AppliedOnTheLastAreaTheBoxWaitsForItsCheck) {
  PickerState s;
  s.still = flat_still(1, 1, 1);
  s.origin_x = 0;
  fixed_size::FixedSizePreset preset;
  preset.width = 800;
  preset.height = 600;
  const Effects out = fixed_size::apply_fixed_preset(s, preset, Area{100, 100, 400, 300}, kW, kH);
  EXPECT_EQ(out.remember_area, (Area{-100, -50, 800, 600}));
  EXPECT_EQ(selection_on_screen(s, kW, kH), (Area{-100, -50, 800, 600}));
  EXPECT_TRUE(s.settled && s.preset_selection && !s.closing);
  // A press moves the box, its release settles it, the check button captures it.
  press_left(s, {300, 300}, kW, kH);
  EXPECT_TRUE(s.dragging && s.moving);
  move(s, {310, 320}, false, kW, kH);
  EXPECT_FALSE(release_left(s, {310, 320}, false, kW, kH).finish);
  EXPECT_EQ(selection_on_screen(s, kW, kH), (Area{-90, -30, 800, 600}));
  const RectF check = check_button_rect(*selection_rect(s), kW, kH);
  EXPECT_TRUE(press_left(s, {check.x + 16, check.y + 16}, kW, kH).finish);
}

TEST(PickerPresets, ADelayClosesThePickerForATimedShot) {
  PickerState s = settled({100, 100, 400, 300});
  fixed_size::FixedSizePreset preset;
  preset.width = 200;
  preset.height = 100;
  preset.delay_secs = 2.5f;
  const Effects out = fixed_size::apply_fixed_preset(s, preset, std::nullopt, kW, kH);
  EXPECT_EQ(out.timed_area, (TimedArea{3, Area{200, 200, 200, 100}}));
  EXPECT_TRUE(s.closing);
  EXPECT_FALSE(out.remember_area);
}

TEST(PickerPresets, DefaultPresetByExactId) {
  vexil_app::settings::ScreenshotSettings settings;
  fixed_size::FixedSizePreset preset;
  preset.id = "a";
  preset.width = 10;
  preset.height = 10;
  settings.fixed_size_presets.push_back(preset);
  settings.last_area = vexil_app::settings::CaptureArea{0, 0, 100, 100};
  PickerState s;
  settings.default_fixed_size_preset_id = "A";
  EXPECT_FALSE(fixed_size::apply_default_fixed_preset(s, settings, kW, kH).remember_area);
  settings.default_fixed_size_preset_id = "a";
  EXPECT_EQ(fixed_size::apply_default_fixed_preset(s, settings, kW, kH).remember_area,
            (Area{45, 45, 10, 10}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
