#include "vexil_ui/windows/screenshots/editor/output/export_chips.h"

#include <gtest/gtest.h>

#include <string>

namespace vexil_ui::windows::screenshots::editor::output {
namespace {

TEST(ExportChips, FormatChipStoresOnlyOfferedFormats) {
  struct Case {
    bool gif;
    std::size_t position;
    uint8_t stored;
  };
  const Case cases[] = {
      {true, 0, 0},  {true, 1, 1},  {true, 2, 2},  {true, 3, 3},  {true, 5, 0},
      {false, 0, 0}, {false, 1, 1}, {false, 2, 2}, {false, 3, 0}, {false, 9, 0},
  };
  for (const Case& c : cases) {
    ExportChipState s;
    s.format = 2;
    s.size_mode = 1;
    s.scale_pct = 75;
    click_format_chip(s, c.position, c.gif);
    EXPECT_EQ(s.format, c.stored) << "gif " << c.gif << " position " << c.position;
    // The other rows are left alone.
    EXPECT_EQ(s.size_mode, 1);
    EXPECT_EQ(s.scale_pct, 75);
  }
}

TEST(ExportChips, ScaleChipTurnsScalingOnAndFullSizeKeepsThePercent) {
  ExportChipState s;
  click_scale_chip(s, 25);
  EXPECT_EQ(s.size_mode, 1);
  EXPECT_EQ(s.scale_pct, 25);

  click_size_chip(s, 0);
  EXPECT_EQ(s.size_mode, 0);
  EXPECT_EQ(s.scale_pct, 25);
  // Scaled again brings back the percent chosen before.
  click_size_chip(s, 1);
  EXPECT_EQ(s, (ExportChipState{0, 1, 25}));
  // Any position but 1 is full size.
  click_size_chip(s, 7);
  EXPECT_EQ(s.size_mode, 0);
}

TEST(ExportChips, PercentChipIds) {
  EXPECT_EQ(std::string(scale_chip_id(25)), "shot-export-pct-25");
  EXPECT_EQ(std::string(scale_chip_id(75)), "shot-export-pct-75");
  EXPECT_EQ(std::string(scale_chip_id(100)), "shot-export-pct-100");
  EXPECT_EQ(std::string(scale_chip_id(38)), "shot-export-pct-100");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::output
