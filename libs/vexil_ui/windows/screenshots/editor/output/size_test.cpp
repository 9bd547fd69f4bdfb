// The output size without Qt: typed sides clamped and freed, the preset chips lit in either
// orientation, and choosing a group or a preset (which drops a size being typed).
#include "vexil_ui/windows/screenshots/editor/output/size.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

// A plain w x h shot.
AnnotateState state_of(uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 255);
  shot.rect = {0, 0, double(w), double(h)};
  return new_state(shot, {}, OpeningLook{}, true);
}

TEST(OutputSize, TypedSidesAreClampedAndFreed) {
  AnnotateState s = state_of(100, 100);
  const struct {
    bool axis;
    const char* text;
    std::optional<OutSize> expected;
  } steps[] = {{false, "99999", OutSize{16384, 0}}, {true, "99999", OutSize{16384, 32768}},
               {false, "", OutSize{0, 32768}},      {true, "0", std::nullopt},
               {true, " +1080 ", OutSize{0, 1080}}, {false, "1920", OutSize{1920, 1080}}};
  for (const auto& st : steps) {
    s.output_size_axis = st.axis;
    s.output_size_input = st.text;
    const Effects e = commit_output_size(s);
    EXPECT_TRUE(e.remember_look) << st.text;
    EXPECT_EQ(s.output_size, st.expected) << st.text;
  }
  EXPECT_EQ(s.output_size_tab, 0);
  EXPECT_TRUE(s.undo_stack.empty());
  // A size of no group leaves the tab.
  s.output_size_tab = 3;
  s.output_size_axis = false;
  s.output_size_input = "1000";
  s.output_size = OutSize{5, 1000};
  commit_output_size(s);
  EXPECT_EQ(s.output_size, (OutSize{1000, 1000}));
  EXPECT_EQ(s.output_size_tab, 3);
  // Fields: typed text, digits only, five at most.
  begin_output_size_input(s, true);
  EXPECT_EQ(s.output_size_input, "1000");
  s.output_size_input = "";
  type_output_size(s, "12a345678");
  EXPECT_EQ(output_field_text(s, true), "12345");
  EXPECT_EQ(output_field_text(s, false), "1000");
}

TEST(OutputSize, ChipsLightInEitherOrientationAndChoosingDropsTyping) {
  AnnotateState s = state_of(100, 100);
  s.output_size = OutSize{1080, 1920};
  const auto display = output_presets(0);
  std::vector<std::string> lit;
  for (const auto& p : display)
    if (output_preset_selected(s, p)) lit.push_back(std::string("chip-") + p.key);
  EXPECT_EQ(lit, std::vector<std::string>{"chip-shot-bg-size-1080"});

  choose_output_group(s, 1);
  EXPECT_EQ(s.output_size, (OutSize{1080, 1920}));
  for (const auto& p : output_presets(1)) EXPECT_FALSE(output_preset_selected(s, p)) << p.key;

  s.output_size_input = "12";
  s.chosen_bg_preset = "mine";
  const Effects e = choose_output_preset(s, OutSize{1179, 2556});
  EXPECT_TRUE(e.refresh);
  EXPECT_FALSE(s.output_size_input);
  EXPECT_FALSE(s.chosen_bg_preset);
  EXPECT_EQ(s.output_size_tab, 1);
  EXPECT_EQ(output_field_text(s, false), "1179");

  choose_output_preset(s, std::nullopt);
  EXPECT_FALSE(s.output_size);
  EXPECT_EQ(s.output_size_tab, 0);
  EXPECT_FALSE(output_field_text(s, false));
  EXPECT_TRUE(output_preset_selected(s, display[0]));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
