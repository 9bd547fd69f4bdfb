// Names of saved looks.
#include "vexil_ui/windows/shot_annotate/background/presets.h"

#include <gtest/gtest.h>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::shot_annotate::background {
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
  const std::string wide = preset_name_input("", std::string(30, 'a') + std::string(20, ' ') + "\u6d77\u6d0b");
  EXPECT_EQ(wide, std::string(30, 'a') + std::string(18, ' '));
  EXPECT_EQ(preset_name_input(std::string(46, 'a'), "\u6d77\u6d0b\u6d77"), std::string(46, 'a') + "\u6d77\u6d0b");
}

}  // namespace
}  // namespace vexil_ui::windows::shot_annotate::background
