// The tool table: every tool listed once under its own name and letter, the bars' orders, and
// remembered-style keys the settings know.
#include "vexil_app/draw_tools/draw_tools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "vexil_app/settings/annotate.h"

namespace vexil_app::draw_tools {
namespace {

TEST(DrawTools, EveryToolIsListedOnceUnderANameAndLetterOfItsOwn) {
  std::set<uint8_t> tools;
  std::set<std::string_view> names;
  std::set<char> letters;
  for (const ToolSpec& s : kTools) {
    EXPECT_TRUE(tools.insert(uint8_t(s.tool)).second) << s.name;
    EXPECT_TRUE(names.insert(s.name).second) << s.name;
    if (s.letter != 0) {
      EXPECT_TRUE(letters.insert(s.letter).second) << s.name;
    }
    EXPECT_EQ(&spec(s.tool), &s) << s.name;
    // A tool on a bar has a button to show.
    if (s.bars.editor || s.bars.picker) {
      EXPECT_FALSE(s.label_key.empty() || s.icon.empty()) << s.name;
    }
  }
  EXPECT_EQ(tools.size(), std::size_t(Tool::crop) + 1);
}

TEST(DrawTools, KeysGiveToolsOnEveryBar) {
  const std::pair<std::string_view, std::optional<Tool>> keys[] = {
      {"a", Tool::arrow},     {"A", Tool::arrow},  {"o", Tool::spotlight}, {"G", Tool::mosaic},
      {"m", Tool::magnifier}, {"v", Tool::select}, {"b", Tool::step},      {"aa", std::nullopt},
      {"", std::nullopt},     {"x", std::nullopt}, {"1", std::nullopt},    {"c", std::nullopt},
  };
  for (const auto& [key, tool] : keys) EXPECT_EQ(tool_for_key(key), tool) << key;
  // A letter picks its tool in the editor and in the picker alike, so both bars offer it.
  for (const ToolSpec& s : kTools) {
    if (s.letter != 0) {
      EXPECT_TRUE(s.bars.editor && s.bars.picker) << s.name;
    }
  }
}

TEST(DrawTools, TheBarsOfferTheirToolsInOrder) {
  using T = Tool;
  const std::vector<Tool> picker = {T::select,  T::arrow,       T::rectangle, T::ellipse,
                                    T::polygon, T::highlighter, T::spotlight, T::magnifier,
                                    T::mosaic,  T::text,        T::step,      T::pen};
  std::vector<Tool> editor = picker;
  editor.push_back(T::crop);
  const auto on_picker = bar_tools(Surface::picker);
  const auto on_editor = bar_tools(Surface::editor);
  EXPECT_EQ(std::vector<Tool>(on_picker.begin(), on_picker.end()), picker);
  EXPECT_EQ(std::vector<Tool>(on_editor.begin(), on_editor.end()), editor);
  EXPECT_FALSE(draws_layers(T::select));
  EXPECT_FALSE(draws_layers(T::crop));
  EXPECT_TRUE(draws_layers(T::blur));
}

TEST(DrawTools, RememberedStylesGoUnderKeysTheSettingsKeep) {
  for (const ToolSpec& s : kTools) {
    if (s.memory_key == nullptr) {
      EXPECT_FALSE(draws_layers(s.tool)) << s.name;
      continue;
    }
    settings::ShotAnnotateMemory memory;
    settings::ShotAnnotateToolPrefs prefs;
    prefs.stroke_px = 7;
    EXPECT_TRUE(memory.set(s.memory_key, prefs)) << s.name;
    ASSERT_NE(memory.get(s.memory_key), nullptr) << s.name;
  }
}

// A freehand stroke reaches a tool that draws none when the tool is chosen while the stroke goes
// on: it draws nothing, a click or on a text line too.
TEST(DrawTools, AStrokeDrawsOnlyWithTheToolsThatStroke) {
  const overlay::OverlayPoint samples[] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
  Drag d{samples[0], samples[1], 400, 200};
  d.trail = samples;
  d.stroke = true;
  d.dots = true;
  d.line = TextLine{{10, 10, 100, 10}, 400, 200};
  for (const ToolSpec& s : kTools) {
    const DrawTool* type = type_of(s.tool);
    if (type == nullptr) continue;
    ShapeStyle style;
    style.brush = overlay::OverlayHighlightStyle::marker;
    EXPECT_EQ(type->draws(d), type->strokes(style)) << s.name;
  }
}

}  // namespace
}  // namespace vexil_app::draw_tools
