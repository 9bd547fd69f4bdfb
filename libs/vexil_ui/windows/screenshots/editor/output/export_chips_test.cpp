#include "vexil_ui/windows/screenshots/editor/output/export_chips.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

TEST(ExportChips, FormatChipStoresOnlyOfferedFormats) {
  struct Case {
    bool gif;
    std::size_t position;
    ExportFormat stored;
  };
  using enum ExportFormat;
  const Case cases[] = {
      {true, 0, Png},  {true, 1, Webp},  {true, 2, Jpeg},  {true, 3, Gif},  {true, 5, Png},
      {false, 0, Png}, {false, 1, Webp}, {false, 2, Jpeg}, {false, 3, Png}, {false, 9, Png},
  };
  for (const Case& c : cases) {
    ExportChipState s;
    s.format = ExportFormat::Jpeg;
    s.scaled = true;
    s.scale_pct = 75;
    click_format_chip(s, c.position, c.gif);
    EXPECT_EQ(s.format, c.stored) << "gif " << c.gif << " position " << c.position;
    // The other rows are left alone.
    EXPECT_TRUE(s.scaled);
    EXPECT_EQ(s.scale_pct, 75);
  }
}

TEST(ExportChips, ScaleChipTurnsScalingOnAndFullSizeKeepsThePercent) {
  ExportChipState s;
  click_scale_chip(s, 25);
  EXPECT_TRUE(s.scaled);
  EXPECT_EQ(s.scale_pct, 25);

  click_size_chip(s, 0);
  EXPECT_FALSE(s.scaled);
  EXPECT_EQ(s.scale_pct, 25);
  // Scaled again brings back the percent chosen before.
  click_size_chip(s, 1);
  EXPECT_EQ(s, (ExportChipState{ExportFormat::Png, true, 25}));
  // Any position but 1 is full size.
  click_size_chip(s, 7);
  EXPECT_FALSE(s.scaled);
}

TEST(ExportChips, PercentChipIds) {
  EXPECT_EQ(std::string(scale_chip_id(25)), "shot-export-pct-25");
  EXPECT_EQ(std::string(scale_chip_id(75)), "shot-export-pct-75");
  EXPECT_EQ(std::string(scale_chip_id(100)), "shot-export-pct-100");
  EXPECT_EQ(std::string(scale_chip_id(38)), "shot-export-pct-100");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
