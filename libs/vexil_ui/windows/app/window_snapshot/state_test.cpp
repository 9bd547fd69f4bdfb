#include "vexil_ui/windows/app/window_snapshot/state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "vexil_app/testing/settings_fixtures.h"

namespace vexil_ui::windows::app::window_snapshot {
namespace {

TEST(UiShotState, BadgesGoOnTheFourFrontmostFittingWindows) {
  const std::vector<Candidate> windows = {
      {"Settings", true, false, 600, 400}, {"Vexil Overlay 2", true, false, 1920, 1080},
      {"Hidden", false, false, 300, 300},  {"Narrow", true, false, 47, 300},
      {"Low", true, false, 300, 47},       {"Small", true, false, 48, 48},
      {"Vexil Shot", true, false, 40, 40}, {"Vexil Area Guide", true, false, 500, 500},
      {"Mini", true, true, 300, 300},      {"Vexil Overlay", true, false, 800, 600},
      {"Editor", true, false, 800, 600},   {"Bar", true, false, 400, 60},
      {"Fifth", true, false, 200, 200},
  };
  EXPECT_EQ(pick_windows(windows), (std::vector<size_t>{0, 5, 10, 11}));
  EXPECT_TRUE(pick_windows({{"Narrow", true, false, 47, 300}}).empty());
}

TEST(UiShotState, BadgeNumbersFromKeys) {
  struct Case {
    const char* text;
    std::optional<uint8_t> number;
  } cases[] = {{"1", 1},
               {"4", 4},
               {"+2", 2},
               {"5", std::nullopt},
               {"0", std::nullopt},
               {"", std::nullopt},
               {"a", std::nullopt},
               {"-1", std::nullopt},
               {"03", 3}};
  for (const auto& c : cases) EXPECT_EQ(badge_number(c.text), c.number) << c.text;
}

TEST(UiShotState, FileNameAndFreePath) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(snapshot_name(2, t), "Glimmet-2-2026-03-01-14-05-09.png");
  vexil_app::settings::testing::TempDir dir;
  const std::string name = "Glimmet-2-2026-03-01-14-05-09.png";
  EXPECT_EQ(free_path(dir.path(), name), dir.path() / name);
  std::ofstream(dir.path() / name) << "x";
  EXPECT_EQ(free_path(dir.path(), name), dir.path() / "Glimmet-2-2026-03-01-14-05-09-2.png");
}

}  // namespace
}  // namespace vexil_ui::windows::app::window_snapshot
