// Names of saved looks.
#include "vexil_ui/windows/screenshots/editor/background/presets.h"

#include <gtest/gtest.h>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::editor::background {
namespace {

TEST(PresetNames, DescribeTheLook) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  EXPECT_EQ(default_preset_name(state), "None");
  state.output_size = vexil_app::shot_package::OutSize{1080, 1920};
  EXPECT_EQ(default_preset_name(state), "None 1080p");
  state.output_size = vexil_app::shot_package::OutSize{1234, 567};
  EXPECT_EQ(default_preset_name(state), "None 1234\u00D7567");
  state.transform.rotate = 90;
  EXPECT_EQ(default_preset_name(state), "Transform");
  state.background = vexil_app::shot_package::BackgroundStyle{};
  state.output_size.reset();
  EXPECT_EQ(default_preset_name(state), "Solid");
  state.background->fill = vexil_app::shot_package::BackgroundFill::Gradient;
  state.output_size = vexil_app::shot_package::OutSize{3840, 2160};
  EXPECT_EQ(default_preset_name(state), "Gradient 4K");
}

TEST(PresetNames, UniqueAndTyped) {
  EXPECT_EQ(unique_preset_name("Solid", {"Solid", "solid 2"}, 7), "Solid 3");
  EXPECT_EQ(unique_preset_name("  ", {}, 7), "Preset");
  std::vector<std::string> all{"x"};
  for (int i = 2; i <= 999; ++i) all.push_back("x " + std::to_string(i));
  EXPECT_EQ(unique_preset_name("x", all, 1234), "x 1234");

  EXPECT_EQ(preset_name_input("Ocean", "\nblue\r"), "Ocean blue ");
  const std::string long_name = preset_name_input("", std::string(60, 'a'));
  EXPECT_EQ(long_name.size(), 48u);
  const std::string wide =
      preset_name_input("", std::string(30, 'a') + std::string(20, ' ') + "\u6d77\u6d0b");
  EXPECT_EQ(wide, std::string(30, 'a') + std::string(18, ' '));
  EXPECT_EQ(preset_name_input(std::string(46, 'a'), "\u6d77\u6d0b\u6d77"),
            std::string(46, 'a') + "\u6d77\u6d0b");
}

TEST(PresetLooks, ApplyTakesTheWholeLookAndTheRightRadius) {
  ShotBgPreset bare;
  bare.id = "s1";
  bare.name = "Round";
  bare.canvas_radius = 24;
  bare.out_size = vexil_app::shot_package::OutSize{1320, 2868};
  ShotBgPreset styled = bare;
  styled.id = "s2";
  styled.bg = vexil_app::shot_package::BackgroundStyle{};
  styled.bg->canvas_radius = 6;
  styled.out_size = vexil_app::shot_package::OutSize{1234, 567};

  AnnotateState state;
  state.watermark = vexil_app::shot_watermark::ShotWatermark{};
  state.transform.rotate = 90;
  EXPECT_EQ(apply_preset(state, bare), (Effect{true, true}));
  EXPECT_FALSE(state.background);
  EXPECT_FALSE(state.watermark);
  EXPECT_TRUE(state.transform.is_identity());
  EXPECT_EQ(state.shot_corner_radius, 24);  // no background: the preset's own radius
  EXPECT_EQ(state.chosen_bg_preset, "s1");
  EXPECT_EQ(state.output_size_tab, 1u);  // a phone size
  // A look with only an output size is still the plain look.
  EXPECT_TRUE(is_plain_look(state));

  apply_preset(state, styled);
  EXPECT_EQ(state.shot_corner_radius, 6);  // from the background
  EXPECT_EQ(state.output_size_tab, 0u);    // a size of no group
  EXPECT_FALSE(is_plain_look(state));

  EXPECT_EQ(reset_plain_look(state), (Effect{true, true}));
  EXPECT_TRUE(is_plain_look(state));
  EXPECT_FALSE(state.output_size);
  EXPECT_FALSE(state.chosen_bg_preset);
  EXPECT_EQ(state.shot_corner_radius, 0);
  EXPECT_TRUE(state.undo_stack.empty());
}

TEST(PresetLooks, ABlankTypedNameSavesUnderTheLooksName) {
  i18n::manager::init(std::string("en-US"));
  AnnotateState state;
  state.background = vexil_app::shot_package::BackgroundStyle{};
  EXPECT_EQ(preset_save_name(state, "   "), "Solid");
  EXPECT_EQ(preset_save_name(state, "  Ocean "), "Ocean");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::background
