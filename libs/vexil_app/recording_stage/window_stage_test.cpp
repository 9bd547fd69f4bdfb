// The desktop stage that hides other applications through the window manager, against a fake
// window layer: which windows go, that exactly those come back, the record that brings them back
// after a crash, and a desktop without a window manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/app_windows.h"

namespace vexil_app::recording_stage {
namespace {

namespace stdfs = std::filesystem;
using vexil_capture::AppWindow;
using Ids = std::vector<uint32_t>;

const int32_t kOwnPid = 4242;

// A window manager's list that iconify and restore change as a manager would.
class FakeAppWindows : public vexil_capture::AppWindows {
 public:
  bool manager = true;
  std::vector<AppWindow> list;
  std::vector<Ids> iconified;
  std::vector<Ids> restored;

  bool has_window_manager() override { return manager; }
  std::vector<AppWindow> windows() override {
    if (!manager) return {};
    return list;
  }
  void iconify(std::span<const uint32_t> ids) override {
    iconified.emplace_back(ids.begin(), ids.end());
    for (uint32_t id : ids) set(id, true);
  }
  void restore(std::span<const uint32_t> ids) override {
    restored.emplace_back(ids.begin(), ids.end());
    for (uint32_t id : ids) set(id, false);
  }
  AppWindow* find(uint32_t id) {
    for (auto& w : list) {
      if (w.id == id) return &w;
    }
    return nullptr;
  }

 private:
  void set(uint32_t id, bool iconic) {
    if (AppWindow* w = find(id)) {
      w->iconic = iconic;
      w->viewable = !iconic;
    }
  }
};

AppWindow normal(uint32_t id, int32_t pid, std::string app) {
  return AppWindow{id, pid, std::move(app), true, true, false};
}

// Everything a stage can be asked for: only the other applications are for the window manager.
StageOptions all_asked() {
  StageOptions o;
  o.control_center_items = {"Battery"};
  o.hide_desktop_icons = true;
  o.hide_dock = true;
  o.hide_menu_bar = true;
  o.hide_other_apps = true;
  return o;
}

class WindowStage : public ::testing::Test {
 protected:
  WindowStage() {
    // Front to back.
    windows_.list = {
        normal(0x101, kOwnPid, "Glimmet"),                      // ours: the settings window
        normal(0x201, 3001, "XTerm"),                           // another application
        AppWindow{0x301, 3002, "Tint2", false, true, false},    // a panel
        AppWindow{0x302, 3003, "Pcmanfm", false, true, false},  // the desktop window
        AppWindow{0x401, 3004, "Gimp", true, false, true},      // minimised by the user
        AppWindow{0x402, 3005, "Gimp", true, false, false},     // on another workspace
        normal(0x501, 0, "Xmessage"),                           // no _NET_WM_PID: not ours either
    };
  }
  stdfs::path file() const { return temp_.path() / "config" / "recording-stage.json"; }

  settings::testing::TempDir temp_;
  FakeAppWindows windows_;
  DesktopStage stage_{windows_, file(), kOwnPid};
};

TEST_F(WindowStage, OtherAppsVisibleWindowsGoAndExactlyThoseComeBack) {
  EXPECT_TRUE(stage_.can_hide_other_apps());
  EXPECT_FALSE(stage_.has_preferences());
  const StageOptions offered = stage_.supported(all_asked());
  EXPECT_TRUE(offered.hide_other_apps);
  EXPECT_FALSE(offered.hide_desktop_icons || offered.hide_dock || offered.hide_menu_bar);
  EXPECT_TRUE(offered.control_center_items.empty());

  ASSERT_TRUE(stage_.apply_stage(all_asked()));
  EXPECT_EQ(windows_.iconified, (std::vector<Ids>{{0x201, 0x501}}));
  EXPECT_FALSE(windows_.find(0x101)->iconic);
  auto saved = StageGlimshot::parse(settings::testing::read_text(file()));
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved->other_apps);
  EXPECT_FALSE(saved->desktop || saved->dock || saved->menu_bar || saved->control_center);
  EXPECT_EQ(saved->iconified_windows,
            (std::vector<IconifiedWindow>{{0x201, "XTerm"}, {0x501, "Xmessage"}}));

  stage_.restore_stage();
  // Back to front, so the front one ends in front; the user's own minimised window stays.
  EXPECT_EQ(windows_.restored, (std::vector<Ids>{{0x501, 0x201}}));
  EXPECT_TRUE(windows_.find(0x401)->iconic);
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_FALSE(stage_.applied());
}

TEST_F(WindowStage, OnlyWindowsStillIconicAndStillTheSameProgramComeBack) {
  windows_.list.push_back(normal(0x601, 3006, "Firefox"));
  ASSERT_TRUE(stage_.apply_stage(all_asked()));
  ASSERT_EQ(windows_.iconified, (std::vector<Ids>{{0x201, 0x501, 0x601}}));
  windows_.find(0x201)->iconic = false;  // the user brought it back already
  // The program closed its window and the server gave the id to another program's.
  windows_.find(0x501)->app = "Chromium";
  // And one is gone altogether.
  windows_.list.erase(std::find_if(windows_.list.begin(), windows_.list.end(),
                                   [](const AppWindow& w) { return w.id == 0x601; }));
  stage_.restore_stage();
  EXPECT_EQ(windows_.restored, (std::vector<Ids>{{}}));
}

TEST_F(WindowStage, ACrashedStageIsPutBackAtTheNextLaunch) {
  ASSERT_TRUE(stage_.apply_stage(all_asked()));
  // The program dies here; the next one restores from the record alone.
  FakeAppWindows after = windows_;
  after.iconified.clear();
  DesktopStage next_launch(after, file(), 9999);
  next_launch.restore_stage();
  EXPECT_EQ(after.restored, (std::vector<Ids>{{0x501, 0x201}}));
  EXPECT_FALSE(stdfs::exists(file()));

  // A record another build wrote, with no window list: nothing to map back, and it goes.
  stdfs::create_directories(file().parent_path());
  settings::testing::write_text(file(), R"({"other_apps": true, "dock": {"previous_autohide": true,
                                          "previous_delay": 0.5}})");
  after.restored.clear();
  next_launch.restore_stage();
  EXPECT_TRUE(after.restored.empty());
  EXPECT_FALSE(stdfs::exists(file()));
}

TEST_F(WindowStage, ALeftoverRecordIsPutBackBeforeTheNextApply) {
  ASSERT_TRUE(stage_.apply_stage(all_asked()));
  DesktopStage next_launch(windows_, file(), kOwnPid);
  windows_.iconified.clear();
  ASSERT_TRUE(next_launch.apply_stage(all_asked()));
  EXPECT_EQ(windows_.restored, (std::vector<Ids>{{0x501, 0x201}}));
  EXPECT_EQ(windows_.iconified, (std::vector<Ids>{{0x201, 0x501}}));
}

TEST_F(WindowStage, NothingWithoutAWindowManagerOrForAStill) {
  // A still: a clean desktop would iconify the windows being shot.
  EXPECT_FALSE(stage_.apply_for_screenshot(all_asked()));
  EXPECT_FALSE(stage_.applied());
  EXPECT_TRUE(windows_.iconified.empty());

  windows_.manager = false;
  EXPECT_FALSE(stage_.can_hide_other_apps());
  EXPECT_TRUE(nothing_to_do(stage_.supported(all_asked())));
  EXPECT_FALSE(stage_.apply_stage(all_asked()));
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stdfs::exists(file()));
  EXPECT_TRUE(windows_.iconified.empty());

  // The desktop-icon link has nothing to change here.
  EXPECT_TRUE(stage_.toggle_desktop_icons());
}

TEST(StageRecordWindows, WindowListIsWrittenOnlyWhenThereIsOne) {
  StageGlimshot s;
  s.other_apps = true;
  EXPECT_EQ(s.serialize().value_or(""),
            "{\n  \"desktop\": null,\n  \"control_center\": null,\n  \"dock\": null,\n"
            "  \"menu_bar\": null,\n  \"other_apps\": true\n}");
  s.iconified_windows = std::vector<IconifiedWindow>{{4194305, "XTerm"}};
  const std::string text = s.serialize().value_or("");
  EXPECT_NE(text.find("\"iconified_windows\": [\n    {\n      \"id\": 4194305,\n"
                      "      \"app\": \"XTerm\"\n    }\n  ]"),
            std::string::npos)
      << text;
  auto back = StageGlimshot::parse(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, s);
  // The positional form of other builds still reads.
  auto array = StageGlimshot::parse("[null, null, null, null, true]");
  ASSERT_TRUE(array.ok());
  EXPECT_FALSE(array->iconified_windows);
}

}  // namespace
}  // namespace vexil_app::recording_stage
