// Tools: the letters (shared with the area picker's), choosing a tool again, the styles a switch
// starts from and restores, the slider values, the highlighter sizes, and remembering.
#include "vexil_ui/windows/screenshots/editor/tools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vexil_ui/windows/screenshots/editor/tools/switching.h"
#include "vexil_ui/windows/shared/picker_tools.h"

namespace vexil_ui::windows::screenshots::editor::tools {
namespace {

using vexil_app::overlay::OverlayShape;
using vexil_app::settings::ShotAnnotateMemory;
using vexil_app::settings::ShotAnnotateToolPrefs;

AnnotateState fresh(std::vector<std::string> palette = {}) {
  Shot shot;
  shot.width = 200;
  shot.height = 100;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(200) * 100 * 4, 0x80);
  return new_state(shot, palette, OpeningLook{}, false);
}

TEST(EditorTools, LettersGiveToolsAndAgreeWithThePicker) {
  using vexil_app::draw_tools::tool_for_key;
  const std::pair<const char*, std::optional<Tool>> cases[] = {
      {"A", Tool::arrow}, {"a", Tool::arrow},  {"aa", std::nullopt}, {"x", std::nullopt},
      {"", std::nullopt}, {"v", Tool::select}, {"b", Tool::step},    {"O", Tool::spotlight}};
  for (auto [key, tool] : cases) EXPECT_EQ(tool_for_key(key), tool) << key;
  // The picker reads the same letters: every tool a letter picks is on its bar.
  for (char c = 'a'; c <= 'z'; ++c) {
    const auto tool = tool_for_key(std::string(1, c));
    if (!tool) continue;
    const auto& picker = picker_tools::kTools;
    EXPECT_NE(std::find(picker.begin(), picker.end(), *tool), picker.end()) << c;
  }
}

// The bars take each button's icon from the tool table by name: a name the catalogue lacks would
// show the fallback.
TEST(EditorTools, EveryToolOnABarFindsItsIcon) {
  for (const auto& spec : vexil_app::draw_tools::kTools) {
    if (!spec.bars.editor && !spec.bars.picker) continue;
    EXPECT_TRUE(vexil_icons::icon_named(spec.icon).has_value()) << spec.name;
  }
  EXPECT_EQ(picker_tools::tool_icon(Tool::spotlight), vexil_icons::Icon::Flashlight);
  EXPECT_EQ(picker_tools::tool_icon(Tool::magnifier), vexil_icons::Icon::MagnifyingGlass);
  EXPECT_EQ(picker_tools::tool_icon(Tool::select), vexil_icons::Icon::Cursor);
}

TEST(EditorTools, ChoosingAgainTogglesVariantsOrReturnsToSelect) {
  AnnotateState s = fresh();
  EXPECT_TRUE(select_tool(s, Tool::arrow, nullptr));
  EXPECT_EQ(s.tool, Tool::arrow);
  EXPECT_EQ(s.variant_row, Tool::arrow);
  select_tool(s, Tool::arrow, nullptr);
  EXPECT_EQ(s.variant_row, std::nullopt);
  EXPECT_EQ(s.tool, Tool::arrow);
  select_tool(s, Tool::arrow, nullptr);
  EXPECT_EQ(s.variant_row, Tool::arrow);

  select_tool(s, Tool::text, nullptr);
  EXPECT_EQ(s.variant_row, std::nullopt);
  select_tool(s, Tool::text, nullptr);
  EXPECT_EQ(s.tool, Tool::select);
}

TEST(EditorTools, SwitchesStartFromEachToolsStyle) {
  AnnotateState s = fresh();
  select_tool(s, Tool::highlighter, nullptr);
  EXPECT_EQ(s.style.color, "#F5E642");
  EXPECT_EQ(s.style.stroke_px, 24);
  select_tool(s, Tool::magnifier, nullptr);
  EXPECT_EQ(s.style.color, "#F8FAFC");
  EXPECT_EQ(s.style.stroke_px, 5);
  EXPECT_EQ(s.style.magnify, 2);
  select_tool(s, Tool::pen, nullptr);
  EXPECT_EQ(s.style.color, "#EF4444");  // the fallback of an empty palette
  EXPECT_EQ(s.style.stroke_px, 6);

  // The rectangle tool fits a circle to a rectangle; a rounded rectangle stays.
  ShotAnnotateMemory memory;
  ShotAnnotateToolPrefs prefs;
  prefs.shape = OverlayShape::circle;
  prefs.round = 0.3f;
  memory.set("shape", prefs);
  select_tool(s, Tool::rectangle, &memory);
  EXPECT_EQ(s.style.shape, OverlayShape::rectangle);
  EXPECT_EQ(s.style.corner_radius, 0);
  prefs.shape = OverlayShape::rounded_rect;
  memory.set("shape", prefs);
  select_tool(s, Tool::pen, &memory);
  select_tool(s, Tool::rectangle, &memory);
  EXPECT_EQ(s.style.shape, OverlayShape::rounded_rect);
  EXPECT_FLOAT_EQ(s.style.corner_radius, 0.3f);
}

TEST(EditorTools, RememberedStepFormatOnlyWithoutSteps) {
  AnnotateState s = fresh();
  ShotAnnotateMemory memory;
  ShotAnnotateToolPrefs prefs;
  prefs.step_format = vexil_app::overlay::StepNumberFormat::upper_roman;
  memory.set("step", prefs);
  vexil_app::shot_annotate::ShotLayer step;
  step.mode = vexil_app::overlay::OverlayMode::step;
  s.doc.layers_mut().push_back(step);
  select_tool(s, Tool::step, &memory);
  EXPECT_EQ(s.doc.step_format, vexil_app::overlay::StepNumberFormat::decimal);
  s.doc.layers_mut().clear();
  select_tool(s, Tool::pen, &memory);
  select_tool(s, Tool::step, &memory);
  EXPECT_EQ(s.doc.step_format, vexil_app::overlay::StepNumberFormat::upper_roman);
}

TEST(EditorTools, SliderValuesAndHighlighterSizes) {
  EXPECT_EQ(slider_value(3, 0.04f), 14);
  EXPECT_EQ(slider_value(3, 0.5f), 38);
  // Text sizes are whole numbers all along the slider.
  for (float o = 0; o <= 1; o += 0.001f)
    EXPECT_EQ(slider_value(3, o), std::round(slider_value(3, o))) << o;
  EXPECT_EQ(slider_value(0, 1), 20);
  EXPECT_FLOAT_EQ(slider_value(1, 0), 0.05f);
  EXPECT_FLOAT_EQ(slider_value(7, 1), 8);
  const std::pair<float, float> sizes[] = {{30, 24}, {33, 40}, {19, 24},
                                           {20, 24}, {35, 40}, {10, 14}};
  for (auto [stroke, size] : sizes) EXPECT_EQ(highlighter_preset(stroke), size) << stroke;
}

TEST(EditorTools, RemembersTheToolOrTheSelectedLayerOnce) {
  AnnotateState s = fresh();
  select_tool(s, Tool::arrow, nullptr);
  s.style.stroke_px = 9;
  auto wanted = style_to_remember(s);
  ASSERT_TRUE(wanted.has_value());
  EXPECT_EQ(wanted->first, "arrow");
  EXPECT_EQ(wanted->second.stroke_px, 9);
  ShotAnnotateMemory memory;
  EXPECT_TRUE(memory.set(wanted->first, wanted->second));
  EXPECT_FALSE(memory.set(wanted->first, wanted->second));  // the second time writes nothing

  vexil_app::shot_annotate::ShotLayer text;
  text.mode = vexil_app::overlay::OverlayMode::text;
  s.doc.layers_mut().push_back(text);
  s.selected_layer = 0;
  EXPECT_EQ(style_to_remember(s)->first, "text");
  s.selected_layer = 5;
  EXPECT_FALSE(style_to_remember(s).has_value());
  s.selected_layer.reset();
  select_tool(s, Tool::select, nullptr);
  EXPECT_FALSE(style_to_remember(s).has_value());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::tools
